// The file store: which keys become file names, atomic replacement of a key's file, the order of
// writes per key, and the first filling of a fresh store.
#include "filestore.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kelto {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed with its contents at the end. Declare it before any
// store inside it: locals are destroyed in reverse order, so the store closes before its folder
// disappears.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "kelto-store-XXXXXX").string();
    // `mkdtemp` replaces the six X in place, so it needs the string's writable buffer.
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    // The overload with an error code does not throw on a failed removal, which matters in a
    // destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A file that cannot be opened reads as empty, so callers cannot tell it from an empty file.
std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Directory order is unspecified, so the names are sorted for comparison. Names with a leading dot
// are included, which is how the tests notice temporary files left behind.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

FileStore::Text text(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

TEST(StoreKeys, OnlyApplicationKeysOfASafeCharacterSetBecomeFileNames) {
  struct Case {
    std::string key;
    bool stored;
  };
  // The whole name is limited to 125 characters: the prefix of 5 and at most 120 more, at least
  // one. Dots are refused, which rules out `..` and the names of temporary files. Token names are
  // matched in full, so `kelt_gcal_token` is refused while `kelt_gcal_token_time` is stored.
  const std::vector<Case> cases = {
      {"kelt_v2", true},
      {"kelt_cfg", true},
      {"kelt_v2_unreadable", true},
      {"kelt_rate_last-asked", true},
      {"kelt_X9", true},
      {"kelt_" + std::string(120, 'a'), true},
      {"kelt_" + std::string(121, 'a'), false},
      {"kelt_", false},
      {"kelt", false},
      {"", false},
      {"other_v2", false},
      {"KELT_v2", false},
      {"kelt_../etc/passwd", false},
      {"kelt_a/b", false},
      {"kelt_..", false},
      {"kelt_v2.tmp", false},
      {".kelt_v2", false},
      {"kelt_v2 ", false},
      {std::string("kelt_v2\0x", 9), false},
      {"kelt_caf\xC3\xA9", false},
      // Tokens live in the credential store, never here.
      {"kelt_gcal_token", false},
      {"kelt_notion_token", false},
      {"kelt_slack_token", false},
      {"kelt_gcal_token_time", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_store_key(c.key), c.stored) << c.key;
}

TEST(AtomicWrite, AReaderSeesTheOldOrTheNewContentNeverAMixture) {
  TempDir dir;
  // The two values differ in length as well as in letter, so a file rewritten in place would be
  // seen cut short or mixed.
  const std::string a(3 << 20, 'a');
  const std::string b(1 << 20, 'b');
  ASSERT_TRUE(write_file_atomic(dir.path(), "kelt_v2", a).ok());

  std::atomic<bool> writing{true};
  std::atomic<int> reads{0};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (writing) {
      std::string seen = slurp(dir.path() / "kelt_v2");
      // A moment without any file counts as torn too, because it reads as empty and matches
      // neither value.
      if (seen != a && seen != b) ++torn;
      ++reads;
    }
  });
  for (int i = 0; i < 40; ++i) {
    // A failure is recorded without leaving the test: returning while the reader thread is still
    // joinable would end the process.
    auto written = write_file_atomic(dir.path(), "kelt_v2", i % 2 ? a : b);
    EXPECT_TRUE(written.ok()) << written.error();
  }
  writing = false;
  reader.join();
  // Without a single read, finding no torn content would prove nothing.
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads";
  // The last round is 39, which is odd and writes `a`. The comparison is made outside the macro so
  // that a failure does not print megabytes.
  EXPECT_TRUE(slurp(dir.path() / "kelt_v2") == a) << "the last value written is the file's content";
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"kelt_v2"});
}

TEST(AtomicWrite, AWriteThatFailsLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  ASSERT_TRUE(write_file_atomic(dir.path(), "kelt_v2", "old plan").ok());

  // A full disk, as far as this process is concerned: files may not grow past 64 KiB.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
  // without special rights.
  rlimit small = old_limit;
  small.rlim_cur = 64 << 10;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Going past the limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored, the write returns an error instead. Limit and handler apply to the whole process, so
  // both are restored before any assertion can leave the test.
  auto refused = write_file_atomic(dir.path(), "kelt_v2", std::string(1 << 20, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(refused.ok());
  // The error names the step that failed.
  EXPECT_NE(refused.error().find("write"), std::string::npos) << refused.error();
  const std::string after = slurp(dir.path() / "kelt_v2");
  EXPECT_TRUE(after == "old plan") << "the file now holds " << after.size() << " bytes";
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"kelt_v2"});

  // A missing folder is an error; it is not created on the way.
  EXPECT_FALSE(write_file_atomic(dir.path() / "missing", "kelt_v2", "x").ok());
}

TEST(FileStore, AnAcknowledgedWriteIsOnDiskAndNoOlderValueOfItsKeyLandsLater) {
  TempDir dir;
  auto opened = FileStore::open(dir.path() / "store");
  ASSERT_TRUE(opened.ok()) << opened.error();
  FileStore& store = **opened;

  // Guards the map and the list of problems, which the write callbacks change.
  std::mutex mutex;
  std::map<std::string, int> last_on_disk;  // per key: the newest index seen on disk so far
  std::vector<std::string> problems;
  // Values have the form key:index:dots. The text after the first colon is parsed, and `stoi`
  // stops at the second one.
  auto index_on_disk = [&](const std::string& key) {
    std::string content = slurp(dir.path() / "store" / key);
    return std::stoi(content.substr(content.find(':') + 1));
  };
  constexpr int kWrites = 300;
  for (int i = 0; i < kWrites; ++i) {
    // Every third write goes to the small key and the others to the large one, so short and long
    // writes of different keys are interleaved in one queue.
    std::string key = i % 3 ? "kelt_v2" : "kelt_last_modified";
    // Large enough that the writer is still busy while later ones are queued.
    std::string value = key + ":" + std::to_string(i) + ":" + std::string(i % 3 ? 200000 : 10, '.');
    // The key and the index are captured by value, because the loop has moved on by the time the
    // callback runs.
    auto queued = store.set(key, text(value), [&, key, i](const Result<void>& written) {
      std::lock_guard lock(mutex);
      if (!written) return problems.push_back("write " + std::to_string(i) + ": " + written.error());
      int on_disk = index_on_disk(key);
      // A higher index is fine, since a newer value may already have replaced this one. A lower
      // one means the write was acknowledged before it reached the disk.
      if (on_disk < i)
        problems.push_back(key + " " + std::to_string(i) + " acknowledged, disk holds " +
                           std::to_string(on_disk));
      if (on_disk < last_on_disk[key]) problems.push_back(key + " went back to " + std::to_string(on_disk));
      last_on_disk[key] = on_disk;
    });
    ASSERT_TRUE(queued.ok());
  }
  // The problems are read below without the lock, so the flush must not return before the
  // callbacks have finished.
  store.flush();
  EXPECT_EQ(problems, std::vector<std::string>{});
  // The last index, 299, is not a multiple of 3 and belongs to `kelt_v2`. The last multiple of 3
  // is 297, which is `kWrites - 3`.
  EXPECT_EQ(index_on_disk("kelt_v2"), kWrites - 1);
  EXPECT_EQ(index_on_disk("kelt_last_modified"), kWrites - 3);
  EXPECT_EQ(*store.values().at("kelt_v2"), slurp(dir.path() / "store" / "kelt_v2"));

  // A bad key is refused by the call itself. The second flush shows that nothing was queued for it
  // either.
  EXPECT_FALSE(store.set("kelt_../x", text("x")).ok());
  EXPECT_FALSE(store.set("kelt_notion_token", text("secret")).ok());
  store.flush();
  EXPECT_EQ(names_in(dir.path() / "store"), (std::vector<std::string>{"kelt_last_modified", "kelt_v2"}));
}

TEST(FileStore, AFreshStoreIsFilledOnceAndReadBackWithoutItsLeftovers) {
  TempDir dir;
  const fs::path folder = dir.path() / "store";
  {
    // The block closes this store before the test adds leftovers and opens the folder again.
    auto opened = FileStore::open(folder);
    ASSERT_TRUE(opened.ok());
    FileStore& store = **opened;
    EXPECT_TRUE(store.fresh());
    // One key that may not be stored refuses the whole import, including the valid one next to it.
    EXPECT_FALSE(store.import({{"kelt_v2", "{}"}, {"kelt_slack_token", "secret"}}).ok());
    EXPECT_TRUE(store.fresh()) << "a refused import changes nothing";

    std::vector<bool> results;
    auto record = [&](const Result<void>& r) { results.push_back(r.ok()); };
    ASSERT_TRUE(
        store.import({{"kelt_v2", R"({"tasks":[1]})"}, {"kelt_cfg", "{}"}, {"kelt_onboarded", "1"}}, record)
            .ok());
    // The store stops being fresh as soon as the import is accepted, without waiting for a flush.
    EXPECT_FALSE(store.fresh());
    // The set and the removal touch keys that were only just imported, so they must take effect
    // after the import and not be overwritten by it.
    ASSERT_TRUE(store.set("kelt_v2", text(R"({"tasks":[1,2]})"), record).ok());
    ASSERT_TRUE(store.remove("kelt_onboarded", record).ok());
    // Importing again never replaces what the store holds.
    ASSERT_TRUE(store.import({{"kelt_cfg", "old"}, {"kelt_streak", "{}"}}, record).ok());
    store.flush();
    // One result for each of the four calls: an import reports once for all its keys, not once per
    // key.
    EXPECT_EQ(results, (std::vector<bool>{true, true, true, true}));
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"store"}) << "no staging folder is left";

  // Leftovers of an interrupted write, and files that are not keys.
  std::ofstream(folder / ".kelt_v2.Ab12Cd") << "half a pl";
  std::ofstream(folder / "notes.txt") << "not a key";
  // This folder lies beside the store, where an interrupted first filling would leave its staging
  // folder.
  fs::create_directory(dir.path() / ".store-Xy34Zw");
  auto contents = read_store(folder);
  ASSERT_TRUE(contents.ok()) << contents.error();
  EXPECT_FALSE(contents->fresh);
  // `kelt_cfg` keeps its first value although the second import offered "old", while `kelt_streak`
  // was new and was added. The temporary file and the notes are left out.
  const std::map<std::string, std::string, std::less<>> expected = {
      {"kelt_cfg", "{}"}, {"kelt_streak", "{}"}, {"kelt_v2", R"({"tasks":[1,2]})"}};
  EXPECT_EQ(contents->values, expected);

  auto reopened = FileStore::open(folder);
  ASSERT_TRUE(reopened.ok());
  ASSERT_TRUE((*reopened)->set("kelt_cfg", text("{\"themeId\":\"kelt\"}")).ok());
  (*reopened)->flush();
  // By now the temporary file and the staging folder are gone, but `notes.txt` stays: only
  // leftovers in the store's own naming are cleaned up.
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"kelt_cfg", "kelt_streak", "kelt_v2", "notes.txt"}));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"store"});

  // A key file that cannot be read stops the store from opening: the next write would replace it.
  reopened->reset();
  // A folder under a valid key name cannot be read as a file, even by root, whom missing read
  // permission would not stop.
  fs::create_directory(folder / "kelt_ratings");
  EXPECT_FALSE(FileStore::open(folder).ok());
  EXPECT_FALSE(FileStore::open(folder / "kelt_cfg").ok()) << "a store path that is a file";
}

}  // namespace
}  // namespace kelto
