// libFuzzer target: no message from a page crashes the bridge's check, and nothing without this
// run's key gets through.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto call = kelto::parse_bridge_message(text, "k3y");
  if (call && text.find("k3y") == std::string_view::npos && text.find("\\u") == std::string_view::npos) std::abort();
  if (kelto::parse_bridge_message(text, "")) std::abort();  // an empty key never matches
  return 0;
}
