// Backups: the planner file's content, backup names, which backups rotation removes, and a write
// into a folder that already holds more than it keeps.
#include "backups.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kelto {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<const std::string> text(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

TEST(PlannerDocument, HoldsEveryStoredTextAsItIsAndNoToken) {
  StoreTexts values = {
      {"kelt_v2", text(R"({"tasks":[{"id":"a","title":"Write \"report\" </script>"}]})")},
      {"kelt_cfg", text("{\"lightMode\":true}")},
      {"kelt_gcal_token", text("ya29.secret")},
      {"kelt_slack_token", text("xoxp-secret")},
      {"not_ours", text("x")},
  };
  std::string doc_text = planner_document(values, "2026-12-16T01:00:00Z");
  auto doc = nlohmann::json::parse(doc_text);
  EXPECT_EQ(doc["format"], "kelto-planner");
  EXPECT_EQ(doc["version"], 1);
  EXPECT_EQ(doc["created"], "2026-12-16T01:00:00Z");
  EXPECT_EQ(doc["keys"].size(), 2u);
  EXPECT_EQ(doc["keys"]["kelt_v2"], *values["kelt_v2"]);
  EXPECT_EQ(doc_text.find("secret"), std::string::npos);
}

TEST(BackupNames, DatedDailyAndTimedCopies) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 3;
  t.tm_sec = 9;
  EXPECT_EQ(backup_file_name(t, false), "kelto-2026-01-05.json");
  EXPECT_EQ(backup_file_name(t, true), "kelto-2026-01-05-070309.json");

  for (std::string good : {"kelto-2026-01-05.json", "kelto-2026-01-05-070309.json"})
    EXPECT_TRUE(is_backup_file_name(good)) << good;
  for (std::string bad : {"kelto-2026-1-05.json", "kelto-2026-01-05.json.tmp", ".kelto-2026-01-05.json.Ab12Cd",
                          "kelto-2026-01-05-0703.json", "notes.json", "kelto-.json", "kelto-planner-2026-01-05.json"})
    EXPECT_FALSE(is_backup_file_name(bad)) << bad;
}

TEST(BackupRotation, KeepsTheNewestAndNeverTouchesOtherFiles) {
  std::vector<std::string> names;
  for (int d = 1; d <= 16; ++d) names.push_back(backup_file_name(std::tm{.tm_mday = d, .tm_mon = 11, .tm_year = 126}, false));
  names.push_back("kelto-2026-12-16-090000.json");  // a copy made before a restore, the newest
  names.push_back("my-notes.txt");
  std::reverse(names.begin(), names.end());

  // The pre-restore copy is counted apart: fourteen days stay (the 3rd to the 16th).
  EXPECT_EQ(backups_to_remove(names), (std::vector<std::string>{"kelto-2026-12-01.json", "kelto-2026-12-02.json"}));
  EXPECT_TRUE(backups_to_remove({"kelto-2026-12-01.json", "x"}).empty());
}

TEST(BackupRotation, DailyWeeklyMonthlyAndPreRestoreCopiesAreCountedApart) {
  // A year and a half of daily copies (2025-07-01 … 2026-12-16) and ten pre-restore copies.
  std::vector<std::string> names;
  for (std::tm day{.tm_mday = 1, .tm_mon = 6, .tm_year = 125, .tm_isdst = -1};;) {
    std::mktime(&day);
    if (day.tm_year == 126 && day.tm_mon == 11 && day.tm_mday > 16) break;
    names.push_back(backup_file_name(day, false));
    day.tm_mday += 1;
  }
  for (int i = 0; i < 10; ++i) names.push_back("kelto-2026-12-1" + std::to_string(i % 7) + "-0" + std::to_string(i) + "0000.json");
  auto removed = backups_to_remove(names);
  std::vector<std::string> kept;
  for (const auto& n : names)
    if (std::find(removed.begin(), removed.end(), n) == removed.end()) kept.push_back(n);
  std::sort(kept.begin(), kept.end());
  const std::vector<std::string> expected = {
      // The newest of each of the 12 most recent months (January to December 2026).
      "kelto-2026-01-31.json", "kelto-2026-02-28.json", "kelto-2026-03-31.json", "kelto-2026-04-30.json",
      "kelto-2026-05-31.json", "kelto-2026-06-30.json", "kelto-2026-07-31.json", "kelto-2026-08-31.json",
      "kelto-2026-09-30.json", "kelto-2026-10-31.json", "kelto-2026-11-30.json",
      // The newest of each of the 8 most recent weeks: Sundays back to 1 November (the current
      // week's newest is the 16th, a Wednesday).
      "kelto-2026-11-01.json", "kelto-2026-11-08.json", "kelto-2026-11-15.json", "kelto-2026-11-22.json",
      "kelto-2026-11-29.json",
      // The 14 newest days (the 3rd to the 16th; the 6th and 13th are also their weeks' newest).
      "kelto-2026-12-03.json", "kelto-2026-12-04.json", "kelto-2026-12-05.json", "kelto-2026-12-06.json",
      "kelto-2026-12-07.json", "kelto-2026-12-08.json", "kelto-2026-12-09.json", "kelto-2026-12-10.json",
      "kelto-2026-12-11.json", "kelto-2026-12-12.json", "kelto-2026-12-13.json", "kelto-2026-12-14.json",
      "kelto-2026-12-15.json", "kelto-2026-12-16.json",
      // The 5 newest pre-restore copies.
      "kelto-2026-12-12-090000.json", "kelto-2026-12-13-030000.json", "kelto-2026-12-14-040000.json",
      "kelto-2026-12-15-050000.json", "kelto-2026-12-16-060000.json",
  };
  std::vector<std::string> sorted_expected = expected;
  std::sort(sorted_expected.begin(), sorted_expected.end());
  EXPECT_EQ(kept, sorted_expected);
}

TEST(BackupRotation, OnlyTemporaryFilesOfBackupsCountAsLeftovers) {
  for (const char* leftover : {".kelto-2026-12-16.json.a1B2c3", ".kelto-2026-12-16-153000.json.XXXXXX"})
    EXPECT_TRUE(is_leftover_backup_temp(leftover)) << leftover;
  for (const char* other : {"kelto-2026-12-16.json", ".kelto-2026-12-16.json", ".hidden", ".kelto-notes.json.x1",
                            "..", ".", ".kelto-2026-12-16.json.", "notes.kelto-2026-12-16.json.x1"})
    EXPECT_FALSE(is_leftover_backup_temp(other)) << other;
}

TEST(BackupWrite, MakesAPrivateFolderAndRotates) {
  std::string tmpl = (fs::temp_directory_path() / "kelto-backups-XXXXXX").string();
  fs::path root = ::mkdtemp(tmpl.data());
  fs::path dir = root / "backups";
  fs::create_directories(dir);
  // Monday 2 November to Sunday 15 November: with the new copy the 2nd is the fifteenth newest
  // day, and neither its week's nor its month's newest.
  for (int d = 2; d <= 15; ++d) {
    std::tm t{.tm_mday = d, .tm_mon = 10, .tm_year = 126};
    std::ofstream(dir / backup_file_name(t, false)) << "{}";
  }
  std::ofstream(dir / "README") << "mine";

  auto written = write_backup(dir, "kelto-2026-12-16.json", "{\"keys\":{}}");
  ASSERT_TRUE(written) << written.error();
  EXPECT_TRUE(fs::exists(dir / "kelto-2026-12-16.json"));
  EXPECT_FALSE(fs::exists(dir / "kelto-2026-11-02.json"));
  EXPECT_TRUE(fs::exists(dir / "kelto-2026-11-03.json"));
  EXPECT_TRUE(fs::exists(dir / "README"));
  struct stat st{};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(written->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  fs::remove_all(root);
}

}  // namespace
}  // namespace kelto
