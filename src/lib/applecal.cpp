/*
 * Runs AppleScript through an external `osascript` and hands its text output back to the page
 * unparsed. Each command builds a script, moves to a worker thread, finds the program on PATH,
 * spawns it with both output streams piped, and turns the result into a reply or an error. The
 * fetch command checks its arguments first, so a bad request is answered without starting a thread
 * or a process. One deadline covers the whole run, and output is repaired to valid UTF-8 before it
 * becomes JSON.
 */
#include "applecal.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bridge.h"

extern char** environ;

namespace kelto {

namespace {

constexpr std::string_view kFetchCommand = "fetch_apple_calendar";

// Lists every calendar: uid, name and colour (empty when the colour cannot be turned into text).
constexpr std::string_view kListScript = R"(tell application "Calendar"
	set output to ""
	repeat with cal in calendars
		set calName to name of cal
		set calId to uid of cal
		set calColor to ""
		try
			set calColor to (color of cal) as text
		end try
		set output to output & "CAL|" & calId & "|" & calName & "|" & calColor & linefeed
	end repeat
	return output
end tell
)";

// Reads the events that start within [now - daysBack, now + daysForward]. Asking EventKit for access
// brings up the system's calendar prompt on first use. A calendar whose query or loop fails ends
// silently; the lines it already produced stay.
constexpr std::string_view kFetchScriptHead = R"(use AppleScript version "2.4"
use scripting additions
use framework "EventKit"

set eventStore to current application's EKEventStore's alloc()'s init()
eventStore's requestAccessToEntityType:0 completion:(do shell script "")

set windowStart to (current date) - ()";
// The day counts go between the three script parts, inside the brackets: 7 gives `(current date) -
// (7 * days)`, and a negative count such as -3 still forms a valid expression, `(-3 * days)`.
constexpr std::string_view kFetchScriptMiddle = R"( * days)
set windowEnd to (current date) + ()";
constexpr std::string_view kFetchScriptTail = R"( * days)

tell application "Calendar"
	set output to ""
	repeat with cal in calendars
		set calName to name of cal
		set calId to uid of cal
		try
			set calEvents to (every event of cal whose start date ≥ windowStart and start date ≤ windowEnd)
			repeat with evt in calEvents
				set evtStart to start date of evt
				set evtEnd to end date of evt
				set evtTitle to summary of evt
				set evtId to uid of evt
				set evtAllDay to allday event of evt
				set evtNotes to ""
				try
					set evtDescription to description of evt
					if evtDescription is not missing value then set evtNotes to evtDescription
				end try
				set output to output & "EVT|" & evtId & "|" & evtTitle & "|" & (evtStart as «class isot» as string) & "|" & (evtEnd as «class isot» as string) & "|" & (evtAllDay as string) & "|" & calId & "|" & calName & "|" & evtNotes & linefeed
			end repeat
		end try
	end repeat
	return output
end tell
)";

// A null value counts as missing, and a float such as 3.0 is refused even though it is whole.
Result<int32_t> int32_arg(const nlohmann::json& args, const char* name) {
  auto bad = [&](std::string_view why) {
    return fail("invalid args `" + std::string(name) + "` for command `" + std::string(kFetchCommand) +
                "`: " + std::string(why));
  };
  if (!args.is_object()) return bad(std::string("missing required key ") + name);
  auto it = args.find(name);
  if (it == args.end() || it->is_null()) return bad(std::string("missing required key ") + name);
  // Tested before the signed case because `is_number_integer` is also true for unsigned values:
  // 18446744073709551615 read as int64_t would turn into -1 and pass the range check.
  if (it->is_number_unsigned()) {
    auto v = it->get<uint64_t>();
    if (v > static_cast<uint64_t>(INT32_MAX)) return bad("expected a signed 32-bit integer");
    return static_cast<int32_t>(v);
  }
  if (it->is_number_integer()) {
    auto v = it->get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) return bad("expected a signed 32-bit integer");
    return static_cast<int32_t>(v);
  }
  return bad("expected a signed 32-bit integer");
}

// Owns both ends of a pipe, read end in `fd[0]` and write end in `fd[1]`, so every early return
// closes them. -1 marks an end that is already closed.
struct Pipe {
  int fd[2] = {-1, -1};
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  void close_end(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    // Without this reset the destructor would close the same number again, which by then may
    // belong to a descriptor opened by another thread.
    fd[i] = -1;
  }
};

// `kExited` is also the starting value, meaning that no limit has been passed so far; the loops in
// `run_process` go on only while it holds.
enum class Ending { kExited, kTimedOut, kTooMuchOutput };

struct ProcessOutput {
  Ending ending = Ending::kExited;
  int status = 0;
  std::string out;
  std::string err;
};

using Clock = std::chrono::steady_clock;

int poll_timeout_ms(Clock::time_point deadline) {
  // Rounded up, because a poll that returns 0 is taken as the timeout: with 0.4 ms left the wait
  // is 1 ms, not 0. The result is never negative, which poll would take as waiting forever.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

// Starts argv[0] (an absolute path) in a process group of its own and collects both output streams
// until it exits. Past the limits the whole group is killed, so no process it started keeps running
// or keeps the pipes open.
Result<ProcessOutput> run_process(const std::vector<std::string>& args, const RunLimits& limits) {
  // Fixed once, before the spawn, so that reading the output and waiting for the exit share one
  // time budget.
  const auto deadline = Clock::now() + limits.timeout;
  Pipe out, err;
  // Close-on-exec keeps these descriptors out of programs that other threads start; a stray copy
  // of a write end would hold back end-of-file here. The `dup2` copies made for the child do not
  // carry the flag.
  if (::pipe2(out.fd, O_CLOEXEC) != 0 || ::pipe2(err.fd, O_CLOEXEC) != 0) return fail(std::strerror(errno));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group whose id is the child's own pid, which is what lets `kill(-pid)`
  // below reach its descendants too.
  posix_spawnattr_setpgroup(&attributes, 0);

  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) return fail(std::strerror(rc));
  // The parent must drop its write ends, or the reads below would never see end-of-file.
  out.close_end(1);
  err.close_end(1);

  ProcessOutput result;
  std::array<pollfd, 2> fds{{{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&result.out, &result.err};
  int open_streams = 2;
  char buffer[65536];
  while (open_streams > 0 && result.ending == Ending::kExited) {
    int ready = ::poll(fds.data(), fds.size(), poll_timeout_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) {
      result.ending = Ending::kTimedOut;
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // Any event leads to a read, not just POLLIN: a bare hang-up then reads 0 bytes and closes
      // the stream. Poll ignores entries whose descriptor is -1.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
        // Checked after appending, so the total can pass the limit by what this round read; output
        // of exactly `max_output` bytes is still accepted.
        if (result.out.size() + result.err.size() > limits.max_output) result.ending = Ending::kTooMuchOutput;
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_streams;
      }
    }
  }
  // Both streams are closed (or a limit was passed): the runner still gets until the deadline.
  int status = 0;
  // A process can close its output and keep running, so the exit is polled without blocking, with
  // pauses of at most 20 ms, until the deadline.
  while (result.ending == Ending::kExited) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (done == 0 && Clock::now() >= deadline) result.ending = Ending::kTimedOut;
    if (done == 0 && result.ending == Ending::kExited)
      ::poll(nullptr, 0, std::min(poll_timeout_ms(deadline), 20));
  }
  // On this path the child has not been reaped yet, so its pid cannot have been reused. The
  // blocking wait after the kill collects it and leaves no zombie.
  if (result.ending != Ending::kExited) {
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  result.status = status;
  return result;
}

// 60000 ms becomes "60 s", while 1500 ms stays "1500 ms" so that nothing is rounded away.
std::string duration_text(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + " s";
  return std::to_string(d.count()) + " ms";
}

std::string size_text(std::size_t bytes) {
  constexpr std::size_t kMB = 1024 * 1024;
  if (bytes % kMB == 0) return std::to_string(bytes / kMB) + " MB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

Result<DayWindow> parse_fetch_args(const nlohmann::json& args) {
  auto back = int32_arg(args, "daysBack");
  if (!back) return fail(back.error());
  auto forward = int32_arg(args, "daysForward");
  if (!forward) return fail(forward.error());
  return DayWindow{back.value(), forward.value()};
}

std::string_view list_calendars_script() { return kListScript; }

std::string fetch_events_script(DayWindow window) {
  std::string script;
  // 24 leaves room for both numbers: the longest 32-bit value, -2147483648, takes 11 characters.
  script.reserve(kFetchScriptHead.size() + kFetchScriptMiddle.size() + kFetchScriptTail.size() + 24);
  script.append(kFetchScriptHead)
      .append(std::to_string(window.days_back))
      .append(kFetchScriptMiddle)
      .append(std::to_string(window.days_forward))
      .append(kFetchScriptTail);
  return script;
}

Result<std::string> run_osascript(const std::string& script, const RunLimits& limits) {
  const char* path = std::getenv("PATH");
  auto program = find_osascript(path ? path : "");
  if (!program) return fail("Failed to run osascript: " + std::string(std::strerror(ENOENT)));
  auto run = run_process({*program, "-e", script}, limits);
  if (!run) return fail("Failed to run osascript: " + run.error());
  const auto& output = run.value();
  // The ending is looked at before the status, since a runner killed at a limit would otherwise be
  // reported through whatever it had written to standard error.
  if (output.ending == Ending::kTimedOut)
    return fail("osascript timed out after " + duration_text(limits.timeout));
  if (output.ending == Ending::kTooMuchOutput) {
    return fail("osascript wrote more than " + size_text(limits.max_output) + " of output");
  }
  // The exit code means something only after a normal exit; death by a signal counts as failure.
  bool success = WIFEXITED(output.status) && WEXITSTATUS(output.status) == 0;
  if (!success) return fail(utf8_lossy(output.err));
  return utf8_lossy(output.out);
}

std::string utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // Length and the allowed range of the second byte (Unicode, table 3-7).
    std::size_t len = 0;
    // The narrowed ranges shut out overlong forms (after E0 and F0), surrogates (after ED) and
    // values above U+10FFFF (after F4).
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    }
    if (len == 0) {
      out.append(kReplacement);
      ++i;
      continue;
    }
    // Accept the longest valid prefix; a broken sequence becomes one replacement character.
    std::size_t j = 1;
    // For E2 82 41 the loop stops at `j` = 2: one replacement stands for E2 82, and 41 is read
    // next as "A". `j` starts at 1, so each round moves forward by at least a byte.
    for (; j < len && i + j < n; ++j) {
      unsigned char b = s[i + j];
      unsigned char min = j == 1 ? lo : 0x80;
      unsigned char max = j == 1 ? hi : 0xBF;
      if (b < min || b > max) break;
    }
    if (j == len) {
      out.append(bytes.substr(i, len));
    } else {
      out.append(kReplacement);
    }
    i += j;
  }
  return out;
}

std::optional<std::string> find_osascript(std::string_view path_env) {
  std::size_t start = 0;
  while (start <= path_env.size()) {
    std::size_t end = path_env.find(':', start);
    if (end == std::string_view::npos) end = path_env.size();
    std::string_view dir = path_env.substr(start, end - start);
    // Moved on before the checks, so that a skipped entry cannot be looked at again; after the
    // last entry `start` lies past the end and the loop stops.
    start = end + 1;
    if (dir.empty() || dir.front() != '/') continue;
    std::string file = std::string(dir) + "/osascript";
    struct stat st {};
    // The regular-file test matters because `access` with X_OK also succeeds on a folder that may
    // be searched.
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0) return file;
  }
  return std::nullopt;
}

bool osascript_on_path(std::string_view path_env) { return find_osascript(path_env).has_value(); }

void register_applecal_commands(Bridge& bridge) {
  // The run blocks until the script ends or hits a limit, 60 s by default, hence the thread.
  bridge.add_command("list_apple_calendars", [](const Json&, Reply reply) {
    Bridge::run_in_thread(
        []() -> Result<Json> {
          auto out = run_osascript(std::string(list_calendars_script()));
          if (!out) return fail(out.error());
          return Json(std::move(out).value());
        },
        std::move(reply));
  });
  bridge.add_command(std::string(kFetchCommand), [](const Json& args, Reply reply) {
    auto window = parse_fetch_args(args);
    if (!window) return reply(fail(window.error()));
    Bridge::run_in_thread(
        [script = fetch_events_script(window.value())]() -> Result<Json> {
          auto out = run_osascript(script);
          if (!out) return fail(out.error());
          return Json(std::move(out).value());
        },
        std::move(reply));
  });
}

}  // namespace kelto
