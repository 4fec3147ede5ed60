// The signed-update service: checks the configured feed, downloads the artifact it names, verifies
// its minisign signature against the configured key and only then replaces the target file,
// atomically. Nothing checks on its own, and nothing downloaded is ever run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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

/// Binds a signature to the release the feed describes: when the signature's trusted comment names
/// a version ("version:1.0.5") or a file ("file:Kelto_1.0.5_amd64.AppImage"), fields separated by
/// tabs as minisign writes them, each must be the feed's own (the same version; the last segment of
/// the download address). A comment that names neither says nothing about the release and passes.
Result<void> check_trusted_comment(std::string_view trusted_comment, const UpdateRelease& release);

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
};

/// Writes `bytes` beside `target` (same folder, private temporary name), checks the written file
/// against the signature, keeps the target's permissions and renames it over the target. On any
/// failure the target is untouched and the temporary file removed.
Result<void> replace_file_atomically(const std::string& target, std::span<const std::uint8_t> bytes,
                                     const std::function<Result<void>(std::span<const std::uint8_t>)>& verify);

class Updater {
 public:
  using Fetch = std::function<Result<std::string>(const std::string& url, std::size_t max_bytes)>;

  explicit Updater(UpdaterConfig config, Fetch fetch = {});

  /// Fetches and reads the feed; the release must be signed with the configured key.
  Result<UpdateCheck> check() const;

  /// Checks again, and when a newer version is offered downloads, verifies and installs it.
  /// Returns the installed release.
  Result<UpdateRelease> install() const;

 private:
  Result<void> configured() const;

  UpdaterConfig config_;
  Fetch fetch_;
};

/// Registers `updater_check` and `updater_install`, configured from the deployment configuration.
/// The install target is the running executable unless KELTO_UPDATE_TARGET names another file.
void register_updater_commands(Bridge& bridge, const DeployConfig& deploy);

/// The same commands over a given updater. One install runs at a time; a second is refused until
/// the first has ended, however it ends.
void register_updater_commands(Bridge& bridge, std::shared_ptr<const Updater> updater);

}  // namespace kelto
