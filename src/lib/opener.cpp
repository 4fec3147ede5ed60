#include "opener.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "bridge.h"

namespace kelto {

bool is_openable_url(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7f) return false;  // no control characters or line breaks
  }
  std::string_view rest = url.substr(colon + 1);
  if (scheme == "http" || scheme == "https")
    return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/';
  if (scheme == "mailto") return true;
  return false;
}

Result<void> open_url(std::string_view url) {
  if (!is_openable_url(url)) return fail("not allowed to open: " + std::string(url));
  g_autoptr(GError) error = nullptr;
  std::string text(url);
  if (!g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error)) {
    return fail(std::string("could not open ") + text + ": " + (error ? error->message : "unknown error"));
  }
  return {};
}

void register_opener_commands(Bridge& bridge) {
  bridge.add_command("opener_open", [](const Json& args, const Reply& reply) {
    auto path = args.find("path");
    if (path == args.end() || !path->is_string()) {
      return reply(fail("invalid args `path` for command `opener_open`: expected a text"));
    }
    auto opened = open_url(path->get_ref<const std::string&>());
    if (!opened) return reply(fail(opened.error()));
    reply(Json(nullptr));
  });
}

}  // namespace kelto
