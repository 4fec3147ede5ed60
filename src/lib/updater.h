// The signed-update service: checks the configured feed, downloads the artifact it names, verifies
// its minisign signature against the configured key and only then replaces the target file,
// atomically. Nothing checks on its own, and nothing downloaded is ever run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "result.h"

namespace kelto {

class Bridge;
struct DeployConfig;

/// Compares two versions (MAJOR.MINOR.PATCH with optional "v", pre-release and build parts, by the
/// Semantic Versioning rules): negative, zero or positive as `a` is lower than, equal to or higher than `b`.
Result<int> compare_versions(std::string_view a, std::string_view b);

/// One release as the feed describes it for this platform.
struct UpdateRelease {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;        // the artifact
  std::string signature;  // its minisign signature (the file or Base64 of it)
};

/// Reads the feed: {"version", "notes", "pub_date", "platforms": {PLATFORM: {"url", "signature"}}}
/// (a top-level "url" and "signature" serve every platform). The artifact address must be one the
/// HTTP client may fetch.
Result<UpdateRelease> parse_update_feed(std::string_view json_text, std::string_view platform);

/// The feed's key for this build, e.g. "linux-x86_64".
std::string_view update_platform();

/// Binds a signature to the release the feed describes: the signature's trusted comment must name
/// the version ("version:1.0.5") and the file ("file:Kelto_1.0.5_amd64.AppImage"), fields separated
/// by tabs as minisign writes them, and both must be the feed's own (the same version; the last
/// segment of the download address). A signature that does not say what it signs could be served
/// with any version number (an older build offered as a newer one), so it is refused.
Result<void> check_trusted_comment(std::string_view trusted_comment, const UpdateRelease& release);

/// Why an install could not replace the program at `path`, from what the file system says of it
/// (nullopt: it can). A program under /usr (but not /usr/local), /bin, /sbin or /lib came with a
/// package; one owned by another user, or in a folder this user cannot write, cannot be replaced
/// by this user either.
struct InstallTarget {
  std::string path;
  bool exists = true;
  bool owned_by_user = true;    // the file belongs to the user running the program
  bool folder_writable = true;  // the user may create and rename files in its folder
};
std::optional<std::string> why_not_replaceable(const InstallTarget& target);

/// What the file system says of `path` (for why_not_replaceable).
InstallTarget inspect_install_target(const std::string& path);

struct UpdaterConfig {
  std::string endpoint;         // the feed
  std::string pubkey;           // the update-signing public key
  std::string current_version;  // the running version
  std::string target_path;      // the file an install replaces
  std::string platform{update_platform()};
};

struct UpdateCheck {
  bool available = false;
  std::string current_version;
  UpdateRelease release;
  /// Empty when an install can replace the running program; otherwise why not (it came with a
  /// package: updates come with the package manager).
  std::string not_installable;
};

/// Fills a private temporary file beside `target` (same folder) through `fill` (given its open
/// descriptor), flushes it, checks the written file with `verify` (given its path), keeps the
/// target's permissions and renames it over the target. On any failure the target is untouched and
/// the temporary file removed.
Result<void> replace_file_atomically(const std::string& target, const std::function<Result<void>(int fd)>& fill,
                                     const std::function<Result<void>(const std::string& path)>& verify);

class Updater {
 public:
  using Fetch = std::function<Result<std::string>(const std::string& url, std::size_t max_bytes)>;
  /// Writes what `url` answers into the open file `fd` as it arrives.
  using Download = std::function<Result<void>(const std::string& url, int fd, std::size_t max_bytes)>;

  explicit Updater(UpdaterConfig config, Fetch fetch = {}, Download download = {});

  /// Fetches and reads the feed; the release must be signed with the configured key.
  Result<UpdateCheck> check() const;

  /// Checks again, and when a newer version is offered downloads, verifies and installs it.
  /// Returns the installed release.
  Result<UpdateRelease> install() const;

 private:
  Result<void> configured() const;

  UpdaterConfig config_;
  Fetch fetch_;
  Download download_;
};

/// Where a user whose copy came with a package reads about new versions (KELTO_HOMEPAGE at build time).
inline constexpr std::string_view kReleasePage = KELTO_RELEASE_PAGE;

/// Registers `updater_check` and `updater_install`, configured from the deployment configuration.
/// The install target is the running executable unless KELTO_UPDATE_TARGET names another file.
void register_updater_commands(Bridge& bridge, const DeployConfig& deploy);

/// The same commands over a given updater. One install runs at a time; a second is refused until
/// the first has ended, however it ends.
void register_updater_commands(Bridge& bridge, std::shared_ptr<const Updater> updater);

}  // namespace kelto
