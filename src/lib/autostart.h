// Start at login: the XDG autostart entry that starts Kelto hidden in the tray
// ($XDG_CONFIG_HOME/autostart/com.keltoplan.desktop.desktop), and the page's commands that write and
// remove it. The page only says on or off; the path and the entry's text are the shell's.
#pragma once

#include <string>
#include <string_view>

#include "config.h"
#include "result.h"

namespace kelto {

class Bridge;

/// $XDG_CONFIG_HOME/autostart/com.keltoplan.desktop.desktop, or ~/.config/autostart/… when
/// XDG_CONFIG_HOME is unset, empty or relative (the XDG rules ignore relative values).
Result<std::string> autostart_entry_path(const EnvLookup& env);

/// One program path as a desktop entry's Exec argument: quoted when it holds a reserved character,
/// escaped for both the Exec rules and the file's string rules, `%` doubled. A path that is not
/// absolute, is not UTF-8 or holds a control character is refused.
Result<std::string> desktop_exec_argument(std::string_view program);

/// The entry for the program at `program` (absolute): starts it with `--hidden`.
Result<std::string> autostart_entry_text(std::string_view program);

/// Whether an entry's text makes the session start the program: it has a [Desktop Entry] group
/// that is neither `Hidden=true` nor `X-GNOME-Autostart-enabled=false`.
bool autostart_entry_enabled(std::string_view text);

/// The running executable's path from the target of /proc/self/exe, without the " (deleted)" the
/// kernel adds once the file has been replaced (a package upgrade while Kelto runs).
std::string running_program(std::string_view exe_link_target);

/// Registers `autostart_get` → {enabled} and `autostart_set` {enabled: true|false} → {enabled}.
/// `env` is read at every call.
void register_autostart_commands(Bridge& bridge, EnvLookup env);

}  // namespace kelto
