// HTTP requests through libcurl: https to anywhere, plain http only to this machine (local test
// servers), redirects only to https, bounded in size and time. Also the page's integration requests
// (`http_request`): only to the integration origins of the deployment configuration.
#pragma once

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.h"

namespace kelto {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::map<std::string, std::string> headers;
  std::string body;
  std::size_t max_bytes = 8 * 1024 * 1024;  // a larger answer is refused
  long timeout_seconds = 60;
  bool follow_redirects = true;  // false: a 3xx answer is returned as it is
  /// When set (>= 0), the answer's body is written to this file as it arrives instead of being
  /// kept in `HttpResponse::body`.
  int body_fd = -1;
};

struct HttpResponse {
  long status = 0;
  std::string body;
  /// The final answer's headers (names in lower case), without Set-Cookie.
  std::vector<std::pair<std::string, std::string>> headers;
};

/// Whether a request may go to `url`: https with a host, or http to 127.0.0.1, ::1 or localhost.
bool is_fetchable_url(std::string_view url);

/// Performs the request (blocking; call it off the main thread). Any status is a response; only
/// transport failures, refused addresses and oversized answers are errors.
Result<HttpResponse> http_send(const HttpRequest& request);

/// GET `url`, expecting status 200.
Result<std::string> http_get(const std::string& url, std::size_t max_bytes, long timeout_seconds);

/// GET `url` into the open file `fd` as it arrives (never held in memory whole), expecting status 200.
Result<void> http_download(const std::string& url, int fd, std::size_t max_bytes, long timeout_seconds);

// ---- Integration requests (`http_request`) --------------------------------------------------------

inline constexpr std::size_t kIntegrationMaxBody = 1024 * 1024;        // request body
inline constexpr std::size_t kIntegrationMaxAnswer = 8 * 1024 * 1024;  // answer body
inline constexpr long kIntegrationTimeoutSeconds = 30;

/// The origin an integration request may go to, made from a configured address (an API base or an
/// endpoint): "https://host" or "https://host:port" (host in lower case, no default port). A test
/// deployment may name "http://127.0.0.1:PORT" (a loopback server, with its port); nothing else over
/// plain http. No origin for anything with user information, a bad host or another scheme.
std::optional<std::string> integration_origin(std::string_view configured);

/// The origins of `notion.apiBase`, `slack.apiBase` and `tokenExchange.endpoint` in a page
/// configuration (empty or unusable values are left out).
std::vector<std::string> integration_origins(const nlohmann::json& page_config);

struct IntegrationRequest {
  std::string method;  // GET or POST
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

/// Whether the page may send this request: GET or POST; an address whose origin is exactly one of
/// `origins`, without user information; only the headers Authorization, Content-Type,
/// Notion-Version and Accept, each once, without CR, LF or NUL; a body of at most 1 MiB (none on
/// GET). The error names the method and host only.
Result<void> check_integration_request(const IntegrationRequest& request,
                                       const std::vector<std::string>& origins);

/// Checks and sends one integration request (blocking; call it off the main thread): no redirects
/// followed, no cookies kept or returned, 30 s, an answer of at most 8 MiB. Errors name the method
/// and host only; nothing of headers or bodies is logged.
Result<HttpResponse> integration_send(const IntegrationRequest& request,
                                      const std::vector<std::string>& origins);

/// The arguments of `http_request` {method, url, headers?, body?}: texts, and an object of texts.
Result<IntegrationRequest> parse_integration_request(const nlohmann::json& args);

/// The page's answer: {status, headers (lower-case names, repeats joined by ", "), body}.
nlohmann::json integration_reply(const HttpResponse& response);

class Bridge;

/// Registers `http_request`: checked against `origins` (integration_origins of the deployment
/// configuration) and sent on a worker thread.
void register_http_commands(Bridge& bridge, std::vector<std::string> origins);

}  // namespace kelto
