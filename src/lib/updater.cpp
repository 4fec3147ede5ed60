/*
 * Checks a signed update feed and, on request, replaces the program file with the release it
 * names. A check fetches the feed, parses it, and matches the signature's key id and trusted
 * comment before comparing versions. An install repeats that check, downloads into a temporary
 * file beside the program, verifies that file and renames it into place. Failures travel up as
 * Result values to the command's reply. The commands share one const Updater, and an atomic flag
 * admits a single install at a time.
 */
#include "updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge.h"
#include "config.h"
#include "http.h"
#include "minisign.h"

namespace kelto {

namespace {

using nlohmann::json;

// Also the threshold by which default_fetch picks its timeout.
constexpr std::size_t kMaxFeedBytes = 1024 * 1024;
constexpr std::size_t kMaxArtifactBytes = 512 * 1024 * 1024;
constexpr long kFeedTimeoutSeconds = 30;
constexpr long kArtifactTimeoutSeconds = 15 * 60;

// After parse_version, core holds exactly three numbers, and pre is empty for a full release.
// "1.2-beta.3" becomes core 1, 2, 0 and pre "beta", "3".
struct Version {
  std::vector<unsigned long long> core;
  std::vector<std::string> pre;
};

// Empty text is not a number, which is how parse_version comes to reject "1..2".
bool all_digits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The parts are views into the caller's text, which must outlive them. Empty parts are kept, so
// "a..b" gives three parts and empty text gives one empty part.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

// Accepts surrounding blanks, one leading v and fewer than three numbers: " v1.4+linux" reads as
// 1.4.0.
Result<Version> parse_version(std::string_view text) {
  std::string_view s = text;
  auto bad = [&] { return fail("not a version: \"" + std::string(text) + "\""); };
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  if (!s.empty() && (s.front() == 'v' || s.front() == 'V')) s.remove_prefix(1);
  // Build metadata goes before the dash is looked for; otherwise "1.0.0+a-b" would be read as
  // having a pre-release.
  if (auto plus = s.find('+'); plus != std::string_view::npos) s = s.substr(0, plus);
  std::string_view pre;
  // Only the first dash separates, so "1.0.0-rc-1" has the single identifier "rc-1". A dash with
  // nothing after it is an error.
  if (auto dash = s.find('-'); dash != std::string_view::npos) {
    pre = s.substr(dash + 1);
    s = s.substr(0, dash);
    if (pre.empty()) return bad();
  }
  Version v;
  auto core = split(s, '.');
  if (core.size() > 3) return bad();
  for (auto part : core) {
    // Eighteen digits fit in an unsigned long long, so std::stoull below cannot throw for range.
    if (!all_digits(part) || part.size() > 18) return bad();
    v.core.push_back(std::stoull(std::string(part)));
  }
  // Pads "2" to 2.0.0, which lets compare_versions index three numbers without checking.
  v.core.resize(3, 0);
  if (!pre.empty()) {
    for (auto id : split(pre, '.')) {
      if (id.empty() || id.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") !=
                            std::string_view::npos) {
        return bad();
      }
      v.pre.emplace_back(id);
    }
  }
  return v;
}

// Returns -1, 0 or 1 for one dot-separated part of a pre-release.
int compare_identifier(const std::string& a, const std::string& b) {
  bool an = all_digits(a), bn = all_digits(b);
  if (an && bn) {
    // Length decides first, so "9" ranks below "10", where a plain text comparison would put it
    // above. Nothing is converted, so nothing can overflow.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;  // numbers of up to any length
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
  }
  if (an != bn) return an ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A missing key and a value of another type both give empty text, so callers have one case to test
// and get() is not asked for a string it cannot give.
std::string text_field(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The size limit selects the timeout: check() passes exactly kMaxFeedBytes, which is not above the
// threshold, and so gets 30 seconds.
Result<std::string> default_fetch(const std::string& url, std::size_t max_bytes) {
  return http_get(url, max_bytes, max_bytes > kMaxFeedBytes ? kArtifactTimeoutSeconds : kFeedTimeoutSeconds);
}

Result<void> default_download(const std::string& url, int fd, std::size_t max_bytes) {
  return http_download(url, fd, max_bytes, kArtifactTimeoutSeconds);
}

// Owns a descriptor for the length of a scope. A negative fd means there is nothing to close, as
// after a failed open.
struct FdCloser {
  int fd = -1;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads errno at the moment of the call, so it must come before any other call that could change
// it. The messages given to discard() are built before its unlink runs.
std::string errno_text() { return std::strerror(errno); }

// Returns -1 for anything else, since 0 is a valid digit.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The last path segment of an address, without query or fragment, percent-decoded.
std::string url_file_name(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  if (auto slash = url.rfind('/'); slash != std::string_view::npos) url.remove_prefix(slash + 1);
  std::string name;
  for (std::size_t i = 0; i < url.size(); ++i) {
    int hi = 0, lo = 0;
    // An escape needs two more characters, so a trailing "%2" stays as text. "%20" gives 2 * 16 +
    // 0 = 32, a space. Decoding follows the split at slashes, so "%2F" becomes part of the name.
    if (url[i] == '%' && i + 2 < url.size() && (hi = hex_digit(url[i + 1])) >= 0 &&
        (lo = hex_digit(url[i + 2])) >= 0) {
      name.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      name.push_back(url[i]);
    }
  }
  return name;
}

// Held while an install runs; the flag clears when the last holder goes, by whatever path.
class InstallSlot {
 public:
  static std::shared_ptr<InstallSlot> take(const std::shared_ptr<std::atomic<bool>>& busy) {
    // exchange sets the flag and reads its old value in one step, so two requests arriving
    // together cannot both win. The loser gets nullptr and leaves the flag to its holder.
    if (busy->exchange(true)) return nullptr;
    return std::shared_ptr<InstallSlot>(new InstallSlot(busy));
  }
  // A copy would clear the flag when it went away, letting a second install in while the first
  // still runs.
  InstallSlot(const InstallSlot&) = delete;
  InstallSlot& operator=(const InstallSlot&) = delete;
  ~InstallSlot() { busy_->store(false); }

 private:
  // Private because the destructor clears the flag: only take(), having just set it, may create a
  // slot.
  explicit InstallSlot(std::shared_ptr<std::atomic<bool>> busy) : busy_(std::move(busy)) {}
  // Shared ownership keeps the flag alive for as long as an install thread holds the slot.
  std::shared_ptr<std::atomic<bool>> busy_;
};

}  // namespace

// Ties the signed comment to what the feed claims, so a feed that announces a new version number
// over an older signed build is refused. Fields are separated by tabs; unknown ones are ignored,
// and a repeated version or file field must match each time.
Result<void> check_trusted_comment(std::string_view trusted_comment, const UpdateRelease& release) {
  bool named_version = false, named_file = false;
  for (auto field : split(trusted_comment, '\t')) {
    if (field.rfind("version:", 0) == 0) {
      std::string_view named = field.substr(8);
      // Versions are compared by value, so "version:v1.4" matches a release "1.4.0". A version
      // that cannot be parsed counts as a mismatch.
      auto order = compare_versions(named, release.version);
      if (!order || order.value() != 0) {
        return fail("the update's signature is for version " + std::string(named) + ", not " +
                    release.version);
      }
      named_version = true;
    } else if (field.rfind("file:", 0) == 0) {
      std::string_view named = field.substr(5);
      if (named != url_file_name(release.url)) {
        return fail("the update's signature is for the file " + std::string(named) + ", not " +
                    url_file_name(release.url));
      }
      named_file = true;
    }
  }
  // Both fields are required, since a comment that lacks one would leave that claim of the feed
  // unsigned.
  if (!named_version || !named_file) {
    return fail("the update's signature does not name its version and file (trusted comment "
                "\"version:" + release.version + "<tab>file:" + url_file_name(release.url) + "\")");
  }
  return {};
}

// Returns the first reason that applies, or nullopt when the file may be replaced. The path tests
// come first because they hold whoever runs the program, root included.
std::optional<std::string> why_not_replaceable(const InstallTarget& target) {
  const std::string& p = target.path;
  auto under = [&](std::string_view folder) { return p.rfind(folder, 0) == 0; };
  if (p.empty() || p[0] != '/') return "the running program's file is not known";
  // The trailing slashes keep a folder such as /usrdata from matching. /usr/bin/kelto stops here,
  // while /usr/local/bin/kelto goes on to the owner and folder tests.
  if ((under("/usr/") && !under("/usr/local/")) || under("/bin/") || under("/sbin/") || under("/lib/"))
    return "Kelto was installed with a package: updates come with your package manager";
  // A file that does not exist has no owner to compare, so the folder alone decides.
  if (target.exists && !target.owned_by_user)
    return "the program file belongs to another user: updates come with your package manager";
  // Creating the temporary file and renaming it change the folder, so its permissions matter here
  // rather than the file's.
  if (!target.folder_writable)
    return "the program's folder cannot be written: updates come with your package manager";
  return std::nullopt;
}

// Only gathers facts; why_not_replaceable judges them.
InstallTarget inspect_install_target(const std::string& path) {
  InstallTarget target;
  target.path = path;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    target.exists = false;
  } else {
    target.owned_by_user = st.st_uid == ::geteuid();
  }
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // Adding an entry to a folder takes search permission as well as write permission. A bare file
  // name has no parent path and counts as not writable.
  target.folder_writable = !folder.empty() && ::access(folder.c_str(), W_OK | X_OK) == 0;
  return target;
}

// Gives -1, 0 or 1 as a ranks below, equal to or above b, and fails if either is not a version.
Result<int> compare_versions(std::string_view a, std::string_view b) {
  auto va = parse_version(a);
  if (!va) return fail(va.error());
  auto vb = parse_version(b);
  if (!vb) return fail(vb.error());
  for (std::size_t i = 0; i < 3; ++i) {
    if (va->core[i] != vb->core[i]) return va->core[i] < vb->core[i] ? -1 : 1;
  }
  // A pre-release ranks below its release.
  if (va->pre.empty() || vb->pre.empty()) return va->pre.empty() == vb->pre.empty() ? 0 : va->pre.empty() ? 1 : -1;
  // The first differing identifier decides: "1.0.0-beta.2" against "1.0.0-beta.11" ties on "beta",
  // then 2 is below 11.
  for (std::size_t i = 0; i < va->pre.size() && i < vb->pre.size(); ++i) {
    if (int c = compare_identifier(va->pre[i], vb->pre[i])) return c;
  }
  // With all shared identifiers equal, the longer list ranks higher: "rc" is below "rc.1".
  if (va->pre.size() == vb->pre.size()) return 0;
  return va->pre.size() < vb->pre.size() ? -1 : 1;
}

// Fixed when the program is compiled, so a 32-bit x86 build reports linux-i686 even on a 64-bit
// machine.
std::string_view update_platform() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#else
  return "linux-unknown";
#endif
}

// Reads two feed shapes: one entry per platform under "platforms", or a single download at the top
// level.
Result<UpdateRelease> parse_update_feed(std::string_view json_text, std::string_view platform) {
  // The false turns off exceptions; malformed text then yields a discarded value, tested on the
  // next line.
  json feed = json::parse(json_text, nullptr, false);
  if (feed.is_discarded() || !feed.is_object()) return fail("the update feed is not a JSON object");
  UpdateRelease release;
  release.version = text_field(feed, "version");
  if (release.version.empty()) return fail("the update feed names no version");
  if (auto v = parse_version(release.version); !v) return fail("the update feed's " + v.error());
  release.notes = text_field(feed, "notes");
  release.pub_date = text_field(feed, "pub_date");
  // Points into feed, so feed must stay alive and unchanged while entry is in use.
  const json* entry = nullptr;
  if (auto platforms = feed.find("platforms"); platforms != feed.end() && platforms->is_object()) {
    auto it = platforms->find(std::string(platform));
    if (it != platforms->end() && it->is_object()) entry = &*it;
  }
  // The top-level download serves whichever platform asks, but only when no entry for that
  // platform was found.
  if (!entry && feed.contains("url")) entry = &feed;
  if (!entry) return fail("the update feed offers nothing for " + std::string(platform));
  release.url = text_field(*entry, "url");
  release.signature = text_field(*entry, "signature");
  if (release.url.empty()) return fail("the update feed names no download for " + std::string(platform));
  if (!is_fetchable_url(release.url)) return fail("the update feed's download address is not allowed: " + release.url);
  if (release.signature.empty()) return fail("the update feed carries no signature for " + std::string(platform));
  return release;
}

// The target holds either its old content or the complete new one, because the new file is built
// under another name and renamed over it. fill writes to the open descriptor and must leave it
// open; verify gets the path once the descriptor is closed.
Result<void> replace_file_atomically(const std::string& target, const std::function<Result<void>(int fd)>& fill,
                                     const std::function<Result<void>(const std::string& path)>& verify) {
  namespace fs = std::filesystem;
  fs::path path(target);
  if (path.filename().empty()) return fail("the install target is not a file: " + target);
  fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // Used only when the target does not exist yet; an existing file hands its own permission bits
  // on.
  mode_t mode = 0755;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return fail("the install target is not a regular file: " + target);
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return fail("cannot read the install target " + target + ": " + errno_text());
  }

  // Same folder, because rename cannot cross file systems. For /opt/kelto the pattern is
  // /opt/.kelto.update-XXXXXX, and mkstemp writes the real name over the X's in temp.
  std::string temp = (dir / ("." + path.filename().string() + ".update-XXXXXX")).string();
  FdCloser file{::mkstemp(temp.data())};
  if (file.fd < 0) return fail("cannot write beside " + target + ": " + errno_text());
  bool keep = false;
  auto discard = [&](std::string message) -> Result<void> {
    if (!keep) ::unlink(temp.c_str());
    return fail(std::move(message));
  };

  if (auto filled = fill(file.fd); !filled) return discard(filled.error());
  // mkstemp creates the file for its owner only and not executable, so without this the new
  // program could not be started.
  if (::fchmod(file.fd, mode) != 0) return discard("cannot set the update's permissions: " + errno_text());
  // The content must reach the disk before the rename does, or a crash could leave the program's
  // name on an incomplete file.
  if (::fsync(file.fd) != 0) return discard("cannot write the update: " + errno_text());
  ::close(file.fd);
  // Keeps FdCloser from closing the number again, when it may already belong to a file opened by
  // another thread.
  file.fd = -1;

  // What is on the disk is what gets checked.
  if (auto ok = verify(temp); !ok) return discard("the update failed verification and was not installed: " + ok.error());

  if (::rename(temp.c_str(), target.c_str()) != 0) return discard("cannot replace " + target + ": " + errno_text());
  keep = true;
  FdCloser folder{::open(dir.c_str(), O_RDONLY | O_DIRECTORY)};
  // Makes the rename itself last through a power cut. A failure is ignored because the new file is
  // already in place.
  if (folder.fd >= 0) ::fsync(folder.fd);
  return {};
}

Updater::Updater(UpdaterConfig config, Fetch fetch, Download download)
    : config_(std::move(config)), fetch_(std::move(fetch)), download_(std::move(download)) {
  // Calling an empty std::function throws, so each one left out gets its HTTP default.
  if (!fetch_) fetch_ = default_fetch;
  if (!download_) download_ = default_download;
}

Result<void> Updater::configured() const {
  if (config_.endpoint.empty() || config_.pubkey.empty()) return fail("updates are not configured in this build");
  return {};
}

// Changes nothing on disk. An older or equal release is a successful answer with available false,
// while a feed or signature that does not fit is an error.
Result<UpdateCheck> Updater::check() const {
  if (auto ok = configured(); !ok) return fail(ok.error());
  // Parsed before the fetch, so an unusable key fails without any network traffic.
  auto key = parse_minisign_public_key(config_.pubkey);
  if (!key) return fail("the configured update key is unusable: " + key.error());
  if (!is_fetchable_url(config_.endpoint)) return fail("the update feed address is not allowed: " + config_.endpoint);
  auto text = fetch_(config_.endpoint, kMaxFeedBytes);
  if (!text) return fail("cannot read the update feed: " + text.error());
  auto release = parse_update_feed(text.value(), config_.platform);
  if (!release) return fail(release.error());
  auto signature = parse_minisign_signature(release->signature);
  if (!signature) return fail("the update feed's " + signature.error());
  // The key id only says which key the signature claims; the proof comes when install() verifies
  // the downloaded file.
  if (signature->key_id != key->key_id) {
    return fail("the update is not signed with Kelto's update key (key " + minisign_key_id_text(signature->key_id) +
                ")");
  }
  // The comment is checked here and bound to the download by the signature check of install().
  if (auto named = check_trusted_comment(signature->trusted_comment, *release); !named)
    return fail(named.error());
  auto order = compare_versions(release->version, config_.current_version);
  if (!order) return fail(order.error());
  UpdateCheck result;
  // A current 1.4.0 against a feed with 1.4.0-rc.2 compares as -1, so nothing is offered.
  result.available = order.value() > 0;
  result.current_version = config_.current_version;
  result.release = std::move(release).value();
  // A program that cannot be replaced does not fail the check, so the new version can still be
  // announced.
  if (auto why = why_not_replaceable(inspect_install_target(config_.target_path))) result.not_installable = *why;
  return result;
}

// Runs a fresh check instead of relying on an earlier one, so the version installed is the feed's
// at this moment; the caller learns it from the returned release.
Result<UpdateRelease> Updater::install() const {
  auto checked = check();
  if (!checked) return fail(checked.error());
  if (!checked->available) return fail("no update available: Kelto " + config_.current_version + " is up to date");
  if (!checked->not_installable.empty()) return fail(checked->not_installable);
  // Refers into checked, which outlives the two lambdas below; both run before this function
  // returns.
  const UpdateRelease& release = checked->release;
  // Parsed again because check() hands back the release but not its parsed key and signature.
  auto key = parse_minisign_public_key(config_.pubkey);
  auto signature = parse_minisign_signature(release.signature);
  if (!key || !signature) return fail("the update's signature cannot be read");
  // The download goes straight into the file beside the program; the file on disk is what is checked.
  auto fill = [&](int fd) -> Result<void> {
    if (auto done = download_(release.url, fd, kMaxArtifactBytes); !done)
      return fail("cannot download the update: " + done.error());
    return {};
  };
  auto verify = [&](const std::string& path) { return minisign_verify_file(key.value(), signature.value(), path); };
  if (auto ok = replace_file_atomically(config_.target_path, fill, verify); !ok) return fail(ok.error());
  return release;
}

void register_updater_commands(Bridge& bridge, const DeployConfig& deploy) {
  UpdaterConfig config;
  config.endpoint = deploy.update_endpoint;
  config.pubkey = deploy.update_pubkey;
  config.current_version = std::string(kVersion);
  std::error_code ec;
  if (auto target = process_env("KELTO_UPDATE_TARGET"); target && !target->empty()) {
    // Resolves symbolic links, so that the later rename replaces the real file and not a link to
    // it. The file itself need not exist; on an error the value is used as given.
    auto resolved = std::filesystem::weakly_canonical(*target, ec);
    config.target_path = ec ? *target : resolved.string();
  } else {
    // This link names the running executable. If it cannot be read, target_path is not assigned;
    // an empty path is what why_not_replaceable reports as not known.
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) config.target_path = self.string();
  }
  register_updater_commands(bridge, std::make_shared<const Updater>(std::move(config)));
}

void register_updater_commands(Bridge& bridge, std::shared_ptr<const Updater> updater) {
  // Only updater_install takes this flag, so checks can still run during an install.
  auto busy = std::make_shared<std::atomic<bool>>(false);

  bridge.add_command("updater_check", [updater](const Json&, const Reply& reply) {
    Bridge::run_in_thread(
        [updater]() -> Result<Json> {
          auto checked = updater->check();
          if (!checked) return fail(checked.error());
          // The version and notes are sent even when available is false; available and installable
          // are separate answers.
          Json answer{{"available", checked->available},
                      {"currentVersion", checked->current_version},
                      {"version", checked->release.version},
                      {"notes", checked->release.notes},
                      {"date", checked->release.pub_date},
                      {"installable", checked->not_installable.empty()}};
          // A copy that came with a package is updated by the package manager: say so, and where
          // to read about the new version.
          if (!checked->not_installable.empty()) {
            answer["reason"] = checked->not_installable;
            answer["releasePage"] = std::string(kReleasePage);
          }
          return answer;
        },
        reply);
  });
  bridge.add_command("updater_install", [updater, busy](const Json&, const Reply& reply) {
    // Taken before the thread starts, so a second request is refused at once.
    auto slot = InstallSlot::take(busy);
    if (!slot) return reply(fail("an update is already being installed"));
    Bridge::run_in_thread(
        [updater, slot]() mutable -> Result<Json> {
          // Moving the slot out of the closure, which needs mutable, ties it to this call rather
          // than to however long the closure is kept.
          auto held = std::move(slot);  // released when the install returns or throws
          auto installed = updater->install();
          // Freed before the result is returned, so a retry prompted by the reply is not refused
          // as busy.
          held.reset();
          if (!installed) return fail(installed.error());
          // The new version runs from the next start; nothing downloaded is started here.
          return Json{{"installed", true}, {"version", installed->version}, {"restartRequired", true}};
        },
        reply);
  });
}

}  // namespace kelto
