/*
 * Keeps a sliding window of automatic reload times; refused crashes are not recorded in it.
 */
#include "recovery.h"

namespace kelto {

bool CrashReloads::reload_after_crash(Clock::time_point now) {
  while (!reloads_.empty() && now - reloads_.front() >= window_) reloads_.pop_front();
  if (static_cast<int>(reloads_.size()) >= max_reloads_) return false;
  reloads_.push_back(now);
  return true;
}

}  // namespace kelto
