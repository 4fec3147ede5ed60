// The page's integration requests (`http_request`): which origins, methods and headers pass, and
// what a request to a local server sends and gets back.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config.h"
#include "http.h"

namespace kelto {
namespace {

using nlohmann::json;
using Headers = std::vector<std::pair<std::string, std::string>>;

// The allow list for the checks below, as bare scheme and host with no path or port. It holds no
// loopback address, and the last test of this group relies on that to see a local server refused.
const std::vector<std::string> kOrigins = {"https://api.notion.com", "https://slack.com",
                                           "https://auth.keltoplan.test"};

// Builds a GET with an empty body. The body has to stay empty, because a GET that carries one is
// refused, as a row of the table below shows.
IntegrationRequest get(std::string url, Headers headers = {}) {
  return {"GET", std::move(url), std::move(headers), ""};
}

// Runs the check on its own, without a network. The table compares just pass or refuse, so a row
// that starts to be refused for a different reason still passes here; the next test pins the
// wording of two refusals.
TEST(IntegrationRequests, OnlyTheListedOriginsOverHttpsWithTheFourHeadersPass) {
  struct Case {
    const char* what;
    IntegrationRequest request;
    bool allowed;
  };
  // One byte over the limit. The allowed POST row uses exactly kIntegrationMaxBody bytes, so the
  // two rows together fix the limit as inclusive.
  const std::string big(kIntegrationMaxBody + 1, 'x');
  // The NUL row passes the length 3 to std::string on purpose: built from the bare literal, the
  // value would stop at the NUL and become a harmless "a".
  const std::vector<Case> cases = {
      {"a listed origin", get("https://api.notion.com/v1/pages/abc"), true},
      {"a listed origin with its default port", get("https://api.notion.com:443/v1/search"), true},
      {"a listed origin in capitals", get("HTTPS://API.NOTION.COM/v1/search"), true},
      {"the exchange endpoint's origin",
       {"POST", "https://auth.keltoplan.test/oauth/exchange", {}, "{}"},
       true},
      {"the four headers, any case",
       get("https://slack.com/api/conversations.list", {{"authorization", "Bearer xoxp-1"},
                                                        {"Accept", "application/json"},
                                                        {"Notion-Version", "2022-06-28"},
                                                        {"content-type", "application/json"}}),
       true},
      {"a POST with a 1 MiB body",
       {"POST", "https://api.notion.com/v1/search", {}, std::string(kIntegrationMaxBody, 'x')},
       true},
      {"another host", get("https://evil.example/v1/search"), false},
      {"plain http to a listed host", get("http://api.notion.com/v1/search"), false},
      {"user information", get("https://user:pw@api.notion.com/v1/search"), false},
      {"a listed host as user information", get("https://api.notion.com@evil.example/v1"), false},
      {"a listed host as a suffix", get("https://api.notion.com.evil.com/v1/search"), false},
      {"a subdomain of a listed host", get("https://x.slack.com/api/users.info"), false},
      {"a listed host with a trailing dot", get("https://api.notion.com./v1/search"), false},
      {"another port", get("https://api.notion.com:8443/v1/search"), false},
      {"a backslash before the host", get("https://evil.example\\@api.notion.com/"), false},
      {"a listed host only in the fragment", get("https://evil.example#@api.notion.com"), false},
      {"a listed host only in the query", get("https://evil.example/?u=https://api.notion.com"), false},
      {"a space in the address", get("https://api.notion.com/v1 /search"), false},
      {"not an address", get("api.notion.com/v1/search"), false},
      {"a loopback server that is not listed", get("http://127.0.0.1:8080/v1/search"), false},
      {"CR and LF in a header value", get("https://api.notion.com/v1", {{"Accept", "a\r\nX-Evil: 1"}}),
       false},
      {"LF alone in a header value", get("https://api.notion.com/v1", {{"Authorization", "Bearer a\nb"}}),
       false},
      {"NUL in a header value", get("https://api.notion.com/v1", {{"Accept", std::string("a\0b", 3)}}),
       false},
      {"an unknown header", get("https://api.notion.com/v1", {{"X-Forwarded-For", "1.2.3.4"}}), false},
      {"a cookie", get("https://api.notion.com/v1", {{"Cookie", "a=b"}}), false},
      {"a header name with a line break", get("https://api.notion.com/v1", {{"Accept\r\nCookie", "a=b"}}),
       false},
      {"the same header twice", get("https://api.notion.com/v1", {{"Accept", "a"}, {"accept", "b"}}), false},
      {"PUT", {"PUT", "https://api.notion.com/v1/pages/abc", {}, ""}, false},
      {"a method in lower case", {"get", "https://api.notion.com/v1/search", {}, ""}, false},
      {"a GET with a body", {"GET", "https://api.notion.com/v1/search", {}, "{}"}, false},
      {"a body over 1 MiB", {"POST", "https://api.notion.com/v1/search", {}, big}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check_integration_request(c.request, kOrigins).ok(), c.allowed) << c.what;
}

// Puts recognisable words in the path, the query, a header value and the body, then compares the
// whole error text, so a leak of one of them into the message fails the test.
TEST(IntegrationRequests, ARefusalNamesMethodAndHostOnly) {
  auto refused = check_integration_request({"POST",
                                            "https://evil.example/secret/path?token=abc",
                                            {{"Authorization", "Bearer xoxp-SECRET"}},
                                            "body-SECRET"},
                                           kOrigins);
  // Stops the test here if the request passed, since error() below is meaningful for a refusal
  // alone.
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "POST evil.example: not an allowed integration address");
  // The host is a listed one, so the refusal must come from the header. The message says what is
  // wrong with the value but does not quote it.
  auto header =
      check_integration_request(get("https://slack.com/api/x?q=1", {{"Accept", "v\r\nSECRET"}}), kOrigins);
  ASSERT_FALSE(header.ok());
  EXPECT_EQ(header.error(), "GET slack.com: a header value holds a line break");
}

TEST(IntegrationRequests, TheDeploymentNamesTheOriginsHttpsOrALoopbackTestServerWithItsPort) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"https://api.notion.com", "https://api.notion.com"},
      {"https://api.notion.com/", "https://api.notion.com"},
      {"https://Slack.com:443", "https://slack.com"},
      {"https://auth.keltoplan.test:8443/exchange?x=1", "https://auth.keltoplan.test:8443"},
      {"http://127.0.0.1:5123", "http://127.0.0.1:5123"},
      {"http://127.0.0.1", std::nullopt},
      {"http://localhost:5123", std::nullopt},
      {"http://api.notion.com", std::nullopt},
      {"https://u@api.notion.com", std::nullopt},
      {"ftp://api.notion.com", std::nullopt},
      {"", std::nullopt},
      {"api.notion.com", std::nullopt},
  };
  for (const auto& [configured, origin] : cases)
    EXPECT_EQ(integration_origin(configured), origin) << configured;

  // The empty Slack address adds no origin, and neither does signInPage, which is a link and not
  // an integration endpoint. The exchange endpoint is cut down to its origin.
  auto page = json::parse(R"({"notion":{"apiBase":"https://api.notion.com"},"slack":{"apiBase":""},
    "tokenExchange":{"endpoint":"https://auth.keltoplan.test/oauth/exchange"},"site":{"signInPage":"https://x.test/a"}})");
  EXPECT_EQ(integration_origins(page),
            (std::vector<std::string>{"https://api.notion.com", "https://auth.keltoplan.test"}));
  EXPECT_TRUE(integration_origins(json::object()).empty());

  // The path comes from the build as a macro. A file that cannot be opened raises nothing here; it
  // just leaves the text empty for the parser.
  std::ifstream example(KELTO_EXAMPLE_CONFIG);
  // The extra parentheses around the first argument keep this a variable; without them the line
  // would declare a function.
  std::string text((std::istreambuf_iterator<char>(example)), std::istreambuf_iterator<char>());
  auto config = parse_deploy_config(text);
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(config->integration_origins,
            (std::vector<std::string>{"https://api.notion.com", "https://slack.com"}));
}

// The parser judges the shape of the arguments and takes no list of origins; whether the address
// is allowed is left to check_integration_request.
TEST(IntegrationRequests, TheCommandTakesTextsAndAnObjectOfTexts) {
  auto ok = parse_integration_request(json::parse(
      R"({"method":"POST","url":"https://api.notion.com/v1/search","headers":{"Accept":"application/json"},"body":"{}"})"));
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(ok->headers, (Headers{{"Accept", "application/json"}}));
  EXPECT_EQ(ok->body, "{}");
  // In order: no method, no url, a url that is a number, headers as an array, a header value that
  // is a number, and a body that is an object. Wrong types are refused, not converted to text.
  for (const char* bad : {R"({"url":"https://api.notion.com"})", R"({"method":"GET"})",
                          R"({"method":"GET","url":5})", R"({"method":"GET","url":"https://a","headers":[]})",
                          R"({"method":"GET","url":"https://a","headers":{"Accept":1}})",
                          R"({"method":"POST","url":"https://a","body":{"a":1}})"}) {
    EXPECT_FALSE(parse_integration_request(json::parse(bad)).ok()) << bad;
  }
}

// ---- Against a local server -----------------------------------------------------------------------

// A one-thread HTTP server on 127.0.0.1 that answers every connection with `answer` and keeps
// what it was sent.
class LocalServer {
 public:
  // Binds, listens and learns its port before the thread starts, so a test can connect as soon as
  // the constructor returns.
  explicit LocalServer(std::string answer) : answer_(std::move(answer)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the kernel picks a free one. Tests running side by side then do
    // not fight over a fixed port.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    // getsockname reads the chosen port back into the same struct; ntohs turns it into host byte
    // order.
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started in the body, not in the initializer list: thread_ is declared before stop_, the
    // counter and the mutex, which serve() uses and which must exist first.
    thread_ = std::thread([this] { serve(); });
  }
  // The order matters: ask the thread to stop, wait for it, and close the socket last, so serve()
  // never polls a closed descriptor. With no client the wait is about 50 ms at most.
  ~LocalServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  // Always names the port, because a loopback origin without one is rejected by
  // integration_origin.
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int connections() const { return connections_; }
  // Returns a copy made under the lock, since the server thread may append while the test reads.
  std::string received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The 50 ms timeout lets the loop look at stop_ again; a blocking accept would keep the
      // destructor waiting forever.
      if (::poll(&p, 1, 50) <= 0) continue;
      int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      // Counted before anything is read or answered, so a test that has its answer also sees its
      // connection.
      ++connections_;
      std::string request;
      char buf[4096];
      // Reads up to the blank line that ends the headers and does not wait for a body. Body bytes
      // may therefore be missing from received_, and tests should look for request lines and
      // headers.
      while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd c{client, POLLIN, 0};
        // A client that stays silent for two seconds ends the reading; what arrived is still
        // recorded and the answer still sent.
        if (::poll(&c, 1, 2000) <= 0) break;
        auto n = ::read(client, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stored before the answer goes out, so received() already holds the request when
        // integration_send returns its response.
        received_ += request;
      }
      for (std::size_t sent = 0; sent < answer_.size();) {
        // send may take just part of a large answer, hence the loop. MSG_NOSIGNAL turns a client
        // that hangs up early, as one may on an oversized answer, into an error return instead of
        // a SIGPIPE that would end the test program.
        auto n = ::send(client, answer_.data() + sent, answer_.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::close(client);
    }
  }

  // Not changed once the thread runs, so serve() reads it without the lock.
  std::string answer_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  // Guards received_, and is mutable so that the const received() can lock it.
  mutable std::mutex mutex_;
  // Grows over all connections and is not cleared between them.
  std::string received_;
};

// The head must end in CRLF, because Content-Length is appended straight after it. The body
// {"ok":true} gives a length of 11.
std::string answer(const std::string& head, const std::string& body) {
  return head + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

TEST(IntegrationRequests, AListedLoopbackServerGetsTheRequestAndItsCookiesAreNotPassedOn) {
  LocalServer server(
      answer("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nSet-Cookie: s=1; Path=/\r\n"
             "X-Ratelimit-Remaining: 9\r\n",
             R"({"ok":true})"));
  IntegrationRequest request{"POST",
                             server.origin() + "/v1/search",
                             {{"authorization", "Bearer secret-1"}, {"Content-Type", "application/json"}},
                             R"({"page_size":100})"};
  // The server's own origin is passed as the list, which is what lets this loopback request
  // through.
  auto response = integration_send(request, {server.origin()});
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, R"({"ok":true})");
  // The reply for the page has header names in lower case and leaves out Set-Cookie, while other
  // headers such as the rate limit stay.
  auto reply = integration_reply(*response);
  EXPECT_EQ(reply["headers"]["content-type"], "application/json");
  EXPECT_EQ(reply["headers"]["x-ratelimit-remaining"], "9");
  EXPECT_FALSE(reply["headers"].contains("set-cookie"));
  const std::string sent = server.received();
  EXPECT_NE(sent.find("POST /v1/search HTTP/1.1\r\n"), std::string::npos) << sent;
  // The request was given "authorization" in lower case; it goes out under the usual spelling.
  EXPECT_NE(sent.find("Authorization: Bearer secret-1\r\n"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("Cookie"), std::string::npos) << sent;

  // A second request carries no cookie from the first.
  ASSERT_TRUE(integration_send(get(server.origin() + "/again"), {server.origin()}).ok());
  // received() holds both requests by now, so this covers the second one, sent after the server
  // had set a cookie.
  EXPECT_EQ(server.received().find("Cookie"), std::string::npos);
}

// The 302 itself must reach the caller, with a single connection made to the server.
TEST(IntegrationRequests, ARedirectIsReturnedNotFollowed) {
  LocalServer server(answer("HTTP/1.1 302 Found\r\nLocation: https://evil.example/steal\r\n", ""));
  auto response = integration_send(get(server.origin() + "/v1/search"), {server.origin()});
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status, 302);
  EXPECT_EQ(server.connections(), 1);
}

TEST(IntegrationRequests, AnAnswerOver8MiBIsAnErrorNamingOnlyMethodAndHost) {
  // One byte over the limit, so this pins the boundary itself.
  LocalServer server(answer("HTTP/1.1 200 OK\r\n", std::string(kIntegrationMaxAnswer + 1, 'a')));
  auto response = integration_send(get(server.origin() + "/v1/search?secret=1"), {server.origin()});
  ASSERT_FALSE(response.ok());
  // The port is left out of the message too, along with the path and the query.
  EXPECT_EQ(response.error(), "GET 127.0.0.1: the answer is larger than 8 MiB");
}

// integration_send applies the address check itself, before it connects: the error is the one the
// check gives, and the server has counted no connection.
TEST(IntegrationRequests, AnUnlistedServerIsNeverConnectedTo) {
  LocalServer server(answer("HTTP/1.1 200 OK\r\n", "{}"));
  auto response = integration_send(get(server.origin() + "/v1/search"), kOrigins);
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error(), "GET 127.0.0.1: not an allowed integration address");
  EXPECT_EQ(server.connections(), 0);
}

}  // namespace
}  // namespace kelto
