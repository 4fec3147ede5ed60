// When the page's web process ends: reload the page, unless it has already been reloaded that way
// several times within a short time, in which case the window stops and offers a Reload button.
#pragma once

#include <chrono>
#include <deque>

namespace kelto {

class CrashReloads {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr int kMaxReloads = 3;
  static constexpr Clock::duration kWindow = std::chrono::minutes(1);

  explicit CrashReloads(int max_reloads = kMaxReloads, Clock::duration window = kWindow)
      : max_reloads_(max_reloads), window_(window) {}

  /// Called for each end of the web process at `now` (times never go back). True: reload the
  /// page now (counted). False: `max_reloads` automatic reloads already happened within the last
  /// `window`, so the page stays down until the user asks for it.
  bool reload_after_crash(Clock::time_point now);

 private:
  int max_reloads_;
  Clock::duration window_;
  std::deque<Clock::time_point> reloads_;  // the automatic reloads still within the window
};

}  // namespace kelto
