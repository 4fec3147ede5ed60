/*
 * Checks addresses, runs blocking transfers through libcurl and turns each outcome into an answer
 * or an error text. Two paths meet in `perform`, which does not judge the address itself:
 * `http_get` and `http_download` reach it through `get_ok` and `http_send`, which tests the URL
 * first, while `integration_send` first runs the stricter `check_integration_request`. During a
 * transfer libcurl hands header lines and body chunks to `on_header` and `on_data`, which fill the
 * `Transfer` through pointers. Configured and requested addresses both pass through
 * `integration_origin`, so plain text equality decides whether they match.
 */
#include "http.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <mutex>

namespace kelto {

namespace {

// One deleter serves four libcurl types; the pointer's type picks the release function. Strings
// handed out by libcurl must go back through curl_free, not delete.
struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
  void operator()(char* p) const { curl_free(p); }
};

// Several worker threads may get here at once: call_once lets one do the set-up while the others
// wait for it to finish.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Where an answer's body goes: kept in memory, or written to a file as it arrives.
struct Sink {
  // Used while `fd` is negative. It points into the `Transfer` that `perform` returns, so the sink
  // must not be used after that.
  std::string* body;
  std::size_t max_bytes;
  int fd = -1;
  // Counted for memory and file alike, so the size limit holds for both.
  std::size_t received = 0;
  bool too_large = false;
  int write_error = 0;  // errno of a failed write to `fd`
};

// libcurl takes a return value other than the chunk's size as a failure and ends the transfer with
// a general write error. The real reason stays in the sink.
std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::size_t n = size * count;
  // Tested before anything is stored, so the limit is never passed: with a limit of 10 and 8 bytes
  // received, a chunk of 2 is kept, while a chunk of 3 ends the transfer with 8 stored.
  if (sink->received + n > sink->max_bytes) {
    sink->too_large = true;
    return 0;  // aborts the transfer
  }
  sink->received += n;
  if (sink->fd < 0) {
    sink->body->append(data, n);
    return n;
  }
  // A write may take part of the chunk: if 60 of 100 bytes go out, the next round starts at byte
  // 60 with 40 left. An interrupted call is repeated for the same range.
  for (std::size_t done = 0; done < n;) {
    ssize_t w = ::write(sink->fd, data + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A result of zero sets no errno, so it is recorded as a full disk; a stored 0 would read as
      // no error.
      sink->write_error = w < 0 ? errno : ENOSPC;
      return 0;
    }
    done += static_cast<std::size_t>(w);
  }
  return n;
}

// The headers of the last answer (a redirect or an interim 100 answer starts a new set). Cookies
// are never kept: no cookie engine runs, and Set-Cookie is not passed on.
struct HeaderSink {
  std::vector<std::pair<std::string, std::string>>* headers;
};

std::string lower(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values, which a plain char can hold, hence the unsigned
  // char.
  for (auto& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// The result is a view into the caller's buffer, so `on_header` copies it before libcurl reuses
// that memory.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// Called once per complete header line, with its line end and without a closing NUL. Skipped lines
// still return `n`, because another count would abort the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<HeaderSink*>(user);
  std::size_t n = size * count;
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    sink->headers->clear();
    return n;
  }
  auto colon = line.find(':');
  // Drops the blank line that ends the headers and lines without a name. The first colon splits,
  // so "date: 10:30" gives "date" and "10:30".
  if (colon == std::string_view::npos || colon == 0) return n;
  std::string name = lower(trim(line.substr(0, colon)));
  if (name == "set-cookie" || name == "set-cookie2") return n;
  sink->headers->emplace_back(std::move(name), std::string(trim(line.substr(colon + 1))));
  return n;
}

// What one transfer gave: the answer, or libcurl's code and error text.
struct Transfer {
  HttpResponse response;
  CURLcode code = CURLE_OK;
  bool too_large = false;
  int write_error = 0;
  std::string error;
};

// Callers look at `too_large` (and `write_error` when a file is written) before `code`, since a
// stopped `on_data` shows up there as a mere write error.
Transfer perform(const HttpRequest& request, const char* protocols) {
  global_init();
  Transfer t;
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) {
    t.code = CURLE_FAILED_INIT;
    t.error = "the HTTP client could not start";
    return t;
  }
  Sink sink{&t.response.body, request.max_bytes, request.body_fd};
  HeaderSink header_sink{&t.response.headers};
  std::unique_ptr<curl_slist, CurlFree> headers;
  for (const auto& [name, value] : request.headers) {
    std::string line = name + ": " + value;
    // Appending to a list that has entries returns the same head. The holder therefore lets go
    // before it takes `next`; a reset alone would free the list it had just stored. On failure the
    // old list is still held and gets freed.
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (!next) {
      t.code = CURLE_OUT_OF_MEMORY;
      t.error = "the HTTP client ran out of memory";
      return t;
    }
    (void)headers.release();
    headers.reset(next);
  }
  char error[CURL_ERROR_SIZE] = "";
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  // `protocols` governs the first address; even from a plain http server on this machine, a
  // redirect can lead only to https.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // Connecting gets at most 15 seconds of the total: a timeout of 30 gives 15, a timeout of 10
  // gives 10.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, std::min(15L, request.timeout_seconds));
  curl_easy_setopt(c, CURLOPT_TIMEOUT, request.timeout_seconds);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Kelto-Desktop/" KELTO_VERSION);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &header_sink);
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  if (request.method == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else {
    // This changes the method's name only; the POST fields below are what make libcurl send a
    // body, so an empty POST still goes out as a request with a body of length 0.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT" ||
        request.method == "PATCH") {
      // libcurl keeps this pointer without copying, so `request` must stay alive and unchanged
      // until the transfer ends. The explicit size lets a body contain NUL bytes.
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
  }
  t.code = curl_easy_perform(c);
  t.too_large = sink.too_large;
  t.write_error = sink.write_error;
  t.error = error;
  // Stays 0 when no answer arrived, so `code` has to be checked before the status is relied on.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.response.status);
  return t;
}

}  // namespace

bool is_fetchable_url(std::string_view url) {
  for (unsigned char c : url) {
    // Refuses spaces, control characters and NUL; the latter would cut the text short at c_str()
    // and leave libcurl judging another address than the one given.
    if (c <= 0x20 || c == 0x7f) return false;
  }
  std::unique_ptr<CURLU, CurlFree> handle(curl_url());
  if (!handle) return false;
  std::string text(url);
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;
  char* raw_scheme = nullptr;
  char* raw_host = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_SCHEME, &raw_scheme, 0) != CURLUE_OK) return false;
  // Held at once, so that the early return below frees it too.
  std::unique_ptr<char, CurlFree> scheme(raw_scheme);
  if (curl_url_get(handle.get(), CURLUPART_HOST, &raw_host, 0) != CURLUE_OK) return false;
  std::unique_ptr<char, CurlFree> host(raw_host);
  std::string_view s(scheme.get()), h(host.get());
  if (h.empty()) return false;
  if (s == "https") return true;
  // libcurl gives an IPv6 host with its brackets, hence "[::1]".
  return s == "http" && (h == "127.0.0.1" || h == "[::1]" || h == "localhost");
}

Result<HttpResponse> http_send(const HttpRequest& request) {
  if (!is_fetchable_url(request.url)) return fail("refused address: " + request.url);
  // Plain http can be allowed here because the check above has limited it to this machine.
  Transfer t = perform(request, "https,http");
  if (t.too_large) return fail("the answer from " + request.url + " is too large");
  if (t.write_error)
    return fail("cannot write the answer from " + request.url + ": " + std::strerror(t.write_error));
  if (t.code != CURLE_OK) {
    // The error buffer has the more exact text; when it stayed empty, the general text for the
    // code stands in.
    return fail("cannot reach " + request.url + ": " +
                (t.error.empty() ? curl_easy_strerror(t.code) : t.error));
  }
  return std::move(t.response);
}

namespace {

// GET `url` (its body kept, or written to `fd` when >= 0), expecting status 200.
Result<HttpResponse> get_ok(const std::string& url, std::size_t max_bytes, long timeout_seconds, int fd) {
  HttpRequest request;
  request.url = url;
  request.max_bytes = max_bytes;
  request.timeout_seconds = timeout_seconds;
  request.body_fd = fd;
  auto response = http_send(request);
  if (!response) return fail(response.error());
  // Judged after the transfer, so with a file as the target the body of a 404 answer has already
  // been written to it.
  if (response->status != 200) return fail(url + " answered with status " + std::to_string(response->status));
  return response;
}

}  // namespace

Result<std::string> http_get(const std::string& url, std::size_t max_bytes, long timeout_seconds) {
  auto response = get_ok(url, max_bytes, timeout_seconds, -1);
  if (!response) return fail(response.error());
  return std::move(response->body);
}

// `fd` stays open and belongs to the caller. After an error it may hold part of an answer.
Result<void> http_download(const std::string& url, int fd, std::size_t max_bytes, long timeout_seconds) {
  auto response = get_ok(url, max_bytes, timeout_seconds, fd);
  if (!response) return fail(response.error());
  return {};
}

// ---- Integration requests --------------------------------------------------------------------

namespace {

// The headers a page request may carry, spelt as they are sent.
constexpr std::array<std::string_view, 4> kIntegrationHeaders = {"Authorization", "Content-Type",
                                                                 "Notion-Version", "Accept"};

struct UrlParts {
  std::string scheme;
  std::string host;  // lower case
  std::string port;  // empty for the scheme's default port
};

// Gives an empty text both for a part the address lacks and for one libcurl cannot read; callers
// cannot tell them apart.
std::string url_part(CURLU* handle, CURLUPart part, unsigned flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(handle, part, &raw, flags) != CURLUE_OK) return {};
  std::unique_ptr<char, CurlFree> held(raw);
  return raw ? std::string(raw) : std::string();
}

// Scheme, host and port of an absolute address; none for one with user information, a character
// outside printable ASCII, a backslash, or a part libcurl cannot read.
std::optional<UrlParts> split_url(std::string_view url) {
  for (unsigned char c : url) {
    if (c <= 0x20 || c >= 0x7f || c == '\\') return std::nullopt;
  }
  auto sep = url.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  auto authority = url.substr(sep + 3, url.find_first_of("/?#", sep + 3) - (sep + 3));
  // Searched in the raw text because an empty user name before the @ would look like no user name
  // in the libcurl check below.
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  std::unique_ptr<CURLU, CurlFree> handle(curl_url());
  if (!handle) return std::nullopt;
  std::string text(url);
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  for (CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS}) {
    if (!url_part(handle.get(), part).empty()) return std::nullopt;
  }
  UrlParts parts{lower(url_part(handle.get(), CURLUPART_SCHEME)),
                 lower(url_part(handle.get(), CURLUPART_HOST)),
                 url_part(handle.get(), CURLUPART_PORT, CURLU_NO_DEFAULT_PORT)};
  if (parts.scheme.empty() || parts.host.empty()) return std::nullopt;
  return parts;
}

// The method as an error text may show it.
std::string shown_method(std::string_view method) {
  // The method comes from the request, so the error text repeats it only as 1 to 10 capital
  // letters: "DELETE" is shown, "delete" becomes "this method".
  bool plain = !method.empty() && method.size() <= 10 &&
               std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  return plain ? std::string(method) : std::string("this method");
}

// "METHOD host" for error texts: never the path, the query, a header or a body.
std::string request_name(const IntegrationRequest& request) {
  // An address that `split_url` refuses adds nothing, which leaves just the method in the error.
  auto parts = split_url(request.url);
  std::string host = parts ? parts->host : std::string();
  if (host.size() > 253) host.resize(253);
  return shown_method(request.method) + (host.empty() ? std::string() : " " + host);
}

// Matches without regard to case and returns the table's own spelling, or null. The pointer refers
// to the constant table, so it stays valid.
const std::string_view* allowed_header(std::string_view name) {
  for (const auto& allowed : kIntegrationHeaders) {
    if (lower(name) == lower(allowed)) return &allowed;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> integration_origin(std::string_view configured) {
  auto parts = split_url(configured);
  if (!parts) return std::nullopt;
  if (parts->scheme == "https") {
    return "https://" + parts->host + (parts->port.empty() ? std::string() : ":" + parts->port);
  }
  // A loopback test server, only with its port named.
  if (parts->scheme == "http" && parts->host == "127.0.0.1" && !parts->port.empty()) {
    return "http://127.0.0.1:" + parts->port;
  }
  return std::nullopt;
}

std::vector<std::string> integration_origins(const nlohmann::json& page_config) {
  std::vector<std::string> origins;
  // A missing section, a missing key or a value of the wrong type is passed over, so a partial
  // configuration gives fewer origins, not an error.
  auto add = [&](const char* section, const char* key) {
    auto s = page_config.find(section);
    if (s == page_config.end() || !s->is_object()) return;
    auto v = s->find(key);
    if (v == s->end() || !v->is_string()) return;
    auto origin = integration_origin(v->get_ref<const std::string&>());
    // Two sections on the same origin give one entry.
    if (origin && std::find(origins.begin(), origins.end(), *origin) == origins.end())
      origins.push_back(*origin);
  };
  add("notion", "apiBase");
  add("slack", "apiBase");
  add("tokenExchange", "endpoint");
  return origins;
}

// Stops at the first broken rule. `integration_send` relies on a success here meaning that each
// header is in the table and occurs once.
Result<void> check_integration_request(const IntegrationRequest& request,
                                       const std::vector<std::string>& origins) {
  const std::string name = request_name(request);
  if (request.method != "GET" && request.method != "POST") return fail(name + ": the method is not allowed");
  auto origin = integration_origin(request.url);
  // Whole origins are compared, not prefixes, so a host that merely begins like an allowed one is
  // refused. An empty list of origins refuses every request.
  if (!origin || std::find(origins.begin(), origins.end(), *origin) == origins.end()) {
    return fail(name + ": not an allowed integration address");
  }
  std::vector<std::string_view> seen;
  for (const auto& [header, value] : request.headers) {
    const auto* allowed = allowed_header(header);
    if (!allowed) return fail(name + ": a header is not allowed");
    // Compared in the table's spelling, so "accept" after "Accept" counts as a repeat.
    if (std::find(seen.begin(), seen.end(), *allowed) != seen.end())
      return fail(name + ": a header is repeated");
    seen.push_back(*allowed);
    // The length 3 is needed: without it the text would end at its NUL and that character would
    // not be searched for. A line break in a value could start a further header line.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return fail(name + ": a header value holds a line break");
    }
  }
  if (request.method == "GET" && !request.body.empty()) return fail(name + ": a GET request carries no body");
  // Exactly 1048576 bytes still pass.
  if (request.body.size() > kIntegrationMaxBody)
    return fail(name + ": the request body is larger than 1 MiB");
  return {};
}

Result<HttpResponse> integration_send(const IntegrationRequest& request,
                                      const std::vector<std::string>& origins) {
  if (auto checked = check_integration_request(request, origins); !checked) return fail(checked.error());
  const std::string name = request_name(request);
  HttpRequest http;
  http.method = request.method;
  http.url = request.url;
  http.body = request.body;
  http.max_bytes = kIntegrationMaxAnswer;
  http.timeout_seconds = kIntegrationTimeoutSeconds;
  // The origin check covers this address only; a followed redirect could carry the request to one
  // that was not checked.
  http.follow_redirects = false;
  // The check above makes this dereference valid and ensures that no header overwrites another in
  // the map.
  for (const auto& [header, value] : request.headers)
    http.headers[std::string(*allowed_header(header))] = value;
  // The transfer gets just the one scheme its checked origin has.
  const bool loopback = integration_origin(request.url).value_or("").starts_with("http:");
  Transfer t = perform(http, loopback ? "http" : "https");
  // No file descriptor is set for these requests, so there is no `write_error` to look at.
  if (t.too_large) return fail(name + ": the answer is larger than 8 MiB");
  // Uses the general text for the code, as the detailed one in `t.error` could say more than the
  // method and host.
  if (t.code != CURLE_OK) return fail(name + ": " + curl_easy_strerror(t.code));
  return std::move(t.response);
}

// Checks types only; which methods, addresses and headers are acceptable is left to
// `check_integration_request`.
Result<IntegrationRequest> parse_integration_request(const nlohmann::json& args) {
  constexpr const char* kCommand = "for command `http_request`";
  IntegrationRequest request;
  // JSON null counts as missing. An absent optional text leaves `into` as it was, so `body` stays
  // empty.
  auto text = [&](const char* key, std::string& into, bool required) -> Result<void> {
    auto v = args.find(key);
    if (v == args.end() || v->is_null()) {
      if (required) return fail(std::string("invalid args `") + key + "` " + kCommand + ": missing");
      return {};
    }
    if (!v->is_string())
      return fail(std::string("invalid args `") + key + "` " + kCommand + ": expected a text");
    into = v->get<std::string>();
    return {};
  };
  if (auto r = text("method", request.method, true); !r) return fail(r.error());
  if (auto r = text("url", request.url, true); !r) return fail(r.error());
  if (auto r = text("body", request.body, false); !r) return fail(r.error());
  if (auto h = args.find("headers"); h != args.end() && !h->is_null()) {
    if (!h->is_object())
      return fail(std::string("invalid args `headers` ") + kCommand + ": expected an object");
    for (const auto& [name, value] : h->items()) {
      if (!value.is_string())
        return fail(std::string("invalid args `headers` ") + kCommand + ": expected texts");
      // Kept as a list, so names that differ only in case both survive and the later check can
      // refuse the repeat.
      request.headers.emplace_back(name, value.get<std::string>());
    }
  }
  return request;
}

nlohmann::json integration_reply(const HttpResponse& response) {
  nlohmann::json headers = nlohmann::json::object();
  for (const auto& [name, value] : response.headers) {
    // A new name starts as null and takes the value as it is; a repeat finds a text and is joined
    // to it, so "a" and then "b" give "a, b".
    auto& slot = headers[name];
    slot = slot.is_string() ? nlohmann::json(slot.get<std::string>() + ", " + value) : nlohmann::json(value);
  }
  return {{"status", response.status}, {"headers", std::move(headers)}, {"body", response.body}};
}

}  // namespace kelto
