// Deep links of the `kelto` scheme: the payload a launch hands over, and the relay that brings the
// window `main` forward and passes each link to the page as the `deep-link` event.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace kelto {

class App;

/// The URL a receiver payload carries: the first element of a JSON array of texts (empty when the
/// array is empty or its first element is not a text); any other payload with every leading and
/// trailing double quote removed. Never throws, whatever the input.
std::string deep_link_from_payload(std::string_view payload);

/// The payload for one opened URL, as the receiver delivers it: a JSON array with that URL.
std::string deep_link_payload(std::string_view url);

/// Turns receiver payloads into `deep-link` events. The window operations are supplied by the
/// caller, so the rules can be exercised without a display. Links that arrive before the page's
/// listener is in place (a cold start with a link) wait for it, then go in arrival order.
class DeepLinkRelay {
 public:
  struct Target {
    std::function<bool()> has_window;
    std::function<void()> show_and_focus;
    /// Delivers the URL to the page; returns false when there is no page to deliver to.
    std::function<bool(const std::string& url)> emit;
  };

  explicit DeepLinkRelay(Target target) : target_(std::move(target)) {}

  /// Handles one payload: an empty URL stops here; without the window the link is dropped;
  /// otherwise the window is shown and focused and the link emitted (or queued until the page loads).
  void on_payload(std::string_view payload);

  /// The page started loading (false) or has its listener in place (true, which delivers the
  /// queued links).
  void set_page_ready(bool ready);

  bool page_ready() const { return page_ready_; }
  std::size_t queued() const { return queue_.size(); }

 private:
  Target target_;
  std::deque<std::string> queue_;
  bool page_ready_ = false;
};

/// The setup step of the shell: listens for links handed to the application (`kelto %u`, from a
/// cold start or from a second launch) and relays them to the window `main`. Registers the
/// command `deep_link_ready`, which the page invokes once its `deep-link` listener is registered.
Result<void> install_deep_link_relay(App& app);

}  // namespace kelto
