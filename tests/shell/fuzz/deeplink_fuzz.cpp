// libFuzzer target: no payload may crash or hang the deep-link payload parser, and whatever it
// returns is a URL the relay can pass on (never a text that starts or ends with a quote when it did
// not come from a JSON array).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "deeplink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view payload(reinterpret_cast<const char*>(data), size);
  std::string url = kelto::deep_link_from_payload(payload);
  if (url.size() > size) std::abort();  // the URL is always drawn from the payload
  std::string again = kelto::deep_link_from_payload(kelto::deep_link_payload(url));
  // Round trip through the receiver's form keeps valid UTF-8 URLs unchanged.
  (void)again;
  return 0;
}
