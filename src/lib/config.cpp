/*
 * Gathers what start-up needs into one Context: the embedded deployment settings, the folder paths
 * and the first URL. build_context sets the order and returns the first failure instead of a
 * half-filled context. The environment is read through a lookup function handed in by the caller;
 * process_env is the one that asks the real process. Resolving the paths creates nothing, as the
 * folders are made by a separate call.
 */
#include "config.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "assets.h"
#include "http.h"

namespace kelto {

namespace {

using nlohmann::json;

// A missing section is an error, but a missing key reads as an empty text; a value of another type
// is refused.
Result<std::string> text_at(const json& root, const char* section, const char* key) {
  auto s = root.find(section);
  if (s == root.end() || !s->is_object()) return fail(std::string("missing section \"") + section + "\"");
  auto v = s->find(key);
  if (v == s->end()) return std::string();
  if (!v->is_string()) return fail(std::string(section) + "." + key + " must be a text");
  return v->get<std::string>();
}

}  // namespace

Result<DeployConfig> parse_deploy_config(std::string_view json_text) {
  // With exceptions turned off, bad JSON comes back as a discarded value, which is tested next.
  json root = json::parse(json_text, nullptr, false);
  if (root.is_discarded() || !root.is_object())
    return fail("the deployment configuration is not a JSON object");
  DeployConfig config;
  auto endpoint = text_at(root, "updater", "endpoint");
  if (!endpoint) return fail(endpoint.error());
  auto pubkey = text_at(root, "updater", "pubkey");
  if (!pubkey) return fail(pubkey.error());
  config.update_endpoint = std::move(endpoint).value();
  config.update_pubkey = std::move(pubkey).value();
  for (auto& [key, value] : root.items()) {
    if (key == "updater" || key == "$schema") continue;
    config.page[key] = value;
  }
  // Derived from the page part, so it has to follow the loop that fills it.
  config.integration_origins = integration_origins(config.page);
  return config;
}

Result<DataPaths> resolve_data_paths(const EnvLookup& env) {
  auto absolute = [&](std::string_view name) -> std::optional<std::string> {
    auto v = env(name);
    if (v && !v->empty() && (*v)[0] == '/') return v;
    return std::nullopt;
  };
  // A relative value is resolved against the current directory here, unlike the XDG ones. /tmp/k
  // gives /tmp/k, /tmp/k/cache, /tmp/k/store and /tmp/k/backups, with no kelto folder added.
  if (auto dir = env("KELTO_DATA_DIR"); dir && !dir->empty()) {
    std::filesystem::path base = std::filesystem::absolute(*dir);
    return DataPaths{base.string(), (base / "cache").string(), (base / "store").string(),
                     (base / "backups").string()};
  }
  auto home = absolute("HOME");
  auto data = absolute("XDG_DATA_HOME");
  auto cache = absolute("XDG_CACHE_HOME");
  if (!data && !home) return fail("neither XDG_DATA_HOME nor HOME is set");
  std::filesystem::path data_base = data ? *data : *home + "/.local/share";
  // With neither a cache setting nor HOME, the cache shares the data base: if only
  // XDG_DATA_HOME=/d is set, both folders are /d/kelto.
  std::filesystem::path cache_base = cache ? *cache : (home ? *home + "/.cache" : data_base.string());
  return DataPaths{(data_base / "kelto").string(), (cache_base / "kelto").string(),
                   (data_base / "kelto" / "store").string(), (data_base / "kelto" / "backups").string()};
}

Result<void> make_data_folders(const DataPaths& paths) {
  for (const auto& dir : {paths.data_dir, paths.cache_dir}) {
    std::error_code ec;
    bool created = std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir, ec)) {
      return fail("cannot create the data folder " + dir + ": " + (ec ? ec.message() : "not a folder"));
    }
    // Only a folder made by this call gets the mode; one that was already there keeps its
    // permissions.
    if (created) ::chmod(dir.c_str(), 0700);  // user data: private to the user
  }
  return {};
}

std::optional<std::string> process_env(std::string_view name) {
  // getenv needs a terminated string, which a string_view does not promise. A variable set to
  // nothing comes back as an empty text, not as absent.
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

Result<Context> build_context(Options options, const EnvLookup& env) {
  Context context;
  context.options = std::move(options);

  auto deploy = parse_deploy_config(generated::deploy_config_json());
  if (!deploy) return fail("deployment configuration: " + deploy.error());
  context.deploy = std::move(deploy).value();

  if (!find_asset(generated::page_assets(), "/index.html"))
    return fail("the embedded page has no index.html");

  auto paths = resolve_data_paths(env);
  if (!paths) return fail(paths.error());
  context.paths = std::move(paths).value();

  context.start_url =
      context.options.dev ? std::string(kDevOrigin) + "/" : std::string(kAssetOrigin) + "/index.html";
  if (auto eval = env("KELTO_TEST_EVAL"); eval && !eval->empty()) context.test_eval_file = *eval;
  return context;
}

}  // namespace kelto
