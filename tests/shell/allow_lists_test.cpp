// What the credential and opener commands accept.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "credentials.h"
#include "opener.h"

namespace kelto {
namespace {

TEST(Credentials, OnlyTheThreeIntegrationTokenKeysAreAllowed) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"kelt_gcal_token", true},
      {"kelt_notion_token", true},
      {"kelt_slack_token", true},
      {"kelt_gcal_token_time", false},
      {"kelt_v2", false},
      {"kelt_cfg", false},
      {"", false},
      {"KELT_GCAL_TOKEN", false},
      {"kelt_gcal_token ", false},
      {std::string("kelt_gcal_token\0x", 17), false},
  };
  for (const auto& [key, allowed] : cases) EXPECT_EQ(is_credential_key(key), allowed) << key;
}

TEST(Opener, OnlyWebAndMailAddressesMayBeOpened) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://keltoplan.com/auth/desktop.html", true},
      {"http://example.com", true},
      {"HTTPS://EXAMPLE.COM/", true},
      {"mailto:support@keltoplan.com?subject=Hi", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"kelto://auth?customToken=x", false},
      {"kelto-app://app/index.html", false},
      {"smb://server/share", false},
      {"/usr/bin/xterm", false},
      {"https:/relative", false},
      {"https:///etc/passwd", false},
      {"https://example.com/\nSecond line", false},
      {"", false},
      {":nothing", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(is_openable_url(url), allowed) << url;
}

TEST(Opener, ARefusedAddressIsNotOpenedAndSaysWhy) {
  auto result = open_url("file:///etc/passwd");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "not allowed to open: file:///etc/passwd");
}

}  // namespace
}  // namespace kelto
