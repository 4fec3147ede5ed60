// libFuzzer target: no key or signature text crashes the minisign parsers or the check that uses
// what they return.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "minisign.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto key = kelto::parse_minisign_public_key(text);
  auto signature = kelto::parse_minisign_signature(text);
  if (key && signature) (void)kelto::minisign_verify(*key, *signature, {data, size});
  if (signature) {
    kelto::MinisignPublicKey other;
    (void)kelto::minisign_verify(other, *signature, {data, size});
  }
  return 0;
}
