/*
 * Builds the planner document, names and writes backup files, and decides which old ones go. The
 * file name is the only record of a copy's age and kind: stamp_of extracts the date, with or
 * without a time, and both validation and pruning work from that stamp rather than from file
 * times. write_backup ties it together by writing the new file first and then pruning the folder.
 * No state is kept between calls; the folder's listing is read afresh each time.
 */
#include "backups.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>

#include "filestore.h"

namespace kelto {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "kelto-";
constexpr std::string_view kSuffix = ".json";

// True for an empty text as well, so callers check the length themselves.
bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The part between the prefix and the suffix: "2026-12-16" or "2026-12-16-153000".
std::string_view stamp_of(std::string_view name) {
  // "kelto-.json" has nothing between prefix and suffix and gives an empty stamp, as foreign names
  // do.
  if (name.size() <= kPrefix.size() + kSuffix.size()) return {};
  if (name.substr(0, kPrefix.size()) != kPrefix || name.substr(name.size() - kSuffix.size()) != kSuffix) return {};
  return name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
}

bool is_date(std::string_view s) {
  return s.size() == 10 && s[4] == '-' && s[7] == '-' && all_digits(s.substr(0, 4)) && all_digits(s.substr(5, 2)) &&
         all_digits(s.substr(8, 2));
}

}  // namespace

std::string planner_document(const StoreTexts& values, std::string_view created) {
  // Made an object explicitly, so that a store without usable texts gives {} and not null.
  nlohmann::json keys = nlohmann::json::object();
  for (const auto& [key, text] : values)
    if (text && is_store_key(key)) keys[key] = *text;
  nlohmann::json doc = {{"format", "kelto-planner"}, {"version", 1}, {"created", created}, {"keys", std::move(keys)}};
  // Texts that are not UTF-8 are replaced rather than refused: a copy of almost everything beats none.
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string backup_file_name(const std::tm& local, bool with_time) {
  char buf[96];
  if (with_time)
    std::snprintf(buf, sizeof buf, "kelto-%04d-%02d-%02d-%02d%02d%02d.json", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  else
    std::snprintf(buf, sizeof buf, "kelto-%04d-%02d-%02d.json", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return buf;
}

bool is_backup_file_name(std::string_view name) {
  std::string_view stamp = stamp_of(name);
  // The length tells the kinds apart: 10 characters for a date, 17 for a date, a hyphen and six
  // digits of time.
  if (stamp.size() == 10) return is_date(stamp);
  return stamp.size() == 17 && is_date(stamp.substr(0, 10)) && stamp[10] == '-' && all_digits(stamp.substr(11));
}

namespace {

// Days since 1970-01-01 of a "YYYY-MM-DD" text (a valid date; proleptic Gregorian calendar).
long days_of(std::string_view date) {
  // The name check let only digits through at these positions, so stoi finds a number.
  int y = std::stoi(std::string(date.substr(0, 4)));
  unsigned m = static_cast<unsigned>(std::stoi(std::string(date.substr(5, 2))));
  unsigned d = static_cast<unsigned>(std::stoi(std::string(date.substr(8, 2))));
  return std::chrono::sys_days(std::chrono::year(y) / std::chrono::month(m) / std::chrono::day(d))
      .time_since_epoch()
      .count();
}

// The week (Monday to Sunday) a date falls in; 1970-01-01 was a Thursday.
long week_of(std::string_view date) {
  // Adding 3 makes weeks start on Monday: Thursday 1970-01-01 becomes 3, in week 0, and Monday
  // 1970-01-05 becomes 7, in week 1.
  long days = days_of(date) + 3;
  // Rounds down for earlier dates, where plain division would round towards zero: Sunday
  // 1969-12-28 gives -1 and belongs to week -1, not 0.
  return days >= 0 ? days / 7 : (days - 6) / 7;
}

}  // namespace

std::vector<std::string> backups_to_remove(std::vector<std::string> names) {
  std::erase_if(names, [](const std::string& n) { return !is_backup_file_name(n); });
  // Newest first.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // Stamps have fixed-width fields from year to second, so text order is time order. The split
    // below keeps this order, on which every count relies.
    return stamp_of(a) > stamp_of(b);
  });
  std::vector<std::string> daily, pre_restore;
  for (auto& name : names) (stamp_of(name).size() == 10 ? daily : pre_restore).push_back(std::move(name));

  std::vector<bool> keep(daily.size(), false);
  for (std::size_t i = 0; i < daily.size() && i < kDailyKept; ++i) keep[i] = true;
  // The newest copy of each of the most recent weeks and months.
  auto keep_newest_of_each = [&](auto period_of, std::size_t periods) {
    std::vector<decltype(period_of(std::string_view()))> seen;
    // Going from the newest, the first copy met in a period is its newest. Only periods that have
    // a copy are counted, so a gap uses up none of them. Copies already kept as daily count too:
    // 14 days in a row cover two or three of the eight weeks.
    for (std::size_t i = 0; i < daily.size() && seen.size() < periods; ++i) {
      auto period = period_of(stamp_of(daily[i]));
      if (std::find(seen.begin(), seen.end(), period) != seen.end()) continue;
      seen.push_back(period);
      keep[i] = true;
    }
  };
  keep_newest_of_each([](std::string_view date) { return week_of(date); }, kWeeklyKept);
  keep_newest_of_each([](std::string_view date) { return std::string(date.substr(0, 7)); }, kMonthlyKept);

  std::vector<std::string> old;
  for (std::size_t i = 0; i < daily.size(); ++i)
    if (!keep[i]) old.push_back(daily[i]);
  // With no more than kPreRestoreKept such copies the loop does not run.
  for (std::size_t i = kPreRestoreKept; i < pre_restore.size(); ++i) old.push_back(pre_restore[i]);
  std::sort(old.begin(), old.end(), [](const std::string& a, const std::string& b) { return stamp_of(a) < stamp_of(b); });
  return old;
}

bool is_leftover_backup_temp(std::string_view name) {
  if (name.size() < 2 || name[0] != '.') return false;
  auto dot = name.rfind('.');
  // Refuses a name whose only dot is the leading one, or that ends in a dot and so has no random
  // part.
  if (dot == 0 || dot + 1 >= name.size()) return false;
  // Drops the leading dot and the last extension: ".kelto-2026-12-16.json.x1Y2z3" is checked as
  // "kelto-2026-12-16.json".
  return is_backup_file_name(name.substr(1, dot - 1));
}

void remove_leftover_backup_temps(const fs::path& dir) {
  std::error_code ec;
  // Collected first, so that the folder is not changed while it is being listed. This must run
  // before a worker writes, or it could delete a temporary file still in use.
  std::vector<fs::path> leftovers;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (is_leftover_backup_temp(it->path().filename().string())) leftovers.push_back(it->path());
  for (const auto& path : leftovers) fs::remove(path, ec);
}

Result<fs::path> write_backup(const fs::path& dir, std::string_view name, std::string_view document) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail("cannot create " + dir.string() + ": " + ec.message());
  ::chmod(dir.c_str(), 0700);
  // Comes before the pruning, so a failed write costs no older copy.
  if (auto written = write_file_atomic(dir, name, document); !written)
    return fail("cannot write " + (dir / std::string(name)).string() + ": " + written.error());

  std::vector<std::string> names;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  // Errors are ignored because the new backup is already written; a file that stays is considered
  // again at the next write.
  for (const auto& old : backups_to_remove(std::move(names))) fs::remove(dir / old, ec);
  return dir / std::string(name);
}

std::tm local_now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // Fills the caller's own struct, where localtime would use a buffer shared between threads.
  localtime_r(&now, &local);
  return local;
}

std::string iso_utc_now() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buf;
}

}  // namespace kelto
