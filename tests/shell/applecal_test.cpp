// The Apple Calendar commands: argument checks, script texts and the osascript runner, the last with
// a stand-in `osascript` on PATH.
#include "applecal.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bridge.h"

namespace kelto {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Follows a calendar command from its JSON arguments to its answer: the arguments become a day
// window, the window becomes script text, and run_osascript runs that text and returns what it
// printed. The StandIn fixture puts a shell script named osascript on PATH, so each test chooses
// what the runner prints, how it ends and what it records in the temporary folder. PATH and the
// working directory belong to the whole process, so these tests must not run side by side in one
// process. The bridge tests join the steps by dispatching a command and turning the GLib main loop
// until it answers.
TEST(FetchArgs, ReadsBothDayCountsAsSigned32BitIntegers) {
  struct Case {
    json args;
    // Set when the arguments are valid; nullopt marks a case that must fail, and error_names is
    // looked at only then.
    std::optional<DayWindow> window;
    std::string error_names;  // the argument the error names
  };
  // Values are not converted: 7.5, true and "30" are refused. 2147483648 and -2147483649 lie one
  // step outside the 32-bit range. When both keys are missing the error names daysBack, and an
  // extra key does no harm.
  const std::vector<Case> cases = {
      {{{"daysBack", 7}, {"daysForward", 30}}, DayWindow{7, 30}, ""},
      {{{"daysBack", -7}, {"daysForward", 0}}, DayWindow{-7, 0}, ""},
      {{{"daysBack", INT32_MIN}, {"daysForward", INT32_MAX}}, DayWindow{INT32_MIN, INT32_MAX}, ""},
      {{{"daysBack", 7}, {"daysForward", 30}, {"extra", true}}, DayWindow{7, 30}, ""},
      {{{"daysBack", 7}}, std::nullopt, "daysForward"},
      {{{"daysForward", 30}}, std::nullopt, "daysBack"},
      {json::object(), std::nullopt, "daysBack"},
      {json(nullptr), std::nullopt, "daysBack"},
      {{{"daysBack", nullptr}, {"daysForward", 30}}, std::nullopt, "daysBack"},
      {{{"daysBack", 7.5}, {"daysForward", 30}}, std::nullopt, "daysBack"},
      {{{"daysBack", 7}, {"daysForward", "30"}}, std::nullopt, "daysForward"},
      {{{"daysBack", true}, {"daysForward", 30}}, std::nullopt, "daysBack"},
      {{{"daysBack", 2147483648LL}, {"daysForward", 30}}, std::nullopt, "daysBack"},
      {{{"daysBack", 7}, {"daysForward", -2147483649LL}}, std::nullopt, "daysForward"},
      {{{"days_back", 7}, {"days_forward", 30}}, std::nullopt, "daysBack"},
  };
  for (const auto& c : cases) {
    auto result = parse_fetch_args(c.args);
    if (c.window) {
      ASSERT_TRUE(result.ok()) << c.args.dump() << ": " << result.error();
      EXPECT_EQ(result->days_back, c.window->days_back);
      EXPECT_EQ(result->days_forward, c.window->days_forward);
    } else {
      ASSERT_FALSE(result.ok()) << c.args.dump();
      // rfind with position 0 can match only at the start, so 0 means the error begins with this
      // text; the detail after it is left open.
      EXPECT_EQ(
          result.error().rfind("invalid args `" + c.error_names + "` for command `fetch_apple_calendar`", 0),
          0u)
          << result.error();
    }
  }
}

TEST(Scripts, TheListScriptWritesOneCalLinePerCalendarWithAnEmptyColourOnFailure) {
  std::string script(list_calendars_script());
  EXPECT_EQ(script.rfind("tell application \"Calendar\"\n", 0), 0u);
  EXPECT_NE(script.find("repeat with cal in calendars"), std::string::npos);
  // The colour is emptied just before the try. Without that, a calendar whose colour cannot be
  // read would be listed with the colour of the one before it.
  EXPECT_NE(
      script.find("set calColor to \"\"\n\t\ttry\n\t\t\tset calColor to (color of cal) as text\n\t\tend try"),
      std::string::npos);
  EXPECT_NE(script.find("\"CAL|\" & calId & \"|\" & calName & \"|\" & calColor & linefeed"),
            std::string::npos);
  EXPECT_NE(script.find("return output"), std::string::npos);
}

TEST(Scripts, TheFetchScriptFillsTheWindowInPlainDecimalAndANegativeDaysBackMovesTheStartAhead) {
  std::string script = fetch_events_script({-7, 30});
  EXPECT_EQ(script.rfind(
                "use AppleScript version \"2.4\"\nuse scripting additions\nuse framework \"EventKit\"\n", 0),
            0u);
  EXPECT_NE(script.find("eventStore's requestAccessToEntityType:0 completion:(do shell script \"\")"),
            std::string::npos);
  // Taking away minus seven days puts the start seven days after now, so this window runs from day
  // 7 to day 30. The bracket keeps the two minus signs apart, as AppleScript reads two adjacent
  // hyphens as the start of a comment.
  EXPECT_NE(script.find("set windowStart to (current date) - (-7 * days)\n"), std::string::npos);
  EXPECT_NE(script.find("set windowEnd to (current date) + (30 * days)\n"), std::string::npos);
  EXPECT_NE(script.find("whose start date ≥ windowStart and start date ≤ windowEnd"), std::string::npos);
  EXPECT_NE(
      script.find(
          "\"EVT|\" & evtId & \"|\" & evtTitle & \"|\" & (evtStart as «class isot» as string) & \"|\" & "
          "(evtEnd as «class isot» as string) & \"|\" & (evtAllDay as string) & \"|\" & calId & \"|\" & "
          "calName & \"|\" & evtNotes & linefeed"),
      std::string::npos);

  std::string extremes = fetch_events_script({INT32_MIN, INT32_MAX});
  EXPECT_NE(extremes.find("(current date) - (-2147483648 * days)"), std::string::npos);
  EXPECT_NE(extremes.find("(current date) + (2147483647 * days)"), std::string::npos);
}

TEST(Utf8, InvalidSequencesBecomeReplacementCharacters) {
  // A sequence cut short gives one replacement character, as \xE2\x82 does, while the three bytes
  // \xED\xA0\x80 give one each. The literal is split after \xFF because a hex escape would also
  // swallow the b. The nul case passes its length, 8, so that the text after the nul is tested
  // too.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain\n", "plain\n"},
      {"Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8D\x85", "Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8D\x85"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC3", "\xEF\xBF\xBD"},
      {"\xE2\x82"
       "x",
       "\xEF\xBF\xBD"
       "x"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(utf8_lossy(in), out) << in;
}

// A temporary directory with a stand-in `osascript`, put first on PATH for one test.
class StandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/kelto-osascript-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    const char* path = std::getenv("PATH");
    // Copied at once, because a later setenv may invalidate the pointer from getenv.
    old_path_ = path ? path : "";
  }
  // gtest also calls this after an ASSERT has ended a test early, so the changed PATH does not
  // leak into the next test.
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    fs::remove_all(dir_);
  }
  void install(const std::string& body) {
    fs::path file = dir_ / "osascript";
    // The temporary stream closes at the end of this statement. Linux refuses to execute a file
    // that is still open for writing.
    std::ofstream(file) << "#!/bin/sh\n" << body;
    fs::permissions(file, fs::perms::owner_all);
    ::setenv("PATH", (dir_.string() + ":/usr/bin:/bin").c_str(), 1);
  }
  // A file that does not exist reads as an empty string.
  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path dir_;
  std::string old_path_;
};

TEST_F(StandIn, SuccessPassesTheOutputOnUnchangedWithItsTrailingLineFeed) {
  // Records both arguments in the file args, to show that the script arrives as one argument after
  // -e. The octal \377 is a byte that is not valid UTF-8, so the output must hold a replacement
  // character in its place.
  install(
      "printf '%s\\n%s' \"$1\" \"$2\" > \"$(dirname \"$0\")/args\"\n"
      "printf 'CAL|uid-1|Work|blue\\nCAL|uid-2|Home \\377|\\n'\n");
  auto out = run_osascript("the script");
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(out.value(), "CAL|uid-1|Work|blue\nCAL|uid-2|Home \xEF\xBF\xBD|\n");
  EXPECT_EQ(read("args"), "-e\nthe script");
}

TEST_F(StandIn, AnUnsuccessfulExitFailsWithTheErrorOutput) {
  install(
      "echo 'partial'\necho '0:40: execution error: Not authorised to send Apple events to Calendar. "
      "(-1743)' >&2\n"
      "exit 1\n");
  auto out = run_osascript("x");
  ASSERT_FALSE(out.ok());
  // Only the error stream is reported, line feed included; the "partial" already printed is left
  // out.
  EXPECT_EQ(out.error(), "0:40: execution error: Not authorised to send Apple events to Calendar. (-1743)\n");
}

TEST_F(StandIn, ARunnerKilledBySignalIsAFailure) {
  // The shell kills itself, so there is no exit code to judge by; what it wrote to the error
  // stream before that is still the error.
  install("echo 'oops' >&2\nkill -9 $$\n");
  auto out = run_osascript("x");
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error(), "oops\n");
}

// install is not called, so dir_ is empty, and PATH is narrowed to it so that no other osascript
// can be found.
TEST_F(StandIn, AMissingRunnerFailsWithTheSystemError) {
  ::setenv("PATH", dir_.c_str(), 1);
  auto out = run_osascript("x");
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error(), "Failed to run osascript: No such file or directory");
  EXPECT_FALSE(osascript_on_path(dir_.string()));
}

// Whether a process has ended (gone, or a zombie nobody has reaped yet).
bool ended(pid_t pid) {
  // The file cannot be opened once the process is gone, which leaves the text empty.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  // The process name stands in brackets and may contain brackets itself, so the search runs from
  // the end. In "42 (sleep) Z 1" the match is at 9 and the state letter at 11.
  auto close = stat.rfind(") ");
  return stat.empty() || (close != std::string::npos && stat[close + 2] == 'Z');
}

TEST_F(StandIn, AHungOrChattyRunnerIsKilledWithEverythingItStarted) {
  const RunLimits limits{std::chrono::milliseconds(500), 1024 * 1024};
  struct Case {
    std::string name;
    std::string body;  // writes the ids of the processes it starts to ./pids first
    std::string error;
  };
  // In the third case the shell exits, but its background sleep still holds the output open, so
  // end of output does not come and the time limit has to act. 1048577 is one byte over the size
  // limit.
  const std::vector<Case> cases = {
      {"never ends", "sleep 30\n", "osascript timed out after 500 ms"},
      {"closes its output but never ends", "exec >/dev/null 2>&1\nsleep 30\n",
       "osascript timed out after 500 ms"},
      {"leaves a child holding the output", "sleep 30 &\necho $! >> \"$d/pids\"\necho half a line\n",
       "osascript timed out after 500 ms"},
      {"writes without end", "yes\n", "osascript wrote more than 1 MB of output"},
      {"writes errors without end", "yes >&2\n", "osascript wrote more than 1 MB of output"},
      {"writes a little over the limit and ends", "head -c 1048577 /dev/zero\n",
       "osascript wrote more than 1 MB of output"},
  };
  for (const auto& c : cases) {
    fs::remove(dir_ / "pids");
    install("d=\"$(dirname \"$0\")\"\necho $$ >> \"$d/pids\"\n" + c.body);
    auto started = std::chrono::steady_clock::now();
    auto out = run_osascript("x", limits);
    auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(out.ok()) << c.name;
    EXPECT_EQ(out.error(), c.error) << c.name;
    // Far below the 30 seconds of the sleeps, so a run that waited for them to finish fails here.
    EXPECT_LT(took, std::chrono::seconds(5)) << c.name;
    std::ifstream pids(dir_ / "pids");
    for (pid_t pid; pids >> pid;) {
      bool gone = false;
      // A killed process may take a moment to disappear: this allows 200 waits of 10 ms, about two
      // seconds.
      for (int i = 0; i < 200 && !(gone = ended(pid)); ++i) ::usleep(10000);
      EXPECT_TRUE(gone) << c.name << ": process " << pid << " still runs";
    }
  }
  // Exactly at the limit, and ending in time: the output as it is.
  install("head -c 1048576 /dev/zero | tr '\\0' k\n");
  auto full = run_osascript("x", limits);
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(full.value(), std::string(1024 * 1024, 'k'));
}

TEST_F(StandIn, PlatformAvailabilityLooksForAnExecutableOsascriptOnPath) {
  install("exit 0\n");
  EXPECT_TRUE(osascript_on_path("/nonexistent:" + dir_.string()));
  // The file stays in place and loses only its execute permission, so finding the name alone must
  // not count.
  fs::permissions(dir_ / "osascript", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(osascript_on_path(dir_.string()));
  EXPECT_FALSE(osascript_on_path(""));
}

TEST_F(StandIn, OnlyAnAbsoluteFolderOfPathSuppliesOsascriptNeverTheCurrentOne) {
  // Some cases leave /bin off PATH, so the body uses only printf, which the shell has built in.
  install("printf ran\n\n");
  const std::string old_cwd = fs::current_path().string();
  fs::current_path(dir_);
  struct Case {
    std::string path;
    bool found;
  };
  const std::vector<Case> cases = {
      {"", false},  {":", false},          {"::/usr/bin", false},        {".", false},
      {"./", false}, {"relative/..", false}, {dir_.string(), true}, {"/nonexistent::" + dir_.string(), true},
  };
  for (const auto& c : cases) {
    auto found = find_osascript(c.path);
    EXPECT_EQ(found.has_value(), c.found) << "PATH=" << c.path;
    if (found) {
      EXPECT_EQ(*found, (dir_ / "osascript").string());
    }
    ::setenv("PATH", c.path.c_str(), 1);
    auto out = run_osascript("x");
    EXPECT_EQ(out.ok(), c.found) << "PATH=" << c.path << (out.ok() ? "" : ": " + out.error());
  }
  // Has to come before TearDown deletes dir_, or later tests would run in a folder that no longer
  // exists.
  fs::current_path(old_cwd);
}

// Runs one bridge call to its answer (commands may answer from a worker thread via the main loop).
Result<json> call(Bridge& bridge, const std::string& cmd, const json& args) {
  std::optional<Result<json>> answer;
  // The callback writes to a local by reference, so this function must not return before it has
  // run. An answer given during dispatch skips the loop below.
  bridge.dispatch(cmd, args, [&](Result<json> r) { answer.emplace(std::move(r)); });
  while (!answer) g_main_context_iteration(nullptr, TRUE);
  return std::move(*answer);
}

TEST_F(StandIn, FetchWithoutDaysForwardIsRejectedAndRunsNoScript) {
  install("touch \"$(dirname \"$0\")/ran\"\necho 'EVT|x'\n");
  Bridge bridge;
  register_applecal_commands(bridge);
  auto answer = call(bridge, "fetch_apple_calendar", {{"daysBack", 7}});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(
      answer.error(),
      "invalid args `daysForward` for command `fetch_apple_calendar`: missing required key daysForward");
  EXPECT_FALSE(fs::exists(dir_ / "ran"));
}

TEST_F(StandIn, TheCommandsRunTheirScriptsAndAnswerWithTheOutput) {
  // Saves the script text it was given. Each run overwrites that file, so it has to be read before
  // the next call.
  install(
      "printf '%s' \"$2\" > \"$(dirname \"$0\")/script\"\nprintf "
      "'EVT|e1|Stand-up|2026-03-04T09:00:00|2026-03-04T09:15:00|false|c1|Work|\\n'\n");
  Bridge bridge;
  register_applecal_commands(bridge);
  auto events = call(bridge, "fetch_apple_calendar", {{"daysBack", 7}, {"daysForward", 30}});
  ASSERT_TRUE(events.ok()) << events.error();
  EXPECT_EQ(events.value(), "EVT|e1|Stand-up|2026-03-04T09:00:00|2026-03-04T09:15:00|false|c1|Work|\n");
  EXPECT_EQ(read("script"), fetch_events_script({7, 30}));

  auto calendars = call(bridge, "list_apple_calendars", json::object());
  ASSERT_TRUE(calendars.ok()) << calendars.error();
  EXPECT_EQ(read("script"), list_calendars_script());
}

TEST(Commands, AnUnknownCommandIsRejectedAsNotFound) {
  Bridge bridge;
  register_applecal_commands(bridge);
  // The callback must be called even for a name without a handler, or call would wait for ever.
  auto answer = call(bridge, "fetch_google_calendar", json::object());
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "command fetch_google_calendar not found");
}

}  // namespace
}  // namespace kelto
