// The page's `kelt_` keys on disk: one file per key in the store folder, each write atomic
// (temporary file, fsync, rename) on a worker thread, in order per key; and the bridge commands
// `store_set`, `store_remove` and `store_import` that the page writes through.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "result.h"

namespace kelto {

class Bridge;

/// Keys the store keeps: `kelt_` followed by 1 to 120 of A-Z a-z 0-9 _ -, and none of the three
/// integration token keys (those live in the credential store). The key is the file's name, so
/// nothing else (no dot, no slash) may reach the file system.
bool is_store_key(std::string_view key);

/// Replaces `dir/name` with `data` so that a reader sees the old or the new content, never a
/// mixture: a temporary file in `dir` is written, flushed to disk and renamed over the old one,
/// then the folder is flushed. A failure leaves the old file as it was and no temporary file behind.
Result<void> write_file_atomic(const std::filesystem::path& dir, std::string_view name,
                               std::string_view data);

/// What the store folder holds. `fresh`: the folder does not exist yet (first start with the store).
struct StoreContents {
  bool fresh = false;
  std::map<std::string, std::string, std::less<>> values;
};

/// Reads every key file of `dir`. Files that are not key files (temporary files of an interrupted
/// write, anything else) are left out. An unreadable key file is an error: starting without it
/// would let the next write replace it.
Result<StoreContents> read_store(const std::filesystem::path& dir);

class FileStore {
 public:
  /// Called once a write has finished (on the worker thread): success means it is on disk.
  using Done = std::function<void(const Result<void>&)>;
  using Text = std::shared_ptr<const std::string>;

  /// Reads the folder (it need not exist yet) and starts the worker. Temporary files of a write a
  /// crash interrupted are removed before the first write.
  static Result<std::unique_ptr<FileStore>> open(std::filesystem::path dir);

  FileStore(const FileStore&) = delete;
  FileStore& operator=(const FileStore&) = delete;
  /// Finishes every queued write first.
  ~FileStore();

  const std::filesystem::path& dir() const { return dir_; }

  // The current values, as the page sees them: updated when a write is queued, not when it lands.
  // These members belong to the thread that queues writes.
  bool fresh() const { return fresh_; }
  const std::map<std::string, Text, std::less<>>& values() const { return values_; }
  /// Grows with every accepted change (for callers that cache a copy of the values).
  std::uint64_t generation() const { return generation_; }

  /// Queues a write of `key`. Writes of one key land in the order they were queued; a write still
  /// waiting is replaced by a later one of the same key (its `done` then reports the later write).
  /// A key that `is_store_key` refuses is answered at once, and nothing is queued.
  Result<void> set(std::string_view key, Text value, Done done = {});
  Result<void> remove(std::string_view key, Done done = {});
  /// The first filling of a fresh store (keys taken over from the web view's local storage): the
  /// entries appear together, in a folder renamed into place. Keys the store already holds keep
  /// their value. Refused unless every key is a store key.
  Result<void> import(const std::map<std::string, std::string, std::less<>>& entries, Done done = {});

  /// Blocks until every write queued so far has finished.
  void flush();

 private:
  struct Job {
    enum class Kind { kWrite, kRemove, kImport } kind;
    std::string key;
    Text value;
    std::map<std::string, Text, std::less<>> entries;
    std::vector<Done> done;
  };

  explicit FileStore(std::filesystem::path dir, StoreContents contents);
  void enqueue(Job job);
  void work();
  Result<void> perform(const Job& job);
  void tidy();

  std::filesystem::path dir_;
  bool fresh_ = false;
  std::map<std::string, Text, std::less<>> values_;
  std::uint64_t generation_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  bool tidied_ = false;  // worker thread only
  std::thread worker_;
};

/// The page's view of the store for the injected bridge script: {"fresh": bool, "values": {key: text}}.
std::string store_snapshot_json(const FileStore& store);

/// Registers `store_set` {key, value}, `store_remove` {key} and `store_import` {entries}: each
/// answers once the change is on disk, or rejects with the reason it is not.
void register_store_commands(Bridge& bridge, FileStore& store);

}  // namespace kelto
