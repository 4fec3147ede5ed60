// Which addresses the planner's web view loads, which go to the user's browser and which are
// refused; and which entries its context menu keeps.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelto {

enum class NavigationVerdict {
  kLoad,           // load in place
  kOpenInBrowser,  // hand the address to the user's browser, load nothing
  kRefuse,         // load nothing (one log line)
};

/// Which document of the view a navigation replaces.
enum class Frame {
  kTop,    // the view's top document (the planner itself, or a popup's document)
  kChild,  // an iframe inside it
  /// Not known: WebKitGTK's navigation actions do not say which frame they are for. What only an
  /// iframe may load (an empty document, the page's own blob, the sign-in helper) is let through,
  /// except an empty document from a link; the top frame's check of its answer (kTop) stops the
  /// rest before it replaces the page.
  kEither,
};

/// One navigation or new-window request, as the web view reports it.
struct NavigationRequest {
  std::string_view url;
  Frame frame = Frame::kEither;
  /// A link with a target, `window.open()` or a popup about to be made.
  bool new_window = false;
  /// Decided inside a popup (the printable copy of a note), not inside the planner's view.
  bool in_popup = false;
  /// Started by a click or key press of the user (not by a script on its own).
  bool user_gesture = false;
  /// Following a link (not a script, a form or a frame's own address).
  bool link = false;
};

/// What the deployment allows besides the app's own origin.
struct NavigationRules {
  bool dev = false;  // the development server's origin counts as the app's own
  /// The origin of the configured sign-in domain ("https://host"), empty when accounts are off:
  /// its auth helper (`/__/auth/…`) may load inside an iframe, nowhere else.
  std::string auth_origin;
};

struct NavigationDecision {
  NavigationVerdict verdict;
  const char* reason;  // for the log line
};

/// The one rule for every navigation and new-window request:
///  - the planner's top frame stays on the app's origin (`kelto-app://app/`, with --dev also the
///    development server); a popup never shows it (it would get a second bridge);
///  - an iframe may hold the app's origin, an empty document (about:blank, about:srcdoc), a blob
///    the page made (this is also how its downloads start) or the configured sign-in domain's auth
///    helper;
///  - a popup may start empty (the page writes the printable copy into it) when the user asked;
///  - a web or mail address of a link the user clicked opens in the browser;
///  - everything else (data:, blob:, file:, javascript:, other origins without a click, scripts
///    opening windows on their own) is refused.
NavigationDecision decide_navigation(const NavigationRequest& request, const NavigationRules& rules);

/// The sign-in helper's origin for a configured `firebase.authDomain` (a bare host, optionally
/// with a port): "https://host[:port]"; empty when the value is empty or not a plain host.
std::string auth_origin_for(std::string_view auth_domain);

/// Where the page may connect, frame and fetch fonts from besides its own origin, made from the
/// deployment configuration's page part.
struct PageOrigins {
  std::vector<std::string> connect;  // the cloud (Firebase, Google) and the integrations
  std::string auth_frame;            // the sign-in domain's origin, or empty
  bool web_fonts = true;             // the accent fonts from Google Fonts
};

/// The cloud and integration origins of a deployment: Firebase's services and sign-in domain when
/// an API key is configured, Google's API when a Google client id is, and the integration origins.
PageOrigins page_origins(const nlohmann::json& page_config, const std::vector<std::string>& integration_origins);

/// The Content-Security-Policy the embedded page is served with: scripts, styles, images and
/// workers only from the app itself; connections only to the origins given; frames only of the app
/// and the sign-in domain; no plug-ins, no <base>, forms only to the app. The page's markup still
/// carries inline event handlers (onclick="…"), so inline script stays allowed; no eval.
std::string content_security_policy(const PageOrigins& origins);

/// An address as it may appear in a log line: its scheme and host, never its path, query or data
/// (which may carry codes or tokens).
std::string loggable_address(std::string_view url);

/// Entries of the web view's context menu, as far as the filter tells them apart.
enum class MenuEntry {
  kCut,
  kCopy,
  kPaste,
  kPasteAsPlainText,
  kDelete,
  kSelectAll,
  kSpelling,  // guesses, "no guesses", ignore/learn spelling and grammar
  kInputMethods,
  kUnicode,
  kInsertEmoji,
  kSeparator,
  kOpenLink,
  kOpenInNewWindow,  // link, image, frame, video or audio in a new window
  kDownload,
  kCopyAddress,  // link, image, video or audio address
  kCopyImage,
  kNavigation,  // back, forward, stop, reload
  kInspect,
  kMedia,
  kFormatting,  // font menu, bold, italic, underline, outline
  kOther,
};

/// Whether the context menu keeps an entry: outside --dev only editing (cut, copy, paste, delete,
/// select all, spelling, input methods, emoji) and separators; with --dev everything.
bool keep_menu_entry(MenuEntry entry, bool dev);

}  // namespace kelto
