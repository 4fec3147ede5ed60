// Application identity, window configuration, deployment configuration and the user-data paths.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace kelto {

// Identity, fixed at build time.
inline constexpr std::string_view kAppId = "com.keltoplan.desktop";
inline constexpr std::string_view kProductName = "Kelto";
inline constexpr std::string_view kDescription = "Kelto — Pomodoro Planner";
inline constexpr std::string_view kPackageName = "kelto-desktop";
inline constexpr std::string_view kVersion = KELTO_VERSION;

// The page origin: a URI scheme of the shell's own, answered from the embedded asset table.
// (`kelto` itself is the deep-link scheme.)
inline constexpr std::string_view kAssetScheme = "kelto-app";
inline constexpr std::string_view kAssetOrigin = "kelto-app://app";
inline constexpr std::string_view kDevOrigin = "http://localhost:1420";

struct WindowConfig {
  std::string label = "main";
  std::string title{kProductName};
  int width = 1200;
  int height = 800;
  int min_width = 900;
  int min_height = 600;
};

/// The deployment configuration embedded at build time (config/deploy.schema.json describes it).
struct DeployConfig {
  std::string update_endpoint;
  std::string update_pubkey;
  /// The part the page may read, exposed as `window.__KELTO__.config` (everything but `updater`).
  nlohmann::json page = nlohmann::json::object();
  /// Where the page's `http_request` may go: the origins of `notion.apiBase`, `slack.apiBase` and
  /// `tokenExchange.endpoint` (http.h, integration_origins).
  std::vector<std::string> integration_origins;
};

Result<DeployConfig> parse_deploy_config(std::string_view json_text);

/// Where the web view keeps its data and caches, and the page's `kelt_` keys (the file store).
struct DataPaths {
  std::string data_dir;
  std::string cache_dir;
  std::string store_dir;    // data_dir/store
  std::string backups_dir;  // data_dir/backups
};

using EnvLookup = std::function<std::optional<std::string>(std::string_view)>;

/// KELTO_DATA_DIR overrides; otherwise $XDG_DATA_HOME/kelto (default ~/.local/share/kelto) and
/// $XDG_CACHE_HOME/kelto (default ~/.cache/kelto). Relative XDG values are ignored, as the XDG rules say.
Result<DataPaths> resolve_data_paths(const EnvLookup& env);

/// Command-line options the shell itself reads (cli.h); the rest go to GApplication (URIs to open).
struct Options {
  bool dev = false;
  bool hidden = false;                   // start in the tray, the window not shown
  std::vector<std::string> passthrough;  // argv[0] and what the shell does not consume
};

/// Everything start-up needs, built before any window exists.
struct Context {
  Options options;
  WindowConfig window;
  DeployConfig deploy;
  DataPaths paths;
  std::string start_url;
  std::string test_eval_file;  // KELTO_TEST_EVAL: a script run after the first load (tests only)
};

/// Builds the context: parses the embedded deployment configuration, checks the embedded page and
/// resolves the data folders (without making them: only the primary instance touches them). Any
/// failure means the application cannot start.
Result<Context> build_context(Options options, const EnvLookup& env);

/// Makes the data and cache folders (private to the user) where they are missing.
Result<void> make_data_folders(const DataPaths& paths);

/// Reads the process environment.
std::optional<std::string> process_env(std::string_view name);

namespace generated {
std::string_view deploy_config_json();  // tools/embed-config.js
}

}  // namespace kelto
