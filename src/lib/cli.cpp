/*
 * Turns the argument list into one decision for start-up: run, show the help or version text, or
 * stop with a one-line error. A single pass sorts the arguments into flags and URIs, the flags are
 * then ranked into one action, and last the URIs are packed behind argv[0] for GApplication. The
 * text functions only build strings; printing them is left to the caller.
 */
#include "cli.h"

#include <algorithm>
#include <string_view>

namespace kelto {

namespace {

// Shown as they are, so nothing from the command line can pass for a second line of the message.
std::string printable(std::string_view text) {
  constexpr std::size_t kMaxShown = 80;
  std::string out;
  for (char c : text.substr(0, kMaxShown)) {
    // Through unsigned char, bytes of 0x80 and above, as in UTF-8 text, do not turn negative and
    // fall under the 0x20 test where char is signed.
    auto u = static_cast<unsigned char>(c);
    out.push_back(u < 0x20 || u == 0x7f ? '?' : c);
  }
  if (text.size() > kMaxShown) out += "…";
  return out;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  bool help = false, version = false, uris_only = false;
  std::vector<std::string> uris;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (uris_only || arg.empty() || arg[0] != '-') {
      uris.push_back(arg);
    } else if (arg == "--") {
      uris_only = true;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--dev") {
      line.options.dev = true;
    } else if (arg == "--hidden") {
      line.options.hidden = true;
    } else if (line.error.empty()) {
      // Only the first unknown option is named; parsing goes on, but later ones leave the text as
      // it is.
      line.error = "kelto: unknown option '" + printable(arg) + "' (see kelto --help)";
    }
  }
  if (!line.error.empty()) {
    line.action = CliAction::kUsageError;
  } else if (help) {
    line.action = CliAction::kHelp;
  } else if (version) {
    line.action = CliAction::kVersion;
  }
  line.options.passthrough.push_back(args.empty() ? std::string("kelto") : args[0]);
  // A URI can start with a dash only if it came after "--", which the loop has swallowed. The
  // marker is put back so that GApplication does not read the URI as an option: `kelto --dev --
  // -x` passes on `kelto`, `--`, `-x`.
  bool dashed =
      std::any_of(uris.begin(), uris.end(), [](const std::string& u) { return !u.empty() && u[0] == '-'; });
  if (dashed) line.options.passthrough.emplace_back("--");
  line.options.passthrough.insert(line.options.passthrough.end(), uris.begin(), uris.end());
  return line;
}

std::string help_text() {
  std::string text = "Usage: kelto [OPTION…] [kelto://LINK…]\n";
  text +=
      std::string(kDescription) + " " + std::string(kVersion) +
      ": plan the day on a timeline and work through it in focus sessions.\n"
      "A second launch hands its links to the Kelto that is already running and brings its window back.\n"
      "\n"
      "Options:\n"
      "  --hidden     start in the tray without showing the window (how a start at login runs)\n"
      "  --dev        load the page from the development server on http://localhost:1420\n"
      "  -h, --help   show this help and exit\n"
      "  --version    show the version and exit\n"
      "\n"
      "Environment:\n"
      "  KELTO_DATA_DIR    keep data and caches in this folder instead of $XDG_DATA_HOME/kelto\n"
      "                    and $XDG_CACHE_HOME/kelto\n"
      "  KELTO_RENDERER    how WebKit paints the window: auto (the default), dmabuf or fallback\n"
      "  KELTO_TEST_EVAL   a script the page runs once after it has loaded (for tests)\n"
      "  XDG_CONFIG_HOME   where the start-at-login entry goes (autostart/ below it; default ~/.config)\n";
  return text;
}

std::string version_text() { return std::string(kProductName) + " " + std::string(kVersion) + "\n"; }

}  // namespace kelto
