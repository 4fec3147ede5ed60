// One Kelto per data folder: the session bus name decides which launch is the primary one, and an
// exclusive lock on the data folder backs it (and decides alone where there is no session bus).
// Only the primary opens the store and runs backups; a later launch hands its links over.
#pragma once

#include <string>

#include "result.h"

namespace kelto {

enum class LaunchRole {
  kPrimary,    // owns the data folder: opens the store, runs backups, shows the window
  kHandOver,   // another instance runs: hand it the links (or the request to show its window)
  kLeaveAlone, // another instance runs and this launch asks nothing of it (`--hidden`, no links)
  kLockedOut,  // no bus told us, but another Kelto holds the data folder: say so and end
};

/// `remote`: the session bus says another instance is primary. `locked`: this launch holds the
/// data folder's lock (only asked when not remote).
LaunchRole launch_role(bool remote, bool locked, bool has_links, bool hidden);

/// An exclusive, non-blocking flock on the data folder itself, held until the holder goes. The
/// kernel drops it when the process ends, however it ends.
class DataFolderLock {
 public:
  /// Fails when the folder cannot be opened or another process holds the lock.
  static Result<DataFolderLock> take(const std::string& dir);

  DataFolderLock(DataFolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  DataFolderLock& operator=(DataFolderLock&& other) noexcept;
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;
  ~DataFolderLock();

  /// True when another process holds it (the error of `take` was that, not an unreadable folder).
  static bool held_elsewhere(const std::string& error);

 private:
  explicit DataFolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace kelto
