// Which launch owns the data folder, and the folder's lock.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "instance.h"

namespace kelto {
namespace {

TEST(LaunchRole, TheBusNameDecidesAndTheLockDecidesWithoutIt) {
  struct Case {
    bool remote, locked, links, hidden;
    LaunchRole role;
  };
  const Case cases[] = {
      // Another instance owns the bus name: hand it the links, or ask it to show its window.
      {true, false, true, false, LaunchRole::kHandOver},
      {true, false, false, false, LaunchRole::kHandOver},
      {true, false, true, true, LaunchRole::kHandOver},
      // A second start at login asks nothing of the running one: its window stays as it is.
      {true, false, false, true, LaunchRole::kLeaveAlone},
      // This launch owns the name (or there is no bus): the folder's lock decides.
      {false, true, false, false, LaunchRole::kPrimary},
      {false, true, true, true, LaunchRole::kPrimary},
      {false, false, false, false, LaunchRole::kLockedOut},
      {false, false, true, false, LaunchRole::kLockedOut},
      {false, false, false, true, LaunchRole::kLockedOut},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(launch_role(c.remote, c.locked, c.links, c.hidden), c.role)
        << c.remote << c.locked << c.links << c.hidden;
  }
}

TEST(DataFolderLock, OnlyOneHolderAtATimeAndTheLockEndsWithItsHolder) {
  char tmpl[] = "/tmp/kelto-lock-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  {
    auto first = DataFolderLock::take(dir);
    ASSERT_TRUE(first.ok()) << first.error();
    auto second = DataFolderLock::take(dir);
    ASSERT_FALSE(second.ok());
    EXPECT_TRUE(DataFolderLock::held_elsewhere(second.error())) << second.error();
  }
  auto again = DataFolderLock::take(dir);
  EXPECT_TRUE(again.ok()) << again.error();
  auto missing = DataFolderLock::take(dir + "/missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_FALSE(DataFolderLock::held_elsewhere(missing.error()));
  // Nothing is written into the folder to lock it.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kelto

#include "data_problem.h"

namespace kelto {
namespace {

TEST(DataProblem, TheDialogNamesTheFileTheReasonAndTheBackupsAndPromisesNothingWasOverwritten) {
  auto text = data_problem_text({"cannot read the stored data: cannot read /home/ana/.local/share/kelto/store/kelt_v2: "
                                 "Permission denied",
                                 "/home/ana/.local/share/kelto", "/home/ana/.local/share/kelto/backups"});
  EXPECT_EQ(text.title, "Kelto cannot open your planner");
  EXPECT_NE(text.body.find("Cannot read the stored data: cannot read /home/ana/.local/share/kelto/store/kelt_v2: "
                           "Permission denied."),
            std::string::npos)
      << text.body;
  EXPECT_NE(text.body.find("Nothing has been changed or overwritten"), std::string::npos);
  EXPECT_NE(text.body.find("/home/ana/.local/share/kelto/backups"), std::string::npos);
}

}  // namespace
}  // namespace kelto
