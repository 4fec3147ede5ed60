// The navigation rule of the planner's web view and the context-menu filter.
#include <gtest/gtest.h>

#include <string>

#include "navigation.h"

namespace kelto {
namespace {

// Short names for the three verdicts, so that a row of the table below fits on one line.
constexpr auto kLoad = NavigationVerdict::kLoad;
constexpr auto kBrowser = NavigationVerdict::kOpenInBrowser;
constexpr auto kRefuse = NavigationVerdict::kRefuse;

// Turns a verdict into a word, so a failed row prints "load" or "refuse" and not a number. A
// verdict other than the first two reads as "refuse", so a new one needs its own word here.
const char* name_of(NavigationVerdict v) {
  return v == kLoad ? "load" : v == kBrowser ? "browser" : "refuse";
}

TEST(NavigationPolicy, EveryRequestIsLoadedOpenedInTheBrowserOrRefusedByOneTable) {
  // Where the request lands: the planner's top frame, one of its iframes, either of them (WebKit
  // does not say), a new window, or the top document of a popup.
  enum Where { kTop, kFrame, kEither, kNewWindow, kPopupTop };
  // How it started: a script on its own, a script during a click, a link the user clicked, a
  // link a script clicked.
  enum How { kScript, kScriptInClick, kClick, kScriptedLink };
  struct Case {
    const char* url;
    Where where;
    How how;
    // Becomes rules.dev. It turns the localhost:1420 rows from refused to loaded.
    bool dev;
    NavigationVerdict verdict;
  };
  const Case cases[] = {
      // The planner's own page stays, in its top frame and in its iframes.
      {"kelto-app://app/index.html", kTop, kScript, false, kLoad},
      {"kelto-app://app/index.html", kEither, kScript, false, kLoad},
      {"kelto-app://app/", kTop, kClick, false, kLoad},
      {"kelto-app://app", kTop, kScript, false, kLoad},
      {"kelto-app://app/manifest.json", kFrame, kScript, false, kLoad},
      // Look-alikes of the app's origin are other origins.
      {"kelto-app://app.evil/index.html", kTop, kScript, false, kRefuse},
      {"kelto-app://application/", kEither, kScript, false, kRefuse},
      {"kelto-app://app:8080/", kTop, kScript, false, kRefuse},
      // The development server counts only with --dev.
      {"http://localhost:1420/", kTop, kScript, true, kLoad},
      {"http://localhost:1420/", kTop, kScript, false, kRefuse},
      {"http://localhost:14200/", kTop, kScript, true, kRefuse},
      // Never a second planner in a new window (it would receive the bridge).
      {"kelto-app://app/index.html", kNewWindow, kClick, false, kRefuse},
      {"kelto-app://app/index.html", kPopupTop, kClick, false, kRefuse},
      // Documents made of data, blobs, files or script never replace the planner or fill a frame.
      {"data:text/html,<h1>x</h1>", kTop, kScript, false, kRefuse},
      {"data:text/html,<h1>x</h1>", kEither, kClick, false, kRefuse},
      {"data:text/html,<h1>x</h1>", kFrame, kScript, false, kRefuse},
      {"blob:https://example.com/6f1c", kEither, kScript, false, kRefuse},
      {"blob:null/6f1c", kFrame, kScript, false, kRefuse},
      {"blob:kelto-app://app.evil/6f1c", kEither, kClick, false, kRefuse},
      // The page's own blobs: its downloads and frames, never a page of their own.
      {"blob:kelto-app://app/6f1c", kEither, kScript, false, kLoad},
      {"blob:kelto-app://app/6f1c", kEither, kClick, false, kLoad},
      {"blob:kelto-app://app/6f1c", kFrame, kScript, false, kLoad},
      {"blob:kelto-app://app/6f1c", kTop, kScript, false, kRefuse},
      {"blob:kelto-app://app/6f1c", kNewWindow, kClick, false, kRefuse},
      {"blob:kelto-app://app/6f1c", kPopupTop, kClick, false, kRefuse},
      {"blob:http://localhost:1420/6f1c", kEither, kScript, true, kLoad},
      {"blob:http://localhost:1420/6f1c", kEither, kScript, false, kRefuse},
      {"file:///etc/passwd", kTop, kClick, false, kRefuse},
      {"javascript:alert(1)", kEither, kClick, false, kRefuse},
      {"kelto://cb?code=1", kEither, kClick, false, kRefuse},
      // Empty documents: inside iframes, or the printable copy's window the user asked for.
      {"about:blank", kFrame, kScript, false, kLoad},
      {"about:srcdoc", kFrame, kScript, false, kLoad},
      {"about:blank", kEither, kScript, false, kLoad},
      {"about:srcdoc", kEither, kScript, false, kLoad},
      {"about:blank#x", kEither, kScript, false, kLoad},
      {"about:blank", kEither, kClick, false, kRefuse},
      {"about:blank", kTop, kScript, false, kRefuse},
      {"about:blank", kNewWindow, kScriptInClick, false, kLoad},
      {"about:blank", kNewWindow, kScript, false, kRefuse},
      {"about:srcdoc", kNewWindow, kScriptInClick, false, kRefuse},
      {"about:blank", kPopupTop, kScript, false, kLoad},
      {"about:config", kFrame, kScript, false, kRefuse},
      // Web and mail addresses go to the browser only from a link the user clicked.
      {"https://example.com/", kEither, kClick, false, kBrowser},
      {"https://example.com/", kTop, kClick, false, kBrowser},
      {"https://example.com/", kFrame, kClick, false, kBrowser},
      {"https://example.com/", kEither, kScript, false, kRefuse},
      {"https://example.com/", kEither, kScriptInClick, false, kRefuse},
      {"https://example.com/", kEither, kScriptedLink, false, kRefuse},
      {"https://example.com/", kFrame, kScript, false, kRefuse},
      {"https://example.com/", kNewWindow, kClick, false, kBrowser},
      {"https://example.com/", kNewWindow, kScriptInClick, false, kRefuse},
      {"https://example.com/", kNewWindow, kScript, false, kRefuse},
      {"https://example.com/", kPopupTop, kClick, false, kBrowser},
      {"https://example.com/", kPopupTop, kScript, false, kRefuse},
      {"http://example.com/", kEither, kClick, false, kBrowser},
      {"mailto:support@example.com", kEither, kClick, false, kBrowser},
      {"mailto:a@x.com,b@y.com", kEither, kClick, false, kRefuse},
      {"ftp://example.com/", kEither, kClick, false, kRefuse},
      // The configured sign-in domain's helper loads in its iframe and nowhere else.
      {"https://proj.firebaseapp.com/__/auth/iframe?apiKey=k", kFrame, kScript, false, kLoad},
      {"https://proj.firebaseapp.com/__/auth/iframe?apiKey=k", kEither, kScript, false, kLoad},
      {"https://proj.firebaseapp.com/__/auth/iframe?apiKey=k", kTop, kScript, false, kRefuse},
      {"https://proj.firebaseapp.com/__/auth/iframe?apiKey=k", kNewWindow, kScript, false, kRefuse},
      {"https://proj.firebaseapp.com/__/auth/iframe?apiKey=k", kPopupTop, kScript, false, kRefuse},
      {"https://proj.firebaseapp.com/other", kFrame, kScript, false, kRefuse},
      {"https://proj.firebaseapp.com.evil.net/__/auth/iframe", kFrame, kScript, false, kRefuse},
      {"https://other.firebaseapp.com/__/auth/iframe", kFrame, kScript, false, kRefuse},
  };
  for (const auto& c : cases) {
    NavigationRequest request;
    request.url = c.url;
    // A new window and a popup's top document both count as kTop here. The two flags below tell
    // them apart from the planner's own top frame, so a rule for kTop has to look at them too.
    request.frame = c.where == kFrame ? Frame::kChild : c.where == kEither ? Frame::kEither : Frame::kTop;
    request.new_window = c.where == kNewWindow;
    request.in_popup = c.where == kPopupTop;
    // The gesture and the link flag are independent. kScriptInClick sets just the gesture,
    // kScriptedLink just the link, kClick both and kScript neither. Web addresses reach the
    // browser when both are set, while an about:blank window opens for a gesture without a link.
    request.user_gesture = c.how == kClick || c.how == kScriptInClick;
    request.link = c.how == kClick || c.how == kScriptedLink;
    // The same sign-in origin applies to every row, so the refused firebaseapp rows fail because
    // of their place, path or host and not for lack of a configured domain.
    NavigationRules rules{c.dev, "https://proj.firebaseapp.com"};
    // One side is made a std::string so that the texts are compared; two const char* values would
    // be compared as pointers.
    EXPECT_EQ(name_of(decide_navigation(request, rules).verdict), std::string(name_of(c.verdict)))
        << c.url << " where " << c.where << " how " << c.how << " dev " << c.dev;
  }
}

// Default rules carry no sign-in origin. The helper's address in a child frame, which loads in the
// table above once the origin is configured, must then be refused.
TEST(NavigationPolicy, WithoutAccountsNoSignInFrameLoads) {
  NavigationRequest request;
  request.url = "https://proj.firebaseapp.com/__/auth/iframe";
  request.frame = Frame::kChild;
  EXPECT_EQ(decide_navigation(request, NavigationRules{}).verdict, kRefuse);
}

// The host is put in lower case and a port is kept. A value with a path, user information, a
// query, a fragment or a scheme of its own gives an empty origin; it is not trimmed down to the
// part that looks like a host.
TEST(NavigationPolicy, TheSignInOriginIsMadeFromAPlainHostOnly) {
  EXPECT_EQ(auth_origin_for("proj.firebaseapp.com"), "https://proj.firebaseapp.com");
  EXPECT_EQ(auth_origin_for("Auth.Example.com:8443"), "https://auth.example.com:8443");
  for (const char* bad : {"", "proj.firebaseapp.com/x", "user@proj.firebaseapp.com", "a?b", "a#b",
                          "https://proj.firebaseapp.com"}) {
    EXPECT_EQ(auth_origin_for(bad), "") << bad;
  }
}

// Paths, queries and user information can hold codes and passwords, so they are cut off. For
// addresses without a host, such as data:, everything after the scheme is dropped, because it may
// be the document itself.
TEST(NavigationPolicy, LogLinesNameOnlyTheSchemeAndHost) {
  EXPECT_EQ(loggable_address("https://example.com/path?code=secret#x"), "https://example.com");
  EXPECT_EQ(loggable_address("https://user:pw@example.com/"), "https://example.com");
  EXPECT_EQ(loggable_address("data:text/html,<script>x</script>"), "data:");
  EXPECT_EQ(loggable_address("about:blank"), "about:");
  EXPECT_EQ(loggable_address("kelto-app://app"), "kelto-app://app");
  EXPECT_EQ(loggable_address("nothing"), "(not an address)");
  // An absurdly long scheme gives the fixed text instead of being copied, so the page cannot flood
  // the log with one address.
  EXPECT_EQ(loggable_address(std::string(5000, 'a') + "://host/"), "(not an address)");
}

// The second argument of keep_menu_entry is the dev switch. Each entry is tried both ways.
TEST(ContextMenu, OutsideDevOnlyEditingEntriesStay) {
  struct Case {
    MenuEntry entry;
    bool kept;
  };
  // kOther is expected to go, so an entry the shell does not recognise is dropped outside dev
  // instead of slipping through. A new MenuEntry value needs its own row here, since nothing
  // checks that the list is complete.
  const Case cases[] = {
      {MenuEntry::kCut, true},          {MenuEntry::kCopy, true},
      {MenuEntry::kPaste, true},        {MenuEntry::kPasteAsPlainText, true},
      {MenuEntry::kDelete, true},       {MenuEntry::kSelectAll, true},
      {MenuEntry::kSpelling, true},     {MenuEntry::kInputMethods, true},
      {MenuEntry::kUnicode, true},      {MenuEntry::kInsertEmoji, true},
      {MenuEntry::kSeparator, true},    {MenuEntry::kOpenLink, false},
      {MenuEntry::kOpenInNewWindow, false}, {MenuEntry::kDownload, false},
      {MenuEntry::kCopyAddress, false}, {MenuEntry::kCopyImage, false},
      {MenuEntry::kNavigation, false},  {MenuEntry::kInspect, false},
      {MenuEntry::kMedia, false},       {MenuEntry::kFormatting, false},
      {MenuEntry::kOther, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keep_menu_entry(c.entry, false), c.kept) << static_cast<int>(c.entry);
    // With dev on nothing is filtered, including the inspector.
    EXPECT_TRUE(keep_menu_entry(c.entry, true)) << static_cast<int>(c.entry);
  }
}

}  // namespace
}  // namespace kelto

namespace kelto {
namespace {

// The value of one directive of a policy ("" when absent).
std::string directive(const std::string& policy, const std::string& name) {
  // Walks the policy one part at a time, from one semicolon to the next. For "default-src 'self';
  // script-src 'none'" the first part ends at index 18, the next starts at 19, and its leading
  // space is removed before the name is compared.
  std::size_t at = 0;
  while (at < policy.size()) {
    std::size_t end = policy.find(';', at);
    std::string part = policy.substr(at, end == std::string::npos ? std::string::npos : end - at);
    while (!part.empty() && part.front() == ' ') part.erase(0, 1);
    // rfind with position 0 tests for a prefix. The space after the name matters: without it,
    // "script-src" would also match a directive such as script-src-elem. The first match wins,
    // which is also how browsers treat a repeated directive.
    if (part.rfind(name + " ", 0) == 0) return part.substr(name.size() + 1);
    // No further semicolon means this was the last part. A policy that ends in a semicolon leaves
    // the loop through its condition instead.
    if (end == std::string::npos) break;
    at = end + 1;
  }
  // An absent directive and one without a value both come back as empty text.
  return "";
}

// page_origins collects the origins from the page's configuration and the integration list, and
// content_security_policy writes them out. With both empty, no outside source may appear.
TEST(PageContentPolicy, WithNothingConfiguredThePageTalksOnlyToItself) {
  auto policy = content_security_policy(page_origins(nlohmann::json::object(), {}));
  EXPECT_EQ(directive(policy, "default-src"), "'self'");
  EXPECT_EQ(directive(policy, "script-src"), "'self' 'unsafe-inline'");
  EXPECT_EQ(directive(policy, "connect-src"), "'self'");
  EXPECT_EQ(directive(policy, "frame-src"), "'self'");
  EXPECT_EQ(directive(policy, "object-src"), "'none'");
  EXPECT_EQ(directive(policy, "base-uri"), "'none'");
  // These three search the whole policy, not one directive: no eval, no bare https: closing a
  // directive, and no wildcard as a source.
  EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
  EXPECT_EQ(policy.find("https:;"), std::string::npos);
  EXPECT_EQ(policy.find(" *"), std::string::npos);
}

// Compares whole directives, so the order counts as well: the page itself, the sign-in domain, the
// Google services, then the integrations in the order given. An extra source fails the test just
// as a missing one does.
TEST(PageContentPolicy, TheConfiguredCloudAndIntegrationsAreTheOnlyOtherConnections) {
  nlohmann::json page = {{"firebase", {{"apiKey", "k"}, {"authDomain", "proj.firebaseapp.com"}}},
                         {"google", {{"clientId", "id.apps.googleusercontent.com"}}}};
  auto policy = content_security_policy(page_origins(page, {"https://api.notion.com", "https://slack.com"}));
  EXPECT_EQ(directive(policy, "connect-src"),
            "'self' https://proj.firebaseapp.com https://identitytoolkit.googleapis.com "
            "https://securetoken.googleapis.com https://firestore.googleapis.com https://www.googleapis.com "
            "https://api.notion.com https://slack.com");
  // Integrations are reached by requests and not shown in frames, so the sign-in domain is the
  // sole addition here.
  EXPECT_EQ(directive(policy, "frame-src"), "'self' https://proj.firebaseapp.com");
  EXPECT_EQ(directive(policy, "script-src"), "'self' 'unsafe-inline'");
}

// A semicolon ends a directive and a space separates sources, so pasting "x.com; script-src *" in
// as it stands would start a directive of its own.
TEST(PageContentPolicy, AConfiguredValueCannotAddASourceOrADirective) {
  nlohmann::json page = {{"firebase", {{"apiKey", "k"}, {"authDomain", "x.com; script-src *"}}}};
  auto policy = content_security_policy(page_origins(page, {"https://a.com; script-src *", "https://b.com *"}));
  EXPECT_EQ(directive(policy, "connect-src"),
            "'self' https://identitytoolkit.googleapis.com https://securetoken.googleapis.com "
            "https://firestore.googleapis.com");
  // With the sign-in domain dropped, no outside frame is left.
  EXPECT_EQ(directive(policy, "frame-src"), "'self'");
  EXPECT_EQ(directive(policy, "script-src"), "'self' 'unsafe-inline'");
}

}  // namespace
}  // namespace kelto
