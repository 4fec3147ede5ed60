// libFuzzer target: the navigation rule never crashes and never lets anything but the app's own
// page into the planner's top frame; log lines stay short.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "navigation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  std::string url(reinterpret_cast<const char*>(data + 1), size - 1);
  kelto::NavigationRequest request;
  request.url = url;
  request.frame = static_cast<kelto::Frame>(flags % 3);
  request.new_window = flags & 0x04;
  request.in_popup = flags & 0x08;
  request.user_gesture = flags & 0x10;
  request.link = flags & 0x20;
  kelto::NavigationRules rules{static_cast<bool>(flags & 0x40), kelto::auth_origin_for(url.substr(0, 40))};
  auto decision = kelto::decide_navigation(request, rules);
  if (decision.verdict == kelto::NavigationVerdict::kLoad && request.frame == kelto::Frame::kTop &&
      !request.new_window && !request.in_popup) {
    std::string_view u = url;
    bool app = u.substr(0, 15) == "kelto-app://app" && (u.size() == 15 || u[15] == '/');
    bool dev = rules.dev && u.substr(0, 21) == "http://localhost:1420" && (u.size() == 21 || u[21] == '/');
    if (!app && !dev) std::abort();
  }
  if (kelto::loggable_address(url).size() > 260) std::abort();
  return 0;
}
