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

bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The part between the prefix and the suffix: "2026-12-16" or "2026-12-16-153000".
std::string_view stamp_of(std::string_view name) {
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
  if (stamp.size() == 10) return is_date(stamp);
  return stamp.size() == 17 && is_date(stamp.substr(0, 10)) && stamp[10] == '-' && all_digits(stamp.substr(11));
}

std::vector<std::string> backups_to_remove(std::vector<std::string> names, std::size_t keep) {
  std::erase_if(names, [](const std::string& n) { return !is_backup_file_name(n); });
  // Newest first. A day's own backup is its first copy, so it sorts below the copies made later
  // that day ("2026-12-16" before "2026-12-16-153000").
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return stamp_of(a) > stamp_of(b);
  });
  if (names.size() <= keep) return {};
  std::vector<std::string> old(names.begin() + static_cast<std::ptrdiff_t>(keep), names.end());
  std::reverse(old.begin(), old.end());
  return old;
}

Result<fs::path> write_backup(const fs::path& dir, std::string_view name, std::string_view document) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail("cannot create " + dir.string() + ": " + ec.message());
  ::chmod(dir.c_str(), 0700);
  if (auto written = write_file_atomic(dir, name, document); !written)
    return fail("cannot write " + (dir / std::string(name)).string() + ": " + written.error());

  std::vector<std::string> names;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  for (const auto& old : backups_to_remove(std::move(names))) fs::remove(dir / old, ec);
  return dir / std::string(name);
}

std::tm local_now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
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
