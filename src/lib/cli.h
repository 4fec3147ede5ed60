// The command line: the shell's own options (`--hidden`, `--dev`, `--help`, `--version`), refusal of
// any other option, and the URIs a launch hands on to the application.
#pragma once

#include <string>
#include <vector>

#include "config.h"

namespace kelto {

/// Exit status of a command line the shell does not understand.
inline constexpr int kUsageErrorStatus = 2;

enum class CliAction { kRun, kHelp, kVersion, kUsageError };

struct CommandLine {
  CliAction action = CliAction::kRun;
  Options options;
  std::string error;  // kUsageError: one line, no line break
};

/// Reads `args` (argv[0] first). Any unknown option makes the whole line a usage error; otherwise
/// `--help` wins over `--version`, which wins over running. After `--` every argument is a URI.
/// `options.passthrough` keeps argv[0] and the URIs (after a `--` of its own when one of them starts
/// with a dash), for GApplication.
CommandLine parse_command_line(const std::vector<std::string>& args);

/// `kelto --help`: usage, options and the environment variables the shell reads.
std::string help_text();

/// `kelto --version`: "Kelto 1.0.4" and a line break.
std::string version_text();

}  // namespace kelto
