// What the credential and opener commands accept.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "credentials.h"
#include "opener.h"

namespace kelto {
namespace {

// Runs tables of inputs through the functions that decide which credential keys may be used and
// which addresses may be opened, and compares each answer with the expected one. The key and
// address checks answer yes or no, while url_to_open gives back the address to pass on, possibly
// rewritten, or an error. The last test calls open_url itself, with an address that has to be
// refused. The tests share no state, so their order does not matter.
TEST(Credentials, OnlyTheThreeIntegrationTokenKeysAreAllowed) {
  // The last key needs its explicit length of 17: without it the string would stop at the nul and
  // equal the allowed 15-character key.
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

TEST(Credentials, AWriteWaitsForTheKeyringWhileReadsAndDeletesGiveUpAfterFiveSeconds) {
  // Read with the test's name, 0 stands for no time limit, not for giving up at once.
  EXPECT_EQ(credential_wait_seconds("credential_set"), 0u);
  EXPECT_EQ(credential_wait_seconds("credential_get"), 5u);
  EXPECT_EQ(credential_wait_seconds("credential_delete"), 5u);
}

TEST(Opener, OnlyWebAndMailAddressesMayBeOpened) {
  // The scheme matches in either case but is not enough alone: https also needs a host after two
  // slashes, and a line feed refuses the whole address.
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

TEST(Opener, AMailAddressPassesOnOnlyItsOneRecipientSubjectAndBody) {
  const std::string refused = "(refused)";
  // Unknown fields are dropped and the first of two subjects wins. In "subject=a b&body=1+1=2 &
  // more" the split at & leaves a third field, " more", which goes; the body "1+1=2 " is then
  // encoded as 1%2B1%3D2%20.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"mailto:support@keltoplan.com", "mailto:support@keltoplan.com"},
      {"mailto:support@keltoplan.com?subject=Kelto%20feedback&body=Line%201%0ALine%202",
       "mailto:support@keltoplan.com?subject=Kelto%20feedback&body=Line%201%0ALine%202"},
      {"MAILTO:support@keltoplan.com?Subject=Hi&BODY=x", "mailto:support@keltoplan.com?subject=Hi&body=x"},
      {"mailto:a@b.org?attach=/home/me/.ssh/id_ed25519&subject=Hi", "mailto:a@b.org?subject=Hi"},
      {"mailto:a@b.org?att%61ch=/etc/passwd&attachment=x&body=Hi", "mailto:a@b.org?body=Hi"},
      {"mailto:a@b.org?cc=x@evil.test&bcc=y@evil.test&to=z@evil.test&reply-to=w@evil.test", "mailto:a@b.org"},
      {"mailto:a@b.org?subject=one&subject=two", "mailto:a@b.org?subject=one"},
      {"mailto:a@b.org?subject=a b&body=1+1=2 & more", "mailto:a@b.org?subject=a%20b&body=1%2B1%3D2%20"},
      {"mailto:a@b.org?subject=50%", "mailto:a@b.org?subject=50%25"},
      {"mailto:a@b.org#x?attach=/etc/passwd", "mailto:a@b.org"},
      {"mailto:first.last+tag@sub.b-c.org", "mailto:first.last+tag@sub.b-c.org"},
      {"mailto:j%C3%B6rg@b.org", "mailto:j%C3%B6rg@b.org"},
      {"mailto:?subject=Hi", "mailto:?subject=Hi"},
      {"mailto:a@b.org,x@evil.test", refused},
      {"mailto:a%2Cx@evil.test", refused},
      {"mailto:a@b.org&attach=/etc/passwd", refused},
      {"mailto:a@b.org;x@evil.test", refused},
      {"mailto:Name <a@b.org>", refused},
      {"mailto:a@@b.org", refused},
      {"mailto:@b.org", refused},
      {"mailto:a@", refused},
      {"mailto:ab.org", refused},
      {"mailto:a%40b@c.org", refused},
      {"https://keltoplan.com/a?attach=x#y", "https://keltoplan.com/a?attach=x#y"},
  };
  for (const auto& [url, expected] : cases) {
    auto target = url_to_open(url);
    EXPECT_EQ(target.ok() ? target.value() : refused, expected) << url;
  }
}

TEST(Opener, ARefusedAddressIsNotOpenedAndSaysWhy) {
  auto result = open_url("file:///etc/passwd");
  // Stops the test here on success, since there would be no error to read.
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "not allowed to open: file:///etc/passwd");
}

}  // namespace
}  // namespace kelto
