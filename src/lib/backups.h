// Copies of the page's planner data: a dated file in the data folder's `backups` once a day and
// before the page replaces its data, the newest 14 kept; and the planner file the user exports.
// One format for both: {"format": "kelto-planner", "version": 1, "created": ISO time,
// "keys": {key: stored text}}, holding the store's keys only (never a token).
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace kelto {

class Bridge;
class FileStore;

/// How many copies are kept, each kind counted apart: the newest daily copies, besides them the
/// newest daily copy of each of the most recent weeks and months, and the copies made before a
/// restore (which never push out a day).
inline constexpr std::size_t kDailyKept = 14;
inline constexpr std::size_t kWeeklyKept = 8;
inline constexpr std::size_t kMonthlyKept = 12;
inline constexpr std::size_t kPreRestoreKept = 5;

using StoreTexts = std::map<std::string, std::shared_ptr<const std::string>, std::less<>>;

/// The planner file of `values` (keys `is_store_key` refuses are left out) made at `created`.
std::string planner_document(const StoreTexts& values, std::string_view created);

/// The daily backup's name for a local time: kelto-2026-12-16.json; with `with_time`, the name of a
/// copy made in the course of the day: kelto-2026-12-16-153000.json.
std::string backup_file_name(const std::tm& local, bool with_time);

/// True for a name `backup_file_name` makes.
bool is_backup_file_name(std::string_view name);

/// Of the backup files among `names`, the ones no count keeps (oldest first): daily copies that are
/// neither among the newest kDailyKept nor the newest of one of the kWeeklyKept most recent weeks
/// (Monday to Sunday) or kMonthlyKept most recent months; pre-restore copies beyond the newest
/// kPreRestoreKept. Other names are never chosen.
std::vector<std::string> backups_to_remove(std::vector<std::string> names);

/// A temporary file a backup write left behind when it was cut short (".kelto-2026-12-16.json.x1Y2z3").
bool is_leftover_backup_temp(std::string_view name);

/// Removes those leftovers from `dir` (at start, before any backup is written).
void remove_leftover_backup_temps(const std::filesystem::path& dir);

/// Writes `document` as `name` into `dir` (made when missing, private to the user), then removes
/// the backups no count keeps (backups_to_remove). Returns the written file's path.
Result<std::filesystem::path> write_backup(const std::filesystem::path& dir, std::string_view name,
                                           std::string_view document);

/// The local time now and its ISO text in UTC, for names and the `created` field.
std::tm local_now();
std::string iso_utc_now();

/// Writes today's backup unless it exists (or the store holds nothing yet); then checks again every
/// ten minutes, so a planner left open past midnight gets the next day's. The writing happens on a
/// worker thread, from the values as they are when it starts.
void start_daily_backups(const std::filesystem::path& dir, const FileStore& store);

/// Registers `backup_now` (a copy made now, before the page replaces its data; answers {path}) and
/// `planner_export` (asks where to save the planner file; answers {path} or {path: null} when the
/// user cancels).
void register_backup_commands(Bridge& bridge, const FileStore& store, std::filesystem::path dir);

}  // namespace kelto
