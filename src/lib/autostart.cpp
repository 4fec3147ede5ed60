/*
 * Works out where the autostart entry lives, builds its text and reads such a text back, without
 * touching the file system itself. autostart_entry_text relies on desktop_exec_argument to check
 * and escape the program path, so a refused path yields no entry at all. autostart_entry_enabled
 * is the reading side and accepts entries edited by other programs too.
 */
#include "autostart.h"

#include <string>

namespace kelto {

namespace {

constexpr std::string_view kDeleted = " (deleted)";

// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_utf8(std::string_view text) {
  // Indexed by the number of continuation bytes: the smallest code point that needs a sequence of
  // that length.
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : -1;
    // A lead byte that promises more bytes than the text has left is refused, which keeps the
    // reads below in range.
    if (extra < 0 || text.size() - i <= static_cast<std::size_t>(extra)) return false;
    // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 continuation bytes. For
    // C3 A9 that is 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t code = extra == 0 ? c : c & (0x3f >> extra);
    for (int k = 1; k <= extra; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      code = (code << 6) | (next & 0x3f);
    }
    // C0 AF, for instance, decodes to 0x2F, which is below 0x80 and so an overlong form.
    if (code < kSmallest[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += extra + 1;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

Result<std::string> autostart_entry_path(const EnvLookup& env) {
  auto absolute = [&](std::string_view name) -> std::optional<std::string> {
    auto v = env(name);
    if (v && !v->empty() && (*v)[0] == '/') return v;
    return std::nullopt;
  };
  std::string base;
  if (auto config = absolute("XDG_CONFIG_HOME")) {
    base = *config;
  } else if (auto home = absolute("HOME")) {
    base = *home + "/.config";
  } else {
    return fail("neither XDG_CONFIG_HOME nor HOME is set");
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/autostart/" + std::string(kAppId) + ".desktop";
}

Result<std::string> desktop_exec_argument(std::string_view program) {
  if (program.empty() || program[0] != '/') return fail("the program path is not absolute");
  if (!is_utf8(program)) return fail("the program path is not UTF-8");
  bool quote = false;
  for (unsigned char c : program) {
    if (c < 0x20 || c == 0x7f) return fail("the program path holds a control character");
    // `%` is not in this set: it is doubled below but does not call for quotes.
    if (std::string_view(" \"'\\><~|&;$*?#()`").find(static_cast<char>(c)) != std::string_view::npos)
      quote = true;
  }
  std::string out;
  if (quote) out.push_back('"');
  for (char c : program) {
    switch (c) {
      case '%':
        out += "%%";
        break;
      // Inside quotes these take a backslash (Exec rules), and each backslash is written twice
      // (the file's string rules).
      case '"':
      case '`':
      case '$':
        // The literal is two backslashes. Reading the file's string turns them into one, and the
        // Exec rules then use that one to escape the character.
        out += "\\\\";
        out.push_back(c);
        break;
      case '\\':
        // Four backslashes in the file become two after the string rules and one after the Exec
        // rules.
        out += "\\\\\\\\";
        break;
      default:
        out.push_back(c);
    }
  }
  if (quote) out.push_back('"');
  return out;
}

Result<std::string> autostart_entry_text(std::string_view program) {
  auto exec = desktop_exec_argument(program);
  if (!exec) return fail(exec.error());
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + std::string(kProductName) + "\n";
  text += "Comment=" + std::string(kDescription) + "\n";
  text += "Exec=" + *exec + " --hidden\n";
  text += "Icon=" + std::string(kAppId) + "\n";
  text += "Terminal=false\n";
  text += "X-GNOME-Autostart-enabled=true\n";
  return text;
}

bool autostart_entry_enabled(std::string_view text) {
  bool in_entry = false, has_entry = false;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    // A last line without a newline leaves the text empty, which ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Any other group header switches this off, so a `Hidden=true` in a later group is ignored.
      in_entry = line == "[Desktop Entry]";
      has_entry = has_entry || in_entry;
      continue;
    }
    auto eq = line.find('=');
    if (!in_entry || eq == std::string_view::npos) continue;
    std::string_view key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    if (key == "Hidden" && value == "true") return false;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
  }
  return has_entry;
}

std::string running_program(std::string_view exe_link_target) {
  // Strictly longer, so a target that is nothing but the suffix is not cut down to an empty path.
  if (exe_link_target.size() > kDeleted.size() &&
      exe_link_target.substr(exe_link_target.size() - kDeleted.size()) == kDeleted) {
    exe_link_target.remove_suffix(kDeleted.size());
  }
  return std::string(exe_link_target);
}

}  // namespace kelto
