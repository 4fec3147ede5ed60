// libFuzzer target: no `http_request` arguments crash the parser or the check, and a request the
// check lets through goes only to a listed origin, without line breaks in its headers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "http.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto args = nlohmann::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
  if (args.is_discarded()) return 0;
  auto request = kelto::parse_integration_request(args);
  if (!request) return 0;
  const std::vector<std::string> origins = {"https://api.notion.com", "https://slack.com"};
  if (!kelto::check_integration_request(*request, origins)) return 0;
  auto origin = kelto::integration_origin(request->url);
  if (!origin || (*origin != origins[0] && *origin != origins[1])) std::abort();
  for (const auto& [name, value] : request->headers) {
    if (name.find_first_of("\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
      std::abort();
  }
  return 0;
}
