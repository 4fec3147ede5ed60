// The update service: version order, minisign signatures made by the real `minisign` tool, and the
// whole check → download → verify → replace path against a feed served on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "bridge.h"
#include "http.h"
#include "minisign.h"
#include "updater.h"

namespace kelto {
namespace {

namespace fs = std::filesystem;

// Number parts compare as numbers: 1.0.4 comes before 1.0.10 because 4 < 10, though as text it
// would come after. The same holds inside a pre-release, where beta.2 comes before beta.11. Each
// pair is also compared the other way round, and since the result must equal the negated order,
// the function has to return exactly -1, 0 or 1, not just any value of the right sign.
TEST(UpdateVersions, VersionsCompareBySemanticVersioningRules) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  const Case cases[] = {
      {"1.0.4", "1.0.4", 0},       {"1.0.5", "1.0.4", 1},          {"1.0.4", "1.0.10", -1},
      {"1.1.0", "1.0.99", 1},      {"2.0.0", "1.99.99", 1},        {"v1.0.5", "1.0.5", 0},
      {"1.0", "1.0.0", 0},         {"1", "1.0.0", 0},              {"1.0.5-beta.1", "1.0.5", -1},
      {"1.0.5-beta.1", "1.0.4", 1}, {"1.0.5-alpha", "1.0.5-beta", -1}, {"1.0.5-beta.2", "1.0.5-beta.11", -1},
      {"1.0.5-beta", "1.0.5-beta.1", -1}, {"1.0.5-1", "1.0.5-alpha", -1}, {"1.0.5+build.7", "1.0.5", 0},
      {"10.0.0", "9.0.0", 1},
  };
  for (const auto& c : cases) {
    auto order = compare_versions(c.a, c.b);
    ASSERT_TRUE(order.ok()) << c.a << " vs " << c.b << ": " << order.error();
    EXPECT_EQ(order.value(), c.order) << c.a << " vs " << c.b;
    auto reverse = compare_versions(c.b, c.a);
    EXPECT_EQ(reverse.value(), -c.order) << c.b << " vs " << c.a;
  }
}

// The other operand is a good version, so a refusal can come from the bad text alone. Shortened
// versions such as "1.0" are accepted above, but a fourth number, an empty part or an empty
// pre-release piece is not.
TEST(UpdateVersions, TextsThatAreNotVersionsAreRefused) {
  for (const char* bad : {"", "latest", "1.0.x", "1.0.4.1", "1..4", "1.0.4-", "1.0.4-be ta", "-1.0.0", "1.0.4-a..b"}) {
    EXPECT_FALSE(compare_versions(bad, "1.0.4").ok()) << bad;
  }
}

// Parsing does not judge the signature itself: the first feed passes with one far too short for
// minisign, so that is left to later steps. A feed that lists just another platform is an error
// and does not fall back to that platform's entry.
TEST(UpdateFeed, TheFeedIsReadForThisPlatformAndBrokenFeedsAreRefused) {
  auto feed = parse_update_feed(R"({"version":"1.0.5","notes":"Fixes","pub_date":"2026-12-01T00:00:00Z",
    "platforms":{"linux-x86_64":{"url":"https://example.com/k.AppImage","signature":"c2ln"}}})",
                                "linux-x86_64");
  ASSERT_TRUE(feed.ok()) << feed.error();
  EXPECT_EQ(feed->version, "1.0.5");
  EXPECT_EQ(feed->notes, "Fixes");
  EXPECT_EQ(feed->url, "https://example.com/k.AppImage");

  const char* broken[] = {
      "not json",
      "[]",
      R"({"platforms":{"linux-x86_64":{"url":"https://e/x","signature":"s"}}})",
      R"({"version":"soon","url":"https://e/x","signature":"s"})",
      R"({"version":"1.0.5","platforms":{"darwin-aarch64":{"url":"https://e/x","signature":"s"}}})",
      R"({"version":"1.0.5","url":"http://example.com/x","signature":"s"})",
      R"({"version":"1.0.5","url":"file:///etc/passwd","signature":"s"})",
      R"({"version":"1.0.5","url":"https://e/x"})",
  };
  for (const char* text : broken) EXPECT_FALSE(parse_update_feed(text, "linux-x86_64").ok()) << text;
}

// Plain http is allowed for loopback hosts, which the update tests below depend on, as their
// server speaks http on 127.0.0.1. The host has to be compared whole: "127.0.0.1.evil.com" starts
// with the loopback address but names another machine.
TEST(UpdateHttp, OnlyHttpsOrThisMachineMayBeFetched) {
  EXPECT_TRUE(is_fetchable_url("https://keltoplan.com/updates/desktop/latest.json"));
  EXPECT_TRUE(is_fetchable_url("http://127.0.0.1:8080/latest.json"));
  EXPECT_TRUE(is_fetchable_url("http://localhost/x"));
  for (const char* bad : {"http://keltoplan.com/x", "file:///etc/passwd", "ftp://x/y", "https://", "kelto://x",
                          "https://a b/x", "http://127.0.0.1.evil.com/x"}) {
    EXPECT_FALSE(is_fetchable_url(bad)) << bad;
  }
}

// ---- Keys and signatures from the real minisign tool ---------------------------------------------

std::string read_text(const fs::path& p) {
  // A file that cannot be opened reads as an empty string, so a caller sees a failed comparison,
  // not an exception.
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_text(const fs::path& p, const std::string& text) {
  // The stream closes when the function returns, so the bytes are on file before the minisign
  // process reads them.
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Encodes with padding, three bytes to four characters. For "Ed", the bytes 0x45 and 0x64 give n =
// 0x456400, whose six-bit groups 17, 22 and 16 become "RWQ", and one "=" fills the last place.
std::string base64(const std::string& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
  for (; i + 2 < in.size(); i += 3) {
    // The casts matter: where char is signed, a byte of 0x80 or more would extend its sign into
    // the high bits and n >> 18 would index outside the table.
    unsigned n = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    out += {t[n >> 18], t[n >> 12 & 63], t[n >> 6 & 63], t[n & 63]};
  }
  // One or two bytes may be left over, giving two or one "=". With none left, neither branch runs,
  // so empty input gives an empty string.
  if (i + 1 == in.size()) {
    unsigned n = (unsigned char)in[i] << 16;
    out += {t[n >> 18], t[n >> 12 & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    unsigned n = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
    out += {t[n >> 18], t[n >> 12 & 63], t[n >> 6 & 63], '='};
  }
  return out;
}

// The shell returns a non-zero status when it cannot find the program, so this also covers a tool
// that is not installed.
bool have_minisign() { return std::system("minisign -v >/dev/null 2>&1") == 0; }

// Gives each test its own temporary directory with two real key pairs: "key", which the updater is
// configured with, and "other", which stands for a stranger's key. Signing goes through the
// command line tool, so the parser and verifier are held against real output and not against the
// project's own idea of the format.
class SigningDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // The signature tests never skip: scripts/install-deps.sh installs minisign.
    ASSERT_TRUE(have_minisign()) << "minisign is not installed (scripts/apt-packages.txt lists it)";
    char tmpl[] = "/tmp/kelto-updater-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    make_key("key");
    make_key("other");
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after SetUp failed, so dir_ may still be empty here, and then
    // there is nothing to remove.
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // -W makes a key without a password, so neither this command nor the later signing stops at a
  // prompt. The function returns void because ASSERT_ macros need that. A fatal failure here
  // leaves this function but not its caller.
  void make_key(const std::string& name) {
    std::string cmd = "minisign -G -W -f -p '" + (dir_ / (name + ".pub")).string() + "' -s '" +
                      (dir_ / (name + ".key")).string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  /// Signs `file` with the key `name`; `legacy` makes an "Ed" signature over the file itself.
  std::string sign(const fs::path& file, const std::string& name, bool legacy = false,
                   const std::string& comment = "kelto 1.0.5") {
    // The signature lands beside the signed file, and signing the same file again replaces it.
    fs::path sig = file.string() + ".minisig";
    // Paths and comment go into single quotes for the shell, so they must not contain one
    // themselves. A tab in the comment passes through unchanged.
    std::string cmd = "minisign -S " + std::string(legacy ? "-l " : "") + "-s '" +
                      (dir_ / (name + ".key")).string() + "' -m '" + file.string() + "' -x '" + sig.string() +
                      "' -t '" + comment + "' >/dev/null 2>&1";
    // EXPECT_ is used since ASSERT_ cannot return from a function with a result. After a failure
    // the text returned may be empty or stale.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return read_text(sig);
  }
  // Encodes the whole .pub file, its comment line included, not just the key line.
  std::string pubkey_config(const std::string& name) { return base64(read_text(dir_ / (name + ".pub"))); }

  fs::path dir_;
};

// The span borrows the string's bytes without copying, so the string must outlive every use of it.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Runs both algorithms through both forms of signature text: the .minisig file as it stands, and
// the same text in base64, which is the form publish() puts into the feed.
TEST_F(SigningDir, SignaturesOfBothAlgorithmsAreAcceptedWithTheRightKey) {
  std::string artifact = "#!/bin/sh\necho new kelto\n";
  write_text(dir_ / "a.bin", artifact);
  for (bool legacy : {false, true}) {
    auto key = parse_minisign_public_key(pubkey_config("key"));
    ASSERT_TRUE(key.ok()) << key.error();
    // 152 characters are 38 groups of four, which fits a file of 112 to 114 bytes: a comment line
    // plus a key line. A bare key line would be much shorter.
    EXPECT_EQ(pubkey_config("key").size(), 152u);
    std::string sig_text = sign(dir_ / "a.bin", "key", legacy);
    for (const std::string& form : {sig_text, base64(sig_text)}) {
      auto sig = parse_minisign_signature(form);
      ASSERT_TRUE(sig.ok()) << sig.error();
      EXPECT_EQ(sig->prehashed, !legacy);
      EXPECT_EQ(sig->trusted_comment, "kelto 1.0.5");
      auto ok = minisign_verify(key.value(), sig.value(), bytes_of(artifact));
      EXPECT_TRUE(ok.ok()) << ok.error();
    }
  }
}

// Each step spoils one input and leaves the others valid, so a refusal can be put down to that
// input. The error texts are compared as well, because a test for failure alone would also pass if
// the wrong check had refused.
TEST_F(SigningDir, ATamperedFileAnAlteredCommentOrAnotherKeyIsRefused) {
  std::string artifact(4096, 'k');
  write_text(dir_ / "a.bin", artifact);
  for (bool legacy : {false, true}) {
    std::string sig_text = sign(dir_ / "a.bin", "key", legacy);
    auto key = parse_minisign_public_key(read_text(dir_ / "key.pub"));
    auto other = parse_minisign_public_key(read_text(dir_ / "other.pub"));
    auto sig = parse_minisign_signature(sig_text);
    ASSERT_TRUE(key.ok() && other.ok() && sig.ok());

    std::string tampered = artifact;
    // Flips a single bit, turning one 'k' into 'j', and keeps the length, so a size check could
    // not catch it.
    tampered[100] ^= 1;
    auto bad_file = minisign_verify(key.value(), sig.value(), bytes_of(tampered));
    EXPECT_FALSE(bad_file.ok());
    EXPECT_NE(bad_file.error().find("does not match"), std::string::npos) << bad_file.error();

    auto wrong_key = minisign_verify(other.value(), sig.value(), bytes_of(artifact));
    EXPECT_FALSE(wrong_key.ok());
    EXPECT_NE(wrong_key.error().find("different key"), std::string::npos) << wrong_key.error();

    // The same signature bytes under the other key's id still fail: the key itself decides.
    auto forged = sig.value();
    forged.key_id = other->key_id;
    EXPECT_FALSE(minisign_verify(other.value(), forged, bytes_of(artifact)).ok());

    // minisign signs the trusted comment with a second signature. The file and its own signature
    // still match here, so that second check alone can refuse.
    auto comment = sig.value();
    comment.trusted_comment = "kelto 9.9.9";
    auto bad_comment = minisign_verify(key.value(), comment, bytes_of(artifact));
    EXPECT_FALSE(bad_comment.ok());
    EXPECT_NE(bad_comment.error().find("trusted comment"), std::string::npos);
  }
}

// Every text goes to both parsers. "RWQ=" and "AAAA" are well-formed base64 but decode to two and
// three bytes, so the length has to be checked after decoding.
TEST(Minisign, MalformedKeysAndSignaturesAreRefused) {
  for (const char* text : {"", "untrusted comment: x\n", "RWQ=", "untrusted comment: x\nnot base64!\n", "AAAA"}) {
    EXPECT_FALSE(parse_minisign_public_key(text).ok()) << text;
    EXPECT_FALSE(parse_minisign_signature(text).ok()) << text;
  }
}

// ---- A feed on 127.0.0.1 ---------------------------------------------------------------------

class LocalServer {
 public:
  // A small HTTP server for one test, with a thread that answers from files_ and counts requests
  // in hits_. Port 0 lets the kernel pick a free port, and getsockname reads back which one, so
  // parallel test runs do not collide. The thread starts last, when fd_ and port_ are set. A
  // client may connect before the first accept, since listen already queues connections.
  LocalServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LocalServer() {
    // The order matters. The flag is set first so that the loop ends after a request in progress,
    // and shutdown then wakes a thread blocked in accept, which on Linux returns an error. Without
    // that wake-up, join would wait forever. Joining here also keeps the thread from outliving the
    // maps and the mutex.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  void put(const std::string& path, std::string body) {
    // The lock is needed because the server thread reads the map. A second put for a path replaces
    // its body, which lets one test publish several releases in turn.
    std::lock_guard lock(mutex_);
    files_[path] = std::move(body);
  }
  int hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    // operator[] inserts a zero for a path not yet requested, so the answer is 0 and the method
    // cannot be const.
    return hits_[path];
  }

 private:
  // Handles one connection at a time and closes it after the response, so a client has to open a
  // new one for each request.
  void serve() {
    while (!stop_) {
      int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      std::string request;
      char buf[4096];
      // Headers may arrive in several pieces, so it reads until the blank line that ends them. No
      // body is expected.
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      std::istringstream line(request);
      std::string method, path;
      line >> method >> path;
      std::string response;
      {
        // The lock covers the lookup and the building of the response, which copies the body.
        // Sending happens after it is released, so a slow client does not block put() or hits().
        std::lock_guard lock(mutex_);
        // Counted before the lookup, so requests answered with 404 count too.
        ++hits_[path];
        auto it = files_.find(path);
        if (it == files_.end()) {
          response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        } else {
          response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(it->second.size()) +
                     "\r\nConnection: close\r\n\r\n" + it->second;
        }
      }
      // send may take just part of the data, so the loop goes on from where it stopped.
      // MSG_NOSIGNAL turns a client that hung up into an error return, where SIGPIPE would end the
      // whole test process.
      for (std::size_t sent = 0; sent < response.size();) {
        ssize_t n = ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::close(client);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, std::string> files_;
  std::map<std::string, int> hits_;
};

// Runs the updater from end to end. publish() signs an artifact and puts it and its feed on the
// local server, updater() builds an Updater that believes 1.0.4 is installed at target_, and the
// tests then look at the result, the content of target_, the number of artifact downloads and any
// files left beside the target.
class UpdaterFlow : public SigningDir {
 protected:
  void SetUp() override {
    SigningDir::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so without this check
    // the setup would go on with no usable directory.
    if (HasFatalFailure()) return;
    // The target has a folder to itself, apart from the keys and the artifact, because
    // no_leftovers() takes any other entry there for a leftover.
    target_ = dir_ / "bin" / "kelto";
    fs::create_directories(target_.parent_path());
    write_text(target_, "old kelto");
    fs::permissions(target_, fs::perms(0755));
  }

  /// Serves `artifact` signed by `signer` (and, when given, a different file's signature) as `version`.
  /// The trusted comment names `version` and the served file unless `comment` is given.
  void publish(const std::string& version, const std::string& artifact, const std::string& signer,
               const std::string& signed_bytes = "", const std::string& comment = "") {
    // Signing different bytes from those served gives a genuine signature that does not fit the
    // download.
    write_text(dir_ / "artifact", signed_bytes.empty() ? artifact : signed_bytes);
    // For version 1.0.5 the default comment is "version:1.0.5", a tab and "file:k.bin", where
    // k.bin matches the last part of the artifact's URL.
    std::string sig = sign(dir_ / "artifact", signer, false,
                           comment.empty() ? "version:" + version + "\tfile:k.bin" : comment);
    server_.put("/k.bin", artifact);
    // The entry is filed under update_platform(), not a fixed name, so the feed fits whichever
    // platform the tests run on.
    nlohmann::json feed{{"version", version},
                        {"notes", "Better focus"},
                        {"pub_date", "2026-12-01T00:00:00Z"},
                        {"platforms", {{std::string(update_platform()), {{"url", server_.url("/k.bin")}, {"signature", base64(sig)}}}}}};
    server_.put("/updates/desktop/latest.json", feed.dump());
  }

  Updater updater(const std::string& key = "key") {
    // Each call makes a new Updater, so an install in these tests cannot lean on what an earlier
    // check found.
    return Updater(UpdaterConfig{server_.url("/updates/desktop/latest.json"), pubkey_config(key), "1.0.4",
                                 target_.string()});
  }

  bool no_leftovers() {
    for (const auto& entry : fs::directory_iterator(target_.parent_path())) {
      if (entry.path() != target_) return false;
    }
    return true;
  }

  LocalServer server_;
  fs::path target_;
};

// The signature travels inside the feed, so a check can judge its key and trusted comment without
// fetching the artifact.
TEST_F(UpdaterFlow, ACheckReportsANewerSignedReleaseAndChangesNothing) {
  publish("1.0.5", "new kelto", "key");
  auto check = updater().check();
  ASSERT_TRUE(check.ok()) << check.error();
  EXPECT_TRUE(check->available);
  EXPECT_EQ(check->release.version, "1.0.5");
  EXPECT_EQ(check->current_version, "1.0.4");
  EXPECT_EQ(read_text(target_), "old kelto");
  EXPECT_EQ(server_.hits("/k.bin"), 0);  // checking downloads nothing
}

TEST_F(UpdaterFlow, TheSameOrAnOlderVersionIsNotOfferedAndNotInstalled) {
  // 1.0.4-rc.1 is older than 1.0.4, because a pre-release comes before its release.
  for (const char* version : {"1.0.4", "1.0.3", "1.0.4-rc.1"}) {
    publish(version, "other kelto", "key");
    auto check = updater().check();
    ASSERT_TRUE(check.ok()) << check.error();
    EXPECT_FALSE(check->available) << version;
    // install() has to refuse by itself, since a caller may skip the check. The hit count below
    // shows that it does so before downloading.
    EXPECT_FALSE(updater().install().ok());
    EXPECT_EQ(read_text(target_), "old kelto");
  }
  EXPECT_EQ(server_.hits("/k.bin"), 0);
}

TEST_F(UpdaterFlow, AVerifiedReleaseReplacesTheTargetAtomicallyKeepingItsPermissions) {
  publish("1.0.5", "new kelto", "key");
  auto installed = updater().install();
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(installed->version, "1.0.5");
  EXPECT_EQ(read_text(target_), "new kelto");
  // The mask keeps the permission bits alone. A newly created temporary file would not normally be
  // 0755, so the mode has to be carried over from the old target.
  EXPECT_EQ(fs::status(target_).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_TRUE(no_leftovers());
}

TEST_F(UpdaterFlow, ATamperedArtifactIsRefusedAndTheTargetIsUntouched) {
  // Version, key and trusted comment are all in order, so the refusal has to come from verifying
  // the downloaded bytes.
  publish("1.0.5", "new kelto with a backdoor", "key", /*signed_bytes=*/"new kelto");
  auto installed = updater().install();
  ASSERT_FALSE(installed.ok());
  EXPECT_NE(installed.error().find("failed verification"), std::string::npos) << installed.error();
  EXPECT_EQ(read_text(target_), "old kelto");
  EXPECT_TRUE(no_leftovers());
}

// The signature names its key's id, so a stranger's key shows up in the feed already and nothing
// is downloaded.
TEST_F(UpdaterFlow, AReleaseSignedWithAnotherKeyIsRefusedAtTheCheck) {
  publish("1.0.5", "new kelto", "other");
  auto check = updater().check();
  ASSERT_FALSE(check.ok());
  EXPECT_NE(check.error().find("not signed with Kelto's update key"), std::string::npos) << check.error();
  EXPECT_FALSE(updater().install().ok());
  EXPECT_EQ(read_text(target_), "old kelto");
  EXPECT_EQ(server_.hits("/k.bin"), 0);
}

// Three ways to fail early: a page that is not JSON, a 404 whose status must appear in the error,
// and an empty configuration, which has its own message.
TEST_F(UpdaterFlow, AFeedThatCannotBeReadOrAnUnconfiguredUpdaterChangesNothing) {
  server_.put("/updates/desktop/latest.json", "<html>maintenance</html>");
  EXPECT_FALSE(updater().check().ok());
  auto missing = Updater(UpdaterConfig{server_.url("/nothing.json"), pubkey_config("key"), "1.0.4", target_.string()});
  auto check = missing.check();
  ASSERT_FALSE(check.ok());
  EXPECT_NE(check.error().find("404"), std::string::npos) << check.error();
  auto unconfigured = Updater(UpdaterConfig{"", "", "1.0.4", target_.string()});
  auto none = unconfigured.install();
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "updates are not configured in this build");
  EXPECT_EQ(read_text(target_), "old kelto");
}

// The trusted comment is a list of fields separated by tabs, in any order, and fields such as
// timestamp and hashed are passed over. Both version and file must be present and match the feed.
// A repeated field does not help: a second version that disagrees is refused even after a correct
// first one.
TEST(UpdateSignatures, ATrustedCommentThatNamesAVersionOrFileMustNameTheFeedsOwn) {
  UpdateRelease release;
  release.version = "1.0.5";
  // The expected file name is the URL's last path part without query and fragment and with %20
  // decoded: "Kelto 1.0.5_amd64.AppImage". The comment's own text is not decoded, so a row that
  // writes %20 there is refused.
  release.url = "https://keltoplan.com/updates/Kelto%201.0.5_amd64.AppImage?sha=1#x";
  struct Case {
    std::string comment;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"version:1.0.5\tfile:Kelto 1.0.5_amd64.AppImage", true},
      {"version:v1.0.5\tfile:Kelto 1.0.5_amd64.AppImage", true},
      {"timestamp:1767225600\tversion:1.0.5\tfile:Kelto 1.0.5_amd64.AppImage\thashed", true},
      {"file:Kelto 1.0.5_amd64.AppImage\tversion:1.0.5", true},
      // A signature that does not say which version and which file it signs is refused.
      {"kelto 1.0.5", false},
      {"", false},
      {"timestamp:1767225600", false},
      {"version:1.0.5", false},
      {"timestamp:1767225600\tfile:Kelto 1.0.5_amd64.AppImage\thashed", false},
      // Naming another version or file is refused.
      {"version:1.0.3\tfile:Kelto 1.0.5_amd64.AppImage", false},
      {"version:1.0.5-rc.1\tfile:Kelto 1.0.5_amd64.AppImage", false},
      {"version:\tfile:Kelto 1.0.5_amd64.AppImage", false},
      {"version:latest\tfile:Kelto 1.0.5_amd64.AppImage", false},
      {"version:1.0.5\tfile:Kelto 1.0.3_amd64.AppImage", false},
      {"version:1.0.5\tfile:Kelto%201.0.5_amd64.AppImage", false},
      {"version:1.0.5\tfile:", false},
      {"file:Kelto 1.0.5_amd64.AppImage\tversion:1.0.3", false},
      {"version:1.0.5\tfile:Kelto 1.0.5_amd64.AppImage\tversion:1.0.3", false},
  };
  for (const auto& c : cases) {
    auto checked = check_trusted_comment(c.comment, release);
    EXPECT_EQ(checked.ok(), c.accepted) << c.comment << (checked.ok() ? "" : ": " + checked.error());
  }
}

// Here the signature is genuine and fits the served bytes, so verification of the file alone would
// accept an old build under a new version number. The version inside the signed comment is what
// gives it away.
TEST_F(UpdaterFlow, AnOlderSignedBuildOfferedAsNewerIsRefused) {
  publish("1.0.5", "kelto 1.0.3", "key", "", "version:1.0.3\tfile:k.bin");
  auto check = updater().check();
  ASSERT_FALSE(check.ok());
  EXPECT_EQ(check.error(), "the update's signature is for version 1.0.3, not 1.0.5");
  EXPECT_FALSE(updater().install().ok());
  EXPECT_EQ(read_text(target_), "old kelto");
  EXPECT_EQ(server_.hits("/k.bin"), 0);

  // minisign's own comment names only the file: it says nothing of the version, so it is refused;
  // so is a comment naming another file. Named as this version and this file, it installs.
  publish("1.0.5", "kelto 1.0.3", "key", "", "timestamp:1767225600\tfile:k.bin\thashed");
  EXPECT_FALSE(updater().install().ok());
  EXPECT_EQ(read_text(target_), "old kelto");
  publish("1.0.5", "new kelto", "key", "", "version:1.0.5\tfile:kelto-1.0.3.bin");
  EXPECT_FALSE(updater().install().ok());
  EXPECT_EQ(read_text(target_), "old kelto");
  // Still zero after three refused releases: the comment is judged before any download.
  EXPECT_EQ(server_.hits("/k.bin"), 0);
  publish("1.0.5", "new kelto", "key", "", "timestamp:1767225600\tversion:1.0.5\tfile:k.bin\thashed");
  auto installed = updater().install();
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(read_text(target_), "new kelto");
}

// ---- The commands: one install at a time, however the last one ended -----------------------------

Result<nlohmann::json> call(Bridge& bridge, const std::string& cmd) {
  // Makes the asynchronous command look like a plain call by running the main loop until the reply
  // has come. The optional also covers a reply given during dispatch itself, in which case the
  // loop does not run. A command that gave no reply would block here for good.
  std::optional<Result<nlohmann::json>> answer;
  bridge.dispatch(cmd, nlohmann::json::object(),
                  [&](Result<nlohmann::json> r) { answer.emplace(std::move(r)); });
  while (!answer) g_main_context_iteration(nullptr, TRUE);
  return std::move(*answer);
}

// Each row runs three installs: one held inside the feed reader, one started meanwhile that must
// be turned away, and one after the first has failed. The third must report the row's own error
// and not "already being installed", which shows that the busy state is cleared after an error
// result, a std::exception and a thrown int alike.
TEST(UpdaterCommands, AnInstallThatFailsOrThrowsLetsTheNextOneRun) {
  // A usable key (any 32 bytes), so that each install gets as far as reading the feed.
  std::string key_line = base64(std::string("Ed") + std::string(8, '\1') + std::string(32, '\2'));
  struct Case {
    std::string name;
    std::function<Result<std::string>()> feed;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"the feed cannot be read", [] { return Result<std::string>(fail("offline")); },
       "cannot read the update feed: offline"},
      {"reading it throws", []() -> Result<std::string> { throw std::runtime_error("out of memory"); },
       "out of memory"},
      {"reading it throws something else", []() -> Result<std::string> { throw 42; }, "the command failed"},
  };
  for (const auto& c : cases) {
    // Atomic, as the reader may run on a thread other than the test's.
    std::atomic<int> reads{0};
    std::promise<void> release_first;
    auto first_may_end = release_first.get_future().share();
    // The target path does not matter, because every row fails while reading the feed.
    const UpdaterConfig config{"https://keltoplan.com/updates/desktop/latest.json", key_line, "1.0.4",
                               "/nonexistent/kelto"};
    // The first read waits for the promise, so the first install cannot end before the test lets
    // it. Later reads go straight to the row's outcome.
    auto updater = std::make_shared<const Updater>(config, [&](const std::string&, std::size_t) {
      if (reads++ == 0) first_may_end.wait();  // the first install is still running
      return c.feed();
    });
    Bridge bridge;
    register_updater_commands(bridge, updater);

    std::optional<Result<nlohmann::json>> first;
    bridge.dispatch("updater_install", nlohmann::json::object(),
                    [&](Result<nlohmann::json> r) { first.emplace(std::move(r)); });
    // This runs the main loop while the first install is still held, so the reply has to be the
    // refusal.
    auto meanwhile = call(bridge, "updater_install");
    ASSERT_FALSE(meanwhile.ok());
    EXPECT_EQ(meanwhile.error(), "an update is already being installed") << c.name;
    // Must come before the wait below, or the first install would stay blocked and the loop would
    // not end.
    release_first.set_value();
    while (!first) g_main_context_iteration(nullptr, TRUE);
    ASSERT_FALSE(first->ok());
    EXPECT_EQ(first->error(), c.error) << c.name;

    auto next = call(bridge, "updater_install");
    ASSERT_FALSE(next.ok());
    EXPECT_EQ(next.error(), c.error) << c.name;
    // Two reads for three installs: the one turned away did not reach the feed.
    EXPECT_EQ(reads, 2) << c.name;
  }
}

// The replacement takes a writer and then a check. The three parts make the check refuse, the
// writer fail halfway, and the final step fail because the target is a folder.
TEST_F(UpdaterFlow, AFailedReplacementLeavesNoTemporaryFileBehind) {
  auto write_payload = [](int fd) -> Result<void> {
    return ::write(fd, "payload", 7) == 7 ? Result<void>() : Result<void>(fail("short write"));
  };
  auto refused = replace_file_atomically(target_.string(), write_payload,
                                         [](const std::string&) -> Result<void> { return fail("no"); });
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(read_text(target_), "old kelto");
  EXPECT_TRUE(no_leftovers());
  // Four bytes are already written when the writer fails. The check would accept anything, so the
  // writer's error alone must stop the replacement.
  auto cut = replace_file_atomically(
      target_.string(), [](int fd) -> Result<void> { (void)!::write(fd, "half", 4); return fail("connection lost"); },
      [](const std::string&) -> Result<void> { return {}; });
  EXPECT_FALSE(cut.ok());
  EXPECT_EQ(read_text(target_), "old kelto");
  EXPECT_TRUE(no_leftovers());
  auto into_folder = replace_file_atomically(target_.parent_path().string(), write_payload,
                                             [](const std::string&) -> Result<void> { return {}; });
  EXPECT_FALSE(into_folder.ok());
}

// Wraps the real HTTP functions in recorders, one for reads into memory and one for downloads to a
// descriptor, and then runs a normal install through them.
TEST_F(UpdaterFlow, TheDownloadIsWrittenToTheFileBesideTheProgramAndCheckedThere) {
  publish("1.0.5", "new kelto", "key");
  std::vector<std::string> fed_urls;
  // Stays -1 unless the downloader is called, so the later check for 0 or more proves that it was
  // given a descriptor.
  int download_fd = -1;
  Updater streaming(UpdaterConfig{server_.url("/updates/desktop/latest.json"), pubkey_config("key"), "1.0.4",
                                  target_.string()},
                    [&](const std::string& url, std::size_t max) {
                      fed_urls.push_back(url);
                      return http_get(url, max, 10);
                    },
                    [&](const std::string& url, int fd, std::size_t max) {
                      download_fd = fd;
                      return http_download(url, fd, max, 10);
                    });
  auto installed = streaming.install();
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(read_text(target_), "new kelto");
  EXPECT_GE(download_fd, 0);
  // The feed is read into memory; the program itself never is.
  EXPECT_EQ(fed_urls, std::vector<std::string>{server_.url("/updates/desktop/latest.json")});
  EXPECT_TRUE(no_leftovers());
}

// The path rules out /usr and /bin but not /usr/local, and an empty or relative path is refused
// too. Of the three flags, the first may be false and the target still be replaceable, while a
// false second or third one is enough to refuse.
TEST(UpdateTarget, AProgramThatCameWithAPackageOrCannotBeWrittenIsLeftToThePackageManager) {
  struct Case {
    InstallTarget target;
    bool replaceable;
  };
  const Case cases[] = {
      {{"/home/ana/.local/bin/kelto", true, true, true}, true},
      {{"/usr/local/bin/kelto", true, true, true}, true},
      {{"/opt/kelto/kelto", true, true, true}, true},
      {{"/home/ana/bin/kelto", false, true, true}, true},
      {{"/usr/bin/kelto", true, true, true}, false},
      {{"/usr/lib/kelto/kelto", true, true, true}, false},
      {{"/bin/kelto", true, true, true}, false},
      {{"/usr/local/bin/kelto", true, false, true}, false},
      {{"/usr/local/bin/kelto", true, true, false}, false},
      {{"/home/ana/bin/kelto", false, true, false}, false},
      {{"", false, true, true}, false},
      {{"kelto", true, true, true}, false},
  };
  for (const auto& c : cases) {
    auto why = why_not_replaceable(c.target);
    EXPECT_EQ(!why.has_value(), c.replaceable) << c.target.path << (why ? ": " + *why : "");
  }
  EXPECT_EQ(why_not_replaceable({"/usr/bin/kelto", true, true, true}).value_or(""),
            "Kelto was installed with a package: updates come with your package manager");
}

// A packaged program still gets a successful check with the release marked available, so the user
// can be told about it, plus the reason why it cannot be installed from here.
TEST_F(UpdaterFlow, APackagedProgramIsNotReplacedAndTheCheckSaysWhy) {
  publish("1.0.5", "new kelto", "key");
  const std::string packaged = "/usr/lib/kelto-updater-test-never-made/kelto";
  Updater updater(UpdaterConfig{server_.url("/updates/desktop/latest.json"), pubkey_config("key"), "1.0.4", packaged});
  auto check = updater.check();
  ASSERT_TRUE(check.ok()) << check.error();
  EXPECT_TRUE(check->available);
  EXPECT_EQ(check->not_installable, "Kelto was installed with a package: updates come with your package manager");
  auto installed = updater.install();
  ASSERT_FALSE(installed.ok());
  // Both calls must give the same reason, and install() has to stop before the download.
  EXPECT_EQ(installed.error(), check->not_installable);
  EXPECT_EQ(server_.hits("/k.bin"), 0);
  // The folder does not exist beforehand, so this shows that a refused install does not create it
  // either.
  EXPECT_FALSE(fs::exists(fs::path(packaged).parent_path()));
}

}  // namespace
}  // namespace kelto
