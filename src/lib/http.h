// HTTP requests through libcurl: https to anywhere, plain http only to this machine (local test
// servers), redirects only to https, bounded in size and time.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "result.h"

namespace kelto {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::map<std::string, std::string> headers;
  std::string body;
  std::size_t max_bytes = 8 * 1024 * 1024;  // a larger answer is refused
  long timeout_seconds = 60;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

/// Whether a request may go to `url`: https with a host, or http to 127.0.0.1, ::1 or localhost.
bool is_fetchable_url(std::string_view url);

/// Performs the request (blocking; call it off the main thread). Any status is a response; only
/// transport failures, refused addresses and oversized answers are errors.
Result<HttpResponse> http_send(const HttpRequest& request);

/// GET `url`, expecting status 200.
Result<std::string> http_get(const std::string& url, std::size_t max_bytes, long timeout_seconds);

}  // namespace kelto
