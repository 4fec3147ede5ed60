// Deployment configuration and data paths.
#include "config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kelto {
namespace {

using nlohmann::json;

// A file that cannot be opened gives an empty string. The parser refuses empty text, so a wrong
// path fails the first assertion of the test that uses this.
std::string read_file(const char* file) {
  std::ifstream in(file);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(DeployConfig, TheExampleParsesAndThePageSeesEverythingButTheUpdater) {
  auto config = parse_deploy_config(read_file(KELTO_EXAMPLE_CONFIG));
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(config->update_endpoint, "");
  EXPECT_EQ(config->update_pubkey, "");
  // The updater section ends up in fields of its own and is taken out of what the page receives,
  // as is the `$schema` entry.
  EXPECT_FALSE(config->page.contains("updater"));
  EXPECT_FALSE(config->page.contains("$schema"));
  for (const char* section : {"firebase", "site", "notion", "slack", "tokenExchange"}) {
    EXPECT_TRUE(config->page.contains(section)) << section;
  }
  // A value left empty in the example still reaches the page as an empty string and is not
  // dropped.
  EXPECT_EQ(config->page["notion"]["redirectUri"], "");
}

TEST(DeployConfig, UpdaterValuesAreReadAndBrokenConfigurationsAreRefused) {
  // The updater section alone is enough, so the page's sections are optional.
  auto good = parse_deploy_config(
      R"({"updater":{"endpoint":"https://x/updates/desktop/latest.json","pubkey":"AB=="}})");
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good->update_endpoint, "https://x/updates/desktop/latest.json");
  EXPECT_EQ(good->update_pubkey, "AB==");
  // Refused in turn: empty text, an array, cut-off JSON, a configuration without an updater
  // section, and an endpoint that is not a string.
  for (const char* bad : {"", "[]", "{", R"({"firebase":{}})", R"({"updater":{"endpoint":5,"pubkey":""}})"}) {
    EXPECT_FALSE(parse_deploy_config(bad).ok()) << bad;
  }
}

TEST(DeployConfig, TheEmbeddedConfigurationParses) {
  EXPECT_TRUE(parse_deploy_config(generated::deploy_config_json()).ok());
}

TEST(DataPaths, KeltoDataDirOverridesTheXdgDataDirectory) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string data;
    std::string cache;
  };
  // An absolute XDG directory gets `/kelto` appended, while a relative or empty one is ignored in
  // favour of HOME. KELTO_DATA_DIR wins over both, is used without a suffix, and takes the cache
  // inside it: /tmp/k gives /tmp/k/cache.
  const std::vector<Case> cases = {
      {{{"HOME", "/home/u"}}, "/home/u/.local/share/kelto", "/home/u/.cache/kelto"},
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CACHE_HOME", "/c"}}, "/d/kelto", "/c/kelto"},
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "relative"}},
       "/home/u/.local/share/kelto",
       "/home/u/.cache/kelto"},
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", ""}}, "/home/u/.local/share/kelto", "/home/u/.cache/kelto"},
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/d"}, {"KELTO_DATA_DIR", "/tmp/k"}},
       "/tmp/k",
       "/tmp/k/cache"},
  };
  for (const auto& c : cases) {
    // The lookup is passed in, so the cases never touch the environment of the test process. It
    // keeps an unset variable (nullopt) apart from one set to an empty string.
    auto paths = resolve_data_paths([&](std::string_view name) -> std::optional<std::string> {
      auto it = c.env.find(std::string(name));
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    });
    ASSERT_TRUE(paths.ok());
    EXPECT_EQ(paths->data_dir, c.data);
    EXPECT_EQ(paths->cache_dir, c.cache);
  }
  // With no variable set there is nothing to build a path from, and the result is an error instead
  // of a guessed folder.
  EXPECT_FALSE(resolve_data_paths([](std::string_view) { return std::nullopt; }).ok());
}

}  // namespace
}  // namespace kelto
