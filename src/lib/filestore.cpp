/*
 * Keeps a key-value store in memory and mirrors it to a folder with one file per key. Changes
 * update the map at once and queue a job; a single worker thread carries the jobs out and then
 * calls their callbacks with the result. The mutex covers the queue and the worker's flags but not
 * the map, generation_ or fresh_, so the calls that read or change those belong on one thread.
 * Files and fresh folders are prepared under temporary names and renamed into place, so an
 * interrupted write does not leave half a value under a key's name.
 */
#include "filestore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>

#include "credentials.h"

namespace kelto {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kKeyPrefix = "kelt_";
// With the prefix, a key has 6 to 125 characters.
constexpr std::size_t kMaxKeyTail = 120;
// Temporary names start with a dot, which no key file does: `.KEY.XXXXXX` beside the key files,
// `.store-XXXXXX` beside the store folder while a fresh store is filled.
constexpr std::string_view kImportPrefix = ".store-";

std::string errno_text(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  // A copy would close the same descriptor twice.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  /// Closes now and reports the result (a late write error can show up here).
  int close() {
    int r = ::close(fd_);
    // Stops the destructor from closing the number again, which another thread may have been given
    // meanwhile.
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

// Makes a rename or removal inside the folder durable; syncing a file does not cover its directory
// entry.
Result<void> sync_dir(const fs::path& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return fail(errno_text("open folder", errno));
  // EINVAL means the file system cannot sync folders, which is accepted as success.
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return fail(errno_text("fsync folder", errno));
  return {};
}

Result<void> write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text("write", errno));
    }
    // write may take only part of the data, so the loop goes on with the rest.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<std::string> read_text(const fs::path& file) {
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return fail(errno_text("open", errno));
  std::string text;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text("read", errno));
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

// The names in a folder. (The range-for form of directory_iterator throws on a failed step.)
Result<std::vector<std::string>> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  // A failed step also ends the loop, so without this check a partial list would pass as complete.
  if (ec) return fail(ec.message());
  return names;
}

Result<void> make_private_dir(const fs::path& dir) {
  // A folder that already exists counts as success. Only the last path component is created, so
  // the parent must exist.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(errno_text("create folder", errno));
  return {};
}

Result<void> remove_durable(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  if (!fs::exists(dir, ec)) return {};
  // A file already gone counts as removed, and the folder is still synced.
  if (::unlink((dir / name).c_str()) != 0 && errno != ENOENT) return fail(errno_text("remove", errno));
  return sync_dir(dir);
}

// Fills a fresh store: every entry goes into a new folder beside it, which is renamed into place
// once complete, so a crash leaves either no store (and the next start imports again) or all of it.
Result<void> import_fresh(const fs::path& dir,
                          const std::map<std::string, FileStore::Text, std::less<>>& entries) {
  // The staging folder shares the store's parent so that the rename stays within one directory.
  const fs::path parent = dir.parent_path();
  std::string tmpl = (parent / (std::string(kImportPrefix) + "XXXXXX")).string();
  if (!::mkdtemp(tmpl.data())) return fail(errno_text("create folder", errno));
  const fs::path staging(tmpl);
  auto abandon = [&](const std::string& error) -> Result<void> {
    std::error_code ec;
    fs::remove_all(staging, ec);
    return fail(error);
  };
  for (const auto& [key, value] : entries) {
    if (auto w = write_file_atomic(staging, key, *value); !w) return abandon(w.error());
  }
  // Fails if a folder with files in it has appeared at `dir` meanwhile; perform() then adds the
  // missing keys to that folder.
  if (::rename(staging.c_str(), dir.c_str()) != 0) return abandon(errno_text("rename folder", errno));
  return sync_dir(parent);
}

}  // namespace

// Decides which names may become files. "kelt_theme" passes, while "kelt_", "kelt_a.b" and
// "kelt_a/b" do not; without dots or slashes a key can serve directly as a file name and cannot
// lead out of the folder.
bool is_store_key(std::string_view key) {
  if (key.size() <= kKeyPrefix.size() || key.size() > kKeyPrefix.size() + kMaxKeyTail) return false;
  if (key.substr(0, kKeyPrefix.size()) != kKeyPrefix) return false;
  for (char c : key.substr(kKeyPrefix.size())) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  // Integration tokens belong in the system credential store, so their keys are refused here and
  // any such file is skipped on reading.
  return !is_credential_key(key);
}

// Readers see either the old file or the complete new one. The name is not checked here, so
// callers pass one that is_store_key accepted.
Result<void> write_file_atomic(const fs::path& dir, std::string_view name, std::string_view data) {
  std::string tmp = (dir / ("." + std::string(name) + ".XXXXXX")).string();
  Fd fd(::mkostemp(tmp.data(), O_CLOEXEC));  // mode 0600: user data stays private
  if (fd.get() < 0) return fail(errno_text("create", errno));
  // The message is built before this runs, so unlink cannot change errno first.
  auto abandon = [&](const std::string& error) -> Result<void> {
    ::unlink(tmp.c_str());
    return fail(error);
  };
  if (auto w = write_all(fd.get(), data); !w) return abandon(w.error());
  // The data must reach the disk before the rename; otherwise a crash could leave the key's name
  // on an empty or partial file.
  if (::fsync(fd.get()) != 0) return abandon(errno_text("fsync", errno));
  if (fd.close() != 0) return abandon(errno_text("close", errno));
  if (::rename(tmp.c_str(), (dir / std::string(name)).c_str()) != 0)
    return abandon(errno_text("rename", errno));
  // If this fails the new file is already in place, and the caller still gets the error.
  return sync_dir(dir);
}

Result<StoreContents> read_store(const fs::path& dir) {
  StoreContents contents;
  std::error_code ec;
  auto status = fs::status(dir, ec);
  // Tested before `ec`, which can be set for a missing path too; a missing folder means a fresh
  // store, not a failure.
  if (status.type() == fs::file_type::not_found) {
    contents.fresh = true;
    return contents;
  }
  if (ec) return fail("cannot read " + dir.string() + ": " + ec.message());
  if (status.type() != fs::file_type::directory) return fail(dir.string() + " is not a folder");
  auto names = names_in(dir);
  if (!names) return fail("cannot read " + dir.string() + ": " + names.error());
  for (auto& name : *names) {
    if (!is_store_key(name)) continue;
    auto text = read_text(dir / name);
    // One unreadable value fails the whole read, so the store does not open with a key silently
    // absent.
    if (!text) return fail("cannot read " + (dir / name).string() + ": " + text.error());
    contents.values.emplace(std::move(name), std::move(text).value());
  }
  return contents;
}

// ---- FileStore ------------------------------------------------------------------------------

Result<std::unique_ptr<FileStore>> FileStore::open(fs::path dir) {
  auto contents = read_store(dir);
  if (!contents) return fail(contents.error());
  return std::unique_ptr<FileStore>(new FileStore(std::move(dir), std::move(contents).value()));
}

void FileStore::tidy() {
  std::error_code ec;
  if (auto names = names_in(dir_)) {
    for (const auto& name : *names) {
      // Matches names such as ".kelt_theme.Ab12Cd", the temporary files of write_file_atomic.
      // Failures to remove them are ignored.
      if (name.size() > 1 && name[0] == '.' && name.compare(1, kKeyPrefix.size(), kKeyPrefix) == 0) {
        fs::remove(dir_ / name, ec);
      }
    }
  }
  if (auto names = names_in(dir_.parent_path())) {
    for (const auto& name : *names) {
      if (name.rfind(kImportPrefix, 0) == 0) fs::remove_all(dir_.parent_path() / name, ec);
    }
  }
}

FileStore::FileStore(fs::path dir, StoreContents contents) : dir_(std::move(dir)), fresh_(contents.fresh) {
  for (auto& [key, value] : contents.values) {
    values_.emplace(key, std::make_shared<const std::string>(std::move(value)));
  }
  // Started last, once the members the worker uses are initialised.
  worker_ = std::thread([this] { work(); });
}

FileStore::~FileStore() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that the worker cannot miss it between testing its condition and
    // going to sleep. Jobs still queued are carried out before join returns.
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

Result<void> FileStore::set(std::string_view key, Text value, Done done) {
  if (!is_store_key(key)) return fail("not a store key: " + std::string(key));
  // Null is stored as empty text, because perform() and the snapshot dereference the pointer.
  if (!value) value = std::make_shared<const std::string>();
  values_.insert_or_assign(std::string(key), value);
  ++generation_;
  fresh_ = false;
  // The job shares the text with the map, so a later set() that replaces the map's entry leaves
  // this job's value intact.
  Job job{Job::Kind::kWrite, std::string(key), std::move(value), {}, {}};
  if (done) job.done.push_back(std::move(done));
  enqueue(std::move(job));
  return {};
}

Result<void> FileStore::remove(std::string_view key, Done done) {
  if (!is_store_key(key)) return fail("not a store key: " + std::string(key));
  // The removal is queued even when the key is not in memory, so a file that exists only on disk
  // goes too.
  if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
  ++generation_;
  fresh_ = false;
  Job job{Job::Kind::kRemove, std::string(key), nullptr, {}, {}};
  if (done) job.done.push_back(std::move(done));
  enqueue(std::move(job));
  return {};
}

Result<void> FileStore::import(const std::map<std::string, std::string, std::less<>>& entries, Done done) {
  // Every key is checked before anything changes, so a refused import leaves the store as it was.
  for (const auto& [key, value] : entries) {
    if (!is_store_key(key)) return fail("not a store key: " + key);
  }
  Job job{Job::Kind::kImport, {}, nullptr, {}, {}};
  for (const auto& [key, value] : entries) {
    // Values already in memory win over imported ones.
    if (values_.count(key)) continue;
    auto text = std::make_shared<const std::string>(value);
    values_.emplace(key, text);
    job.entries.emplace(key, std::move(text));
  }
  ++generation_;
  fresh_ = false;
  if (done) job.done.push_back(std::move(done));
  // Queued even with no entries left: the callback still runs, and a missing store folder is still
  // created.
  enqueue(std::move(job));
  return {};
}

void FileStore::enqueue(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (job.kind != Job::Kind::kImport) {
      // A write of this key still waiting gives way to this one, in its place in the queue.
      for (auto& waiting : queue_) {
        if (waiting.kind == Job::Kind::kImport || waiting.key != job.key) continue;
        // With a=1 and b=1 waiting, set(a, 2) turns the queue into a=2, b=1. A removal replaces a
        // waiting write in the same way, and the reverse.
        waiting.kind = job.kind;
        waiting.value = std::move(job.value);
        // Callbacks of the replaced job are kept, so both callers get the result of the one
        // operation that runs.
        for (auto& d : job.done) waiting.done.push_back(std::move(d));
        return;
      }
    }
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void FileStore::flush() {
  std::unique_lock lock(mutex_);
  // An empty queue is not enough, since the job being carried out has already left it.
  idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void FileStore::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and everything is written
    Job job = std::move(queue_.front());
    queue_.pop_front();
    // Set under the same lock that empties the queue, so flush() cannot find the queue empty while
    // this job has yet to run.
    busy_ = true;
    // Disk work runs unlocked, so set() and remove() do not wait for an fsync.
    lock.unlock();
    Result<void> result = fail("the write failed");
    try {
      result = perform(job);
    } catch (const std::exception& e) {  // nothing may leave the worker thread
      result = fail(std::string("the write failed: ") + e.what());
    }
    // Runs on the worker thread with busy_ still set: flush() returns only after these callbacks,
    // and a callback that called flush() would wait forever.
    for (const auto& done : job.done) {
      if (done) done(result);
    }
    lock.lock();
    busy_ = false;
    if (queue_.empty()) idle_.notify_all();
  }
}

Result<void> FileStore::perform(const Job& job) {
  // Leftovers of writes a crash interrupted, cleared before this process's first write (not at
  // open: a second launch that only hands a link over must not touch a running instance's files).
  if (!tidied_) {
    tidy();
    tidied_ = true;
  }
  std::error_code ec;
  // Looked up for each job, so a folder deleted while running is created again by the next write.
  const bool exists = fs::is_directory(dir_, ec);
  switch (job.kind) {
    case Job::Kind::kImport: {
      if (!exists) {
        auto made = import_fresh(dir_, job.entries);
        if (made) return {};
        if (!fs::is_directory(dir_, ec)) return fail("cannot store the imported keys: " + made.error());
      }
      // The folder exists already (or appeared meanwhile): add the keys it does not hold.
      for (const auto& [key, value] : job.entries) {
        // A file already on disk is kept, matching the rule import() applies in memory.
        if (fs::exists(dir_ / key, ec)) continue;
        if (auto w = write_file_atomic(dir_, key, *value); !w)
          return fail("cannot store " + key + ": " + w.error());
      }
      return {};
    }
    case Job::Kind::kWrite: {
      if (!exists) {
        if (auto made = make_private_dir(dir_); !made)
          return fail("cannot store " + job.key + ": " + made.error());
      }
      if (auto w = write_file_atomic(dir_, job.key, *job.value); !w) {
        return fail("cannot store " + job.key + ": " + w.error());
      }
      return {};
    }
    case Job::Kind::kRemove:
      if (auto r = remove_durable(dir_, job.key); !r)
        return fail("cannot remove " + job.key + ": " + r.error());
      return {};
  }
  return {};
}

std::string store_snapshot_json(const FileStore& store) {
  nlohmann::json values = nlohmann::json::object();
  // Reads the map without the mutex, so call it on the thread that changes the store.
  for (const auto& [key, value] : store.values()) values[key] = *value;
  // Files may hold bytes that are not UTF-8; they are replaced in the output instead of making
  // dump throw.
  return nlohmann::json{{"fresh", store.fresh()}, {"values", std::move(values)}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kelto
