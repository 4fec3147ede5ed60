/*
 * Converts between launch payloads and URLs, and relays each URL to the page or holds it. Links
 * and page readiness meet in one queue: a link that cannot be delivered yet waits there, and the
 * page becoming ready drains it.
 */
#include "deeplink.h"

#include <nlohmann/json.hpp>

namespace kelto {

namespace {

// Bounds the links waiting for a page that never finishes loading.
constexpr std::size_t kMaxQueued = 32;

}  // namespace

std::string deep_link_from_payload(std::string_view payload) {
  // With exceptions turned off, malformed JSON comes back as a discarded value and falls through
  // to the quote trimming.
  nlohmann::json parsed = nlohmann::json::parse(payload, nullptr, false);
  if (!parsed.is_discarded() && parsed.is_array()) {
    if (parsed.empty() || !parsed.front().is_string()) return {};
    return parsed.front().get<std::string>();
  }
  auto first = payload.find_first_not_of('"');
  if (first == std::string_view::npos) return {};
  auto last = payload.find_last_not_of('"');
  return std::string(payload.substr(first, last - first + 1));
}

std::string deep_link_payload(std::string_view url) {
  // Bytes that are not UTF-8 are replaced, since dump would otherwise throw on them.
  return nlohmann::json::array({std::string(url)}).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void DeepLinkRelay::on_payload(std::string_view payload) {
  std::string url = deep_link_from_payload(payload);
  if (url.empty()) return;
  if (!target_.has_window || !target_.has_window()) return;
  if (target_.show_and_focus) target_.show_and_focus();
  if (!page_ready_ || !target_.emit || !target_.emit(url)) {
    // At the limit the oldest link gives way to the newest.
    if (queue_.size() >= kMaxQueued) queue_.pop_front();
    queue_.push_back(std::move(url));
  }
}

void DeepLinkRelay::set_page_ready(bool ready) {
  page_ready_ = ready;
  while (page_ready_ && !queue_.empty()) {
    // A link leaves the queue only once it is delivered; a failure keeps it at the front for the
    // next ready signal.
    if (!target_.emit || !target_.emit(queue_.front())) break;
    queue_.pop_front();
  }
}

}  // namespace kelto
