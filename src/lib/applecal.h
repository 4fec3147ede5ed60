// The Apple Calendar commands: their AppleScript texts, argument checks and the osascript runner.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace kelto {

class Bridge;

struct DayWindow {
  int32_t days_back = 0;
  int32_t days_forward = 0;
};

/// Reads `daysBack` then `daysForward` (both required, signed 32-bit integers) from the page's
/// arguments. The error text names the first argument that is missing or wrong.
Result<DayWindow> parse_fetch_args(const nlohmann::json& args);

/// The script that lists the calendars as CAL| lines.
std::string_view list_calendars_script();

/// The script that reads the events of a window of days around now as EVT| lines.
std::string fetch_events_script(DayWindow window);

/// Bounds on one run of the runner, so that a hung or chatty one never holds a worker thread: past
/// either, the runner and every process it started are killed and the run fails.
struct RunLimits {
  std::chrono::milliseconds timeout = std::chrono::seconds(60);
  std::size_t max_output = 16 * 1024 * 1024;  // standard output and error together, in bytes
};

/// Runs `osascript -e SCRIPT` and waits for it: its output on success, its error output when it
/// exits unsuccessfully, "Failed to run osascript: …" when it cannot be started, "osascript timed
/// out after …" or "osascript wrote more than … of output" past the limits.
Result<std::string> run_osascript(const std::string& script, const RunLimits& limits = {});

/// Text decoded as UTF-8 with each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

/// The `osascript` that runs: the first executable file of that name in an absolute folder of
/// `path_env` (a PATH value). Empty and relative entries are skipped, so the folder Kelto happens
/// to be started from never supplies it.
std::optional<std::string> find_osascript(std::string_view path_env);

/// Whether an executable `osascript` is on `path_env` (find_osascript finds one).
bool osascript_on_path(std::string_view path_env);

/// Registers `list_apple_calendars` and `fetch_apple_calendar`.
void register_applecal_commands(Bridge& bridge);

}  // namespace kelto
