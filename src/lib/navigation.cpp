/*
 * Sorts each navigation request into load, open in the browser or refuse, and builds the page's
 * matching content policy from the configuration. `decide_navigation` tests the address against
 * one kind after another and the first match returns, so the order of its tests is part of the
 * rule. `page_origins` collects the origins, with the sign-in one from `auth_origin_for`, and
 * `content_security_policy` writes them into the header text. The functions keep no state; log
 * addresses and menu entries are filtered separately.
 */
#include "navigation.h"

#include <algorithm>

#include "config.h"
#include "http.h"
#include "opener.h"

namespace kelto {

namespace {

// `url` is `origin` itself or a path under it (never `origin.evil` or `origin:port`).
bool under(std::string_view url, std::string_view origin) {
  return !origin.empty() && url.substr(0, origin.size()) == origin &&
         (url.size() == origin.size() || url[origin.size()] == '/');
}

bool is_app_origin(std::string_view url, const NavigationRules& rules) {
  return under(url, kAssetOrigin) || (rules.dev && under(url, kDevOrigin));
}

// about:blank or about:srcdoc: an empty document of the page that made it.
bool is_empty_document(std::string_view url) {
  if (url.substr(0, 6) != "about:") return false;
  std::string_view name = url.substr(6);
  // Without a query or fragment the search gives npos and the whole name stays; "about:blank#x"
  // also becomes "blank".
  name = name.substr(0, name.find_first_of("?#"));
  return name == "blank" || name == "srcdoc";
}

// A blob the page made itself (`blob:kelto-app://app/<id>`): a file it offers for download, or a
// document it shows in one of its frames.
bool is_own_blob(std::string_view url, const NavigationRules& rules) {
  return url.substr(0, 5) == "blob:" && is_app_origin(url.substr(5), rules) && url.size() > 5;
}

bool is_auth_helper(std::string_view url, const NavigationRules& rules) {
  if (rules.auth_origin.empty()) return false;
  const std::string prefix = rules.auth_origin + "/__/auth/";
  return url.substr(0, prefix.size()) == prefix;
}

}  // namespace

// App pages, empty documents and the page's own blobs each end in a load or a refusal within their
// own block, so none of them reaches the browser step, even when clicked.
NavigationDecision decide_navigation(const NavigationRequest& request, const NavigationRules& rules) {
  const std::string_view url = request.url;
  const bool inside_planner = !request.new_window && !request.in_popup;
  const bool child = request.frame == Frame::kChild;
  const bool either = request.frame == Frame::kEither;
  if (is_app_origin(url, rules)) {
    if (inside_planner) return {NavigationVerdict::kLoad, "the app's own page"};
    return {NavigationVerdict::kRefuse, "the app's page never opens in a second window"};
  }
  if (is_empty_document(url)) {
    // With `kEither` the target may be the top frame, so a link to about:blank is refused here
    // while a script filling an iframe passes.
    if (inside_planner && (child || (either && !request.link)))
      return {NavigationVerdict::kLoad, "an empty frame"};
    // Only about:blank may start a new window, and only with a user gesture; about:srcdoc falls
    // through to the refusal.
    if (request.new_window && request.user_gesture && url.substr(0, 11) == "about:blank")
      return {NavigationVerdict::kLoad, "an empty window the user asked for"};
    // Covers the popup's own top document, which needs no gesture at this point.
    if (request.in_popup && !request.new_window && !child)
      return {NavigationVerdict::kLoad, "the popup's empty document"};
    return {NavigationVerdict::kRefuse, "an empty document would replace the page"};
  }
  if (is_own_blob(url, rules)) {
    if (inside_planner && (child || either)) return {NavigationVerdict::kLoad, "the page's own file"};
    return {NavigationVerdict::kRefuse, "the page's own file never replaces a page"};
  }
  // Has no refusal of its own: a helper address outside an iframe goes on to the rules for
  // ordinary web links.
  if (inside_planner && (child || either) && is_auth_helper(url, rules))
    return {NavigationVerdict::kLoad, "the sign-in helper frame"};
  const bool openable = is_openable_url(url);
  // Both flags are needed. A script that navigates during a click has the gesture but is no link,
  // and is refused.
  if (openable && request.user_gesture && request.link)
    return {NavigationVerdict::kOpenInBrowser, "a link the user clicked"};
  if (openable) return {NavigationVerdict::kRefuse, "not a link the user clicked"};
  return {NavigationVerdict::kRefuse, "an address the app does not load"};
}

std::string auth_origin_for(std::string_view auth_domain) {
  if (auth_domain.empty() || auth_domain.find_first_of("/?#@\\") != std::string_view::npos) return {};
  auto origin = integration_origin("https://" + std::string(auth_domain));
  return origin ? *origin : std::string();
}

PageOrigins page_origins(const nlohmann::json& page_config, const std::vector<std::string>& integration_origins) {
  PageOrigins origins;
  // A missing section, a missing key and a value that is not text all read as empty, which the
  // tests below treat as not configured.
  auto text = [&](const char* section, const char* key) -> std::string {
    auto s = page_config.find(section);
    if (s == page_config.end() || !s->is_object()) return {};
    auto v = s->find(key);
    return v != s->end() && v->is_string() ? v->get<std::string>() : std::string();
  };
  // Skips empty origins and repeats, so an integration on a host already listed appears once, in
  // the place it was first added.
  auto add = [&](const std::string& origin) {
    if (!origin.empty() && std::find(origins.connect.begin(), origins.connect.end(), origin) == origins.connect.end())
      origins.connect.push_back(origin);
  };
  if (!text("firebase", "apiKey").empty()) {
    origins.auth_frame = auth_origin_for(text("firebase", "authDomain"));
    add(origins.auth_frame);
    add("https://identitytoolkit.googleapis.com");
    add("https://securetoken.googleapis.com");
    add("https://firestore.googleapis.com");
  }
  if (!text("google", "clientId").empty()) add("https://www.googleapis.com");
  for (const auto& origin : integration_origins) add(origin);
  return origins;
}

std::string content_security_policy(const PageOrigins& origins) {
  // Only scheme://host[:port] of plain characters goes into the header: nothing configured can
  // end a directive or add a source.
  auto plain = [](const std::string& origin) {
    // An origin with any other character, a space, semicolon or capital letter included, is left
    // out without an error. An empty `auth_frame` fails the "://" test, so frames stay limited to
    // 'self'.
    return origin.find("://") != std::string::npos &&
           origin.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-:/[]") == std::string::npos;
  };
  std::string connect = "'self'";
  for (const auto& origin : origins.connect)
    if (plain(origin)) connect += " " + origin;
  std::string frames = "'self'";
  if (plain(origins.auth_frame)) frames += " " + origins.auth_frame;
  const std::string font_css = origins.web_fonts ? " https://fonts.googleapis.com" : "";
  const std::string font_files = origins.web_fonts ? " https://fonts.gstatic.com" : "";
  return "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'" + font_css +
         "; font-src 'self' data:" + font_files + "; img-src 'self' data: blob:; media-src 'self' data: blob:" +
         "; connect-src " + connect + "; frame-src " + frames +
         "; worker-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'self'";
}

std::string loggable_address(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon > 32) return "(not an address)";
  // Addresses without "//" keep only their scheme: "data:text/html,x" becomes "data:".
  if (url.substr(colon + 1, 2) != "//") return std::string(url.substr(0, colon + 1));
  auto end = std::min(url.find_first_of("/?#", colon + 3), url.size());
  std::string_view authority = url.substr(colon + 3, end - colon - 3);
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  return std::string(url.substr(0, colon + 3)) + std::string(authority.substr(0, 200));
}

bool keep_menu_entry(MenuEntry entry, bool dev) {
  if (dev) return true;
  switch (entry) {
    case MenuEntry::kCut:
    case MenuEntry::kCopy:
    case MenuEntry::kPaste:
    case MenuEntry::kPasteAsPlainText:
    case MenuEntry::kDelete:
    case MenuEntry::kSelectAll:
    case MenuEntry::kSpelling:
    case MenuEntry::kInputMethods:
    case MenuEntry::kUnicode:
    case MenuEntry::kInsertEmoji:
    case MenuEntry::kSeparator:
      return true;
    // An entry added to the enum stays hidden outside dev until it is listed above.
    default:
      return false;
  }
}

}  // namespace kelto
