/*
 * Decides what a launch does from flags its caller supplies, and holds the data folder through a
 * flock on the folder's own descriptor. The lock lasts as long as that descriptor: one object at a
 * time owns it, and closing it gives the folder up.
 */
#include "instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelto {

namespace {
// `held_elsewhere` recognises this failure by the prefix alone, so `take` must build its message
// from the same constant.
constexpr char kHeldElsewhere[] = "another Kelto is using the data folder ";
}  // namespace

LaunchRole launch_role(bool remote, bool locked, bool has_links, bool hidden) {
  if (remote) {
    if (has_links) return LaunchRole::kHandOver;
    return hidden ? LaunchRole::kLeaveAlone : LaunchRole::kHandOver;
  }
  return locked ? LaunchRole::kPrimary : LaunchRole::kLockedOut;
}

Result<DataFolderLock> DataFolderLock::take(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail("cannot open the data folder " + dir + ": " + std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, because close() may overwrite errno before the test and message below use it.
    int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return fail(kHeldElsewhere + dir);
    return fail("cannot lock the data folder " + dir + ": " + std::strerror(error));
  }
  return DataFolderLock(fd);
}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
  if (this != &other) {
    // Drops the lock held so far; the source then gets -1, so its destructor closes nothing.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool DataFolderLock::held_elsewhere(const std::string& error) { return error.rfind(kHeldElsewhere, 0) == 0; }

}  // namespace kelto
