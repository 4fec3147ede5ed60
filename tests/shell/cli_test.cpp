// The command line: what each argument list does and what goes on to GApplication.
#include "cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelto {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, EachArgumentListHasOneOutcome) {
  struct Case {
    Args args;
    CliAction action;
    bool dev;
    bool hidden;
    Args passthrough;
  };
  const std::vector<Case> cases = {
      {{"kelto"}, CliAction::kRun, false, false, {"kelto"}},
      {{"kelto", "--hidden"}, CliAction::kRun, false, true, {"kelto"}},
      {{"kelto", "--dev", "kelto://auth?code=1"},
       CliAction::kRun,
       true,
       false,
       {"kelto", "kelto://auth?code=1"}},
      {{"/usr/bin/kelto", "kelto://a", "kelto://b"},
       CliAction::kRun,
       false,
       false,
       {"/usr/bin/kelto", "kelto://a", "kelto://b"}},
      {{"kelto", "--help"}, CliAction::kHelp, false, false, {"kelto"}},
      {{"kelto", "-h"}, CliAction::kHelp, false, false, {"kelto"}},
      {{"kelto", "--version"}, CliAction::kVersion, false, false, {"kelto"}},
      {{"kelto", "--version", "--help"}, CliAction::kHelp, false, false, {"kelto"}},
      {{"kelto", "--bogus"}, CliAction::kUsageError, false, false, {"kelto"}},
      {{"kelto", "--help", "--bogus"}, CliAction::kUsageError, false, false, {"kelto"}},
      {{"kelto", "--version", "-x"}, CliAction::kUsageError, false, false, {"kelto"}},
      {{"kelto", "-"}, CliAction::kUsageError, false, false, {"kelto"}},
      {{"kelto", "--hidden=yes"}, CliAction::kUsageError, false, false, {"kelto"}},
      {{"kelto", "--HELP"}, CliAction::kUsageError, false, false, {"kelto"}},
      {{"kelto", "--gapplication-service"}, CliAction::kUsageError, false, false, {"kelto"}},
      {{"kelto", "--", "--help"}, CliAction::kRun, false, false, {"kelto", "--", "--help"}},
      {{"kelto", "--", "kelto://x", "--dev"},
       CliAction::kRun,
       false,
       false,
       {"kelto", "--", "kelto://x", "--dev"}},
      {{"kelto", "--", "kelto://x"}, CliAction::kRun, false, false, {"kelto", "kelto://x"}},
      {{"kelto", ""}, CliAction::kRun, false, false, {"kelto", ""}},
      {{}, CliAction::kRun, false, false, {"kelto"}},
  };
  for (const auto& c : cases) {
    // The brackets keep an empty argument visible in a failure message: {"kelto", ""} is shown as
    // [kelto][].
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    CommandLine line = parse_command_line(c.args);
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.options.dev, c.dev) << shown;
    EXPECT_EQ(line.options.hidden, c.hidden) << shown;
    // The passed-on list is checked for errors and help too: an option such as
    // `--gapplication-service` must stop here and not reach GApplication.
    EXPECT_EQ(line.options.passthrough, c.passthrough) << shown;
    // The error text is filled exactly when the action is a usage error, so either of the two can
    // be tested.
    EXPECT_EQ(line.error.empty(), c.action != CliAction::kUsageError) << shown;
  }
}

TEST(CommandLine, AnUnknownOptionIsNamedOnOneLine) {
  // `--dev` is known and skipped, so the error names the argument after it.
  EXPECT_EQ(parse_command_line({"kelto", "--dev", "--frobnicate"}).error,
            "kelto: unknown option '--frobnicate' (see kelto --help)");
  // The first unknown option is named; a line break in it cannot start a second line.
  EXPECT_EQ(parse_command_line({"kelto", "-q\nKelto 9.9", "--other"}).error,
            "kelto: unknown option '-q?Kelto 9.9' (see kelto --help)");
}

TEST(CommandLine, HelpNamesEveryOptionAndTheEnvironmentTheShellReads) {
  std::string help = help_text();
  // Searching backwards from position 0 can match only at the start, which makes this a test for
  // the prefix.
  EXPECT_EQ(help.rfind("Usage: kelto ", 0), 0u);
  for (const char* word : {"--hidden", "--dev", "--help", "--version", "KELTO_DATA_DIR", "KELTO_RENDERER",
                           "KELTO_TEST_EVAL", "XDG_CONFIG_HOME"}) {
    // Only the presence of each word is checked, so the help can be reworded freely as long as it
    // still names them.
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  // The text ends with its own line break, so it can be printed as it is.
  EXPECT_EQ(version_text(), "Kelto " + std::string(kVersion) + "\n");
}

}  // namespace
}  // namespace kelto
