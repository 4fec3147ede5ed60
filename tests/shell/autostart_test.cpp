// Start at login: where the entry goes, its text, and when an entry counts as on.
#include "autostart.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kelto {
namespace {

// Tests the text side of starting at login: where the entry file belongs, how the program path is
// written into it, and whether an existing entry counts as on. env_of turns a map into an
// environment lookup, so the path tests do not depend on the variables of the machine they run on.
// The other functions take and return strings, and the text built for a new entry is also fed to
// the function that judges entries, so the two must agree.
EnvLookup env_of(std::map<std::string, std::string> vars) {
  // The map is moved into the lambda, so the lookup stays valid after the argument of env_of is
  // gone.
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(Autostart, TheEntryLivesInTheAutostartFolderOfTheXdgConfigHome) {
  const std::string file = "/autostart/com.keltoplan.desktop.desktop";
  // An empty or relative XDG_CONFIG_HOME counts as not set and HOME takes over. A trailing slash
  // is not doubled.
  const std::vector<std::pair<std::map<std::string, std::string>, std::string>> cases = {
      {{{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/u"}}, "/cfg" + file},
      {{{"XDG_CONFIG_HOME", "/cfg/"}}, "/cfg" + file},
      {{{"HOME", "/home/u"}}, "/home/u/.config" + file},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.config" + file},
      {{{"XDG_CONFIG_HOME", "relative/cfg"}, {"HOME", "/home/u"}}, "/home/u/.config" + file},
  };
  for (const auto& [vars, expected] : cases) {
    auto path = autostart_entry_path(env_of(vars));
    ASSERT_TRUE(path.ok()) << expected;
    EXPECT_EQ(*path, expected);
  }
  EXPECT_FALSE(autostart_entry_path(env_of({})).ok());
  // With both values relative there is no folder left to use, so the result is an error and not a
  // relative path.
  EXPECT_FALSE(autostart_entry_path(env_of({{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "home"}})).ok());
}

TEST(Autostart, TheProgramPathIsQuotedAndEscapedForTheExecLine) {
  const std::string refused = "(refused)";
  // Two rules apply in turn: quoting puts a backslash before a quote, dollar, backtick or
  // backslash, then each backslash is doubled for the file. So a"b becomes a\"b and then a\\"b,
  // and one backslash ends as four. A percent sign is doubled because it starts a field code in
  // Exec. A line feed is refused, as it would end the Exec line and start another key.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/usr/bin/kelto", "/usr/bin/kelto"},
      {"/opt/kelto-1.0/bin/kelto", "/opt/kelto-1.0/bin/kelto"},
      {"/home/jö/Programme/kelto", "/home/jö/Programme/kelto"},
      {"/home/u/My Apps/kelto", "\"/home/u/My Apps/kelto\""},
      {"/home/u/100%/kelto", "/home/u/100%%/kelto"},
      {"/home/u/a\"b/kelto", "\"/home/u/a\\\\\"b/kelto\""},
      {"/home/u/$HOME/kelto", "\"/home/u/\\\\$HOME/kelto\""},
      {"/home/u/`id`/kelto", "\"/home/u/\\\\`id\\\\`/kelto\""},
      {"/home/u/a\\b/kelto", "\"/home/u/a\\\\\\\\b/kelto\""},
      {"/home/u/it's/kelto", "\"/home/u/it's/kelto\""},
      {"/home/u/a;b|c&d/kelto", "\"/home/u/a;b|c&d/kelto\""},
      {"kelto", refused},
      {"", refused},
      {"/home/u/a\nExec=evil/kelto", refused},
      {"/home/u/a\tb/kelto", refused},
      {std::string("/home/u/\xff\xfe/kelto"), refused},
      {std::string("/home/u/\xc0\xaf/kelto"), refused},
  };
  for (const auto& [program, expected] : cases) {
    auto exec = desktop_exec_argument(program);
    EXPECT_EQ(exec.ok() ? *exec : refused, expected) << program;
  }
}

TEST(Autostart, TheEntryStartsTheProgramHiddenInTheTray) {
  auto text = autostart_entry_text("/usr/bin/kelto");
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text,
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Kelto\n"
            "Comment=Kelto — Pomodoro Planner\n"
            "Exec=/usr/bin/kelto --hidden\n"
            "Icon=com.keltoplan.desktop\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  EXPECT_TRUE(autostart_entry_enabled(*text));
  EXPECT_FALSE(autostart_entry_text("relative/kelto").ok());
}

TEST(Autostart, AnEntryTheDesktopSwitchedOffDoesNotCountAsOn) {
  // Only keys in the [Desktop Entry] group count, so Hidden=true in a comment or a later group
  // changes nothing, and text without that group is off.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"[Desktop Entry]\nExec=kelto\n", true},
      {"[Desktop Entry]\r\nExec=kelto\r\nHidden=false\r\n", true},
      {"[Desktop Entry]\nHidden=true\n", false},
      {"[Desktop Entry]\nHidden = true\n", false},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
      {"# Hidden=true\n[Desktop Entry]\nExec=kelto\n", true},
      {"[Desktop Entry]\nExec=kelto\n[Desktop Action x]\nHidden=true\n", true},
      {"", false},
      {"Exec=kelto\n", false},
      {"[Other]\nExec=kelto\n", false},
  };
  for (const auto& [text, on] : cases) EXPECT_EQ(autostart_entry_enabled(text), on) << text;
}

TEST(Autostart, AReplacedProgramIsStillFoundAtItsPath) {
  EXPECT_EQ(running_program("/usr/bin/kelto"), "/usr/bin/kelto");
  // Linux adds " (deleted)" to the path of a running program whose file was removed, as happens
  // when an update replaces it. The suffix must go, or the entry would name a file that does not
  // exist.
  EXPECT_EQ(running_program("/usr/bin/kelto (deleted)"), "/usr/bin/kelto");
}

}  // namespace
}  // namespace kelto
