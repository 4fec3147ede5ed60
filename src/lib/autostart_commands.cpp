// The start-at-login commands: the file system side of autostart.h.
#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "autostart.h"
#include "bridge.h"

namespace kelto {

namespace {

// A missing entry is an ordinary "off", while any other read failure, such as denied permission,
// is reported rather than shown as off.
Result<bool> entry_enabled(const std::string& path) {
  g_autofree char* text = nullptr;
  gsize length = 0;
  g_autoptr(GError) error = nullptr;
  if (!g_file_get_contents(path.c_str(), &text, &length, &error)) {
    // No entry, or no folder it could be in: the session starts nothing.
    if (g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT) ||
        g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOTDIR))
      return false;
    return fail(error->message);
  }
  // The length is passed along because the view must cover the whole file even if it holds a zero
  // byte.
  return autostart_entry_enabled(std::string_view(text, length));
}

// Builds the text before touching the disk, so a program path that desktop_exec_argument refuses
// leaves no new folder and any earlier entry unchanged.
Result<void> write_entry(const std::string& path) {
  g_autofree char* link = g_file_read_link("/proc/self/exe", nullptr);
  if (!link) return fail("cannot tell where the Kelto program is");
  auto text = autostart_entry_text(running_program(link));
  if (!text) return fail(text.error());
  g_autofree char* dir = g_path_get_dirname(path.c_str());
  if (g_mkdir_with_parents(dir, 0700) != 0) {
    // Saved first, since building the message may itself change errno.
    int err = errno;
    return fail(std::string("cannot create ") + dir + ": " + g_strerror(err));
  }
  g_autoptr(GError) error = nullptr;
  // Written to a temporary file and renamed over the entry: a session never reads half an entry.
  if (!g_file_set_contents_full(path.c_str(), text->c_str(), static_cast<gssize>(text->size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0644, &error)) {
    return fail("cannot write " + path + ": " + error->message);
  }
  return {};
}

// An entry that is already gone counts as removed, so switching off twice succeeds.
Result<void> remove_entry(const std::string& path) {
  if (g_remove(path.c_str()) != 0 && errno != ENOENT) {
    int err = errno;
    return fail("cannot remove " + path + ": " + g_strerror(err));
  }
  return {};
}

// Reads the file again instead of echoing the request, so the page is told what is on disk after a
// change.
Result<Json> state_of(const std::string& path) {
  auto enabled = entry_enabled(path);
  if (!enabled) return fail(enabled.error());
  return Json{{"enabled", *enabled}};
}

}  // namespace

void register_autostart_commands(Bridge& bridge, EnvLookup env) {
  bridge.add_command("autostart_get", [env](const Json&, const Reply& reply) {
    auto path = autostart_entry_path(env);
    if (!path) return reply(fail(path.error()));
    reply(state_of(*path));
  });
  bridge.add_command("autostart_set", [env](const Json& args, const Reply& reply) {
    auto enabled = args.find("enabled");
    // Only a JSON boolean passes: the text "true" or the number 1 is refused before anything is
    // written or removed.
    if (enabled == args.end() || !enabled->is_boolean()) {
      return reply(fail("invalid args `enabled` for command `autostart_set`: expected true or false"));
    }
    auto path = autostart_entry_path(env);
    if (!path) return reply(fail(path.error()));
    auto done = enabled->get<bool>() ? write_entry(*path) : remove_entry(*path);
    if (!done) return reply(fail(done.error()));
    reply(state_of(*path));
  });
}

}  // namespace kelto
