// The reload rule for a page whose web process ends: at most three automatic reloads a minute.
#include "recovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelto {
namespace {

// Each row gets a fresh rule and feeds it crash times in ascending order, so an answer depends on
// that row's history alone. A refused crash does not use up an allowance: after reloads at 0, 1
// and 2 and a refusal at 3, the crash at 60 is allowed, since 0 is now a full minute old and just
// 1 and 2 count.
TEST(CrashReloads, AtMostThreeAutomaticReloadsWithinAnyMinute) {
  using std::chrono::seconds;
  struct Case {
    std::string name;
    std::vector<int> crashes_at;  // seconds from the start
    std::vector<bool> reloads;
  };
  const std::vector<Case> cases = {
      {"one crash", {0}, {true}},
      {"three quick crashes", {0, 1, 2}, {true, true, true}},
      {"the fourth within the minute stops", {0, 1, 2, 3}, {true, true, true, false}},
      {"and so does every further one in it", {0, 1, 2, 3, 30, 59}, {true, true, true, false, false, false}},
      {"a minute after the first reload, one more", {0, 1, 2, 3, 60}, {true, true, true, false, true}},
      {"just under the minute still counts", {0, 1, 2, 59}, {true, true, true, false}},
      {"crashes spread out never stop", {0, 25, 50, 75, 100, 125}, {true, true, true, true, true, true}},
      {"four in a minute after a quiet hour", {0, 3600, 3601, 3602, 3603}, {true, true, true, true, false}},
  };
  for (const auto& c : cases) {
    CrashReloads rule;
    // Starting an hour past the clock's zero keeps "a minute before this crash" a positive time.
    const auto start = CrashReloads::Clock::time_point{} + std::chrono::hours(1);
    std::vector<bool> got;
    for (int t : c.crashes_at) got.push_back(rule.reload_after_crash(start + seconds(t)));
    EXPECT_EQ(got, c.reloads) << c.name;
  }
}

}  // namespace
}  // namespace kelto
