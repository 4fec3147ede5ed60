/*
 * Builds the main GTK window around one WebKit view, serves the page from the embedded assets and
 * decides what it may load, open or ask for. MainWindow::create() wires the parts in order: web
 * context and scheme, bridge script, view with its signal handlers, window, and last the first
 * load. From then on control arrives through GTK and WebKit signals, whose handlers get a
 * ViewPolicy or the MainWindow as raw data. Navigations and popups go through decide_navigation,
 * and carry_out applies the verdict. The injected script holds a snapshot of the store, so it is
 * renewed when the store's generation has changed.
 */
#include "window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "assets.h"
#include "bridge.h"
#include "downloads.h"
#include "filestore.h"
#include "navigation.h"
#include "opener.h"

namespace kelto {

namespace {

// Answers kelto-app:// requests from the embedded asset table, each with the page's
// Content-Security-Policy (`csp`, a std::string).
void serve_asset(WebKitURISchemeRequest* request, gpointer csp) {
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  // The slash is part of the comparison: without it, an address whose host merely begins like
  // kAssetOrigin would match too. An address that does not match leaves `asset` null and ends as a
  // 404.
  std::string prefix = std::string(kAssetOrigin) + "/";
  const Asset* asset = nullptr;
  if (uri.substr(0, prefix.size()) == prefix) {
    asset = find_asset(generated::page_assets(), asset_path_for(webkit_uri_scheme_request_get_path(request)));
  }
  // On the heap because WebKit may read the response after this function has returned. Whichever
  // branch below is taken fills it, and the GBytes then takes it over.
  std::string* body = nullptr;
  int status = 200;
  std::string_view type = "text/plain";
  if (asset) {
    // An asset that cannot be unpacked is answered with status 500 and the error text as its body,
    // and the type stays text/plain.
    auto bytes = decompress(*asset);
    if (bytes) {
      body = new std::string(std::move(bytes).value());
      type = mime_type_for(asset->path);
    } else {
      body = new std::string(bytes.error());
      status = 500;
    }
  } else {
    body = new std::string("not found");
    status = 404;
  }
  // From here the GBytes owns `body`, and the lambda deletes it when the last reference goes. The
  // stream holds a reference of its own, so releasing ours on return does not end the data early.
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  GRef<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes))));
  // A string_view need not end in a NUL, which the C calls below rely on, hence the copy.
  const std::string content_type(type);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  // The same type as a header too, so fetch() and the service worker can read it.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
  soup_message_headers_replace(headers, "Cache-Control", "no-cache");
  soup_message_headers_replace(headers, "Content-Security-Policy", static_cast<const std::string*>(csp)->c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_response_set_status(response.get(), status,
                                        status == 200   ? "OK"
                                        : status == 404 ? "Not Found"
                                                        : "Internal Server Error");
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// What a view of the page may load: the rules of the deployment, and whether the view is a popup.
// Each view owns its copy (object data), so popups may outlive the main window.
struct ViewPolicy {
  NavigationRules rules;
  bool in_popup = false;
};

// Declared ahead because on_create calls it while its body connects on_create as a handler.
void attach_policy(WebKitWebView* view, NavigationRules rules, bool in_popup);

// Folds WebKit's stock actions into the coarser groups that keep_menu_entry judges, so that, for
// example, opening a link, image, frame, video or audio in a new window stands or falls together.
// An action not listed here becomes kOther.
MenuEntry menu_entry_for(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION: return MenuEntry::kSeparator;
    case WEBKIT_CONTEXT_MENU_ACTION_CUT: return MenuEntry::kCut;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY: return MenuEntry::kCopy;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE: return MenuEntry::kPaste;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT: return MenuEntry::kPasteAsPlainText;
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE: return MenuEntry::kDelete;
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL: return MenuEntry::kSelectAll;
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR: return MenuEntry::kSpelling;
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS: return MenuEntry::kInputMethods;
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE: return MenuEntry::kUnicode;
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI: return MenuEntry::kInsertEmoji;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK: return MenuEntry::kOpenLink;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW: return MenuEntry::kOpenInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK: return MenuEntry::kDownload;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD: return MenuEntry::kCopyAddress;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD: return MenuEntry::kCopyImage;
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
    case WEBKIT_CONTEXT_MENU_ACTION_STOP:
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD: return MenuEntry::kNavigation;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT: return MenuEntry::kInspect;
    case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU:
    case WEBKIT_CONTEXT_MENU_ACTION_BOLD:
    case WEBKIT_CONTEXT_MENU_ACTION_ITALIC:
    case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE:
    case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE: return MenuEntry::kFormatting;
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS:
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP:
    case WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE: return MenuEntry::kMedia;
    default: return MenuEntry::kOther;
  }
}

// Removes the entries the filter does not keep (also inside submenus), then separators left at an
// end or next to each other. Returns whether anything is left.
bool filter_menu(WebKitContextMenu* menu, bool dev) {
  // Walks a copy, since removing an item changes the menu's own list and would free the node the
  // loop stands on. The copy is shallow: g_list_free releases its nodes and leaves the items to
  // the menu.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* l = items; l; l = l->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(l->data);
    WebKitContextMenu* submenu = webkit_context_menu_item_get_submenu(item);
    // Separators pass this first round unjudged: which of them are superfluous is known only once
    // the other entries have gone.
    bool keep = webkit_context_menu_item_is_separator(item) ||
                keep_menu_entry(menu_entry_for(webkit_context_menu_item_get_stock_action(item)), dev);
    // The submenu is filtered in place, and when nothing is left in it the entry that opens it
    // goes too.
    if (submenu && keep) keep = filter_menu(submenu, dev);
    if (!keep) webkit_context_menu_remove(menu, item);
  }
  g_list_free(items);
  bool previous_separator = true;  // a separator first is dropped
  items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* l = items; l; l = l->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(l->data);
    bool separator = webkit_context_menu_item_is_separator(item);
    // A dropped separator leaves previous_separator as it was, so a run of them at the top
    // disappears entirely and a run further down shrinks to its first.
    if (separator && (previous_separator || !l->next)) {
      webkit_context_menu_remove(menu, item);
      continue;
    }
    previous_separator = separator;
  }
  g_list_free(items);
  // The loop can still leave a separator at the end. With Copy, separator, separator, the first
  // separator is kept because something follows it, the second is dropped, and the first is then
  // the last entry.
  GList* left = webkit_context_menu_get_items(menu);
  if (left && webkit_context_menu_item_is_separator(static_cast<WebKitContextMenuItem*>(g_list_last(left)->data)))
    webkit_context_menu_remove(menu, static_cast<WebKitContextMenuItem*>(g_list_last(left)->data));
  // False makes on_context_menu suppress the menu, or, in a recursive call, makes the parent menu
  // drop the entry.
  return webkit_context_menu_get_n_items(menu) > 0;
}

// Outside --dev the context menu offers only editing: no Reload (which would start the page again
// before it has stored its last edits), no "Open … in New Window".
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer data) {
  const auto* policy = static_cast<const ViewPolicy*>(data);
  return filter_menu(menu, policy->rules.dev) ? FALSE : TRUE;  // TRUE: no menu at all
}

// Applies a verdict to a request the view asked about; true when it was handled here (opened in
// the browser or refused).
bool carry_out(const NavigationDecision& decision, std::string_view uri, const char* what) {
  // kLoad is the one verdict that hands the request back to the view. When the browser cannot be
  // opened, that is logged and the request still counts as handled, so the address does not load
  // in the view instead.
  switch (decision.verdict) {
    case NavigationVerdict::kLoad:
      return false;
    case NavigationVerdict::kOpenInBrowser:
      if (auto opened = open_url(uri); !opened)
        std::fprintf(stderr, "[Window] cannot open %s in the browser\n", loggable_address(uri).c_str());
      return true;
    case NavigationVerdict::kRefuse:
      std::fprintf(stderr, "[Window] refused %s to %s: %s\n", what, loggable_address(uri).c_str(),
                   decision.reason);
      return true;
  }
  // Reached when the verdict holds none of the values above; the request then counts as handled
  // and does not go ahead.
  return true;
}

// Describes a request for decide_navigation. `policy` belongs to the view that asks, which for a
// new window is not the view that will show the address. A popup that follows a link in place
// gives kTop with in_popup true; the same popup asking for another window gives kEither with
// in_popup false.
NavigationRequest request_for(WebKitNavigationAction* action, const ViewPolicy& policy, bool new_window) {
  NavigationRequest request;
  request.url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // WebKitGTK does not say which frame a navigation is for; a popup's document has no iframes of
  // its own, so there it is taken as the top one.
  request.frame = policy.in_popup && !new_window ? Frame::kTop : Frame::kEither;
  request.new_window = new_window;
  request.in_popup = policy.in_popup && !new_window;
  request.user_gesture = webkit_navigation_action_is_user_gesture(action);
  request.link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  return request;
}

// The top document's own check (see Frame::kEither): the answer to a load of the top frame, the
// only decision WebKitGTK marks as the top frame's, must be one the top frame may show.
bool refuse_top_answer(WebKitResponsePolicyDecision* decision, const ViewPolicy& policy) {
  // Answers for iframes, images, scripts and the like leave here unjudged. For the top frame this
  // is a second look: in the main view the navigation was judged as kEither, and now the frame is
  // known.
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return false;
  // The fields for the user's gesture and the link keep their defaults, as this code takes them
  // from a navigation action and a response has none.
  NavigationRequest request;
  request.url = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  request.frame = Frame::kTop;
  request.in_popup = policy.in_popup;
  return carry_out(decide_navigation(request, policy.rules), request.url, "the page's own frame");
}

// Every navigation and new-window request of a view goes through decide_navigation.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  const auto* policy = static_cast<const ViewPolicy*>(data);
  bool refused = false;
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    refused = refuse_top_answer(WEBKIT_RESPONSE_POLICY_DECISION(decision), *policy);
  } else {
    // The two remaining decision types, navigation and new window, both come as a
    // WebKitNavigationPolicyDecision, so the cast holds for either.
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    NavigationRequest request = request_for(action, *policy, new_window);
    refused = carry_out(decide_navigation(request, policy->rules), request.url,
                        new_window ? "a new window" : "a navigation");
  }
  // FALSE passes the decision on to the next handler and then to WebKit's default. TRUE ends the
  // emission, so handlers connected later are not asked about a request that was ignored here.
  if (!refused) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// window.open() and links with a target: a real window (without the bridge) only for the empty
// document the page prints from; web addresses the user clicked go to the browser; nothing else.
void on_popup_ready(WebKitWebView* view, gpointer) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // These values stand in when the page asked for no size. Width and height fall back separately:
  // a request for 400 wide with no height gives 400 × 600.
  GdkRectangle geometry{0, 0, 800, 600};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);
  gtk_window_set_default_size(GTK_WINDOW(window), geometry.width > 0 ? geometry.width : 800,
                              geometry.height > 0 ? geometry.height : 600);
  gtk_window_set_title(GTK_WINDOW(window), std::string(kProductName).c_str());
  // Connected swapped, so the window arrives first and the view last. An empty title is skipped,
  // which keeps the product name or the last title that was not empty.
  g_signal_connect_swapped(view, "notify::title", G_CALLBACK(+[](GtkWindow* w, GParamSpec*, gpointer v) {
                             const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(v));
                             if (title && *title) gtk_window_set_title(w, title);
                           }),
                           window);
  // When the page calls window.close(), the window is destroyed together with the view inside it.
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
}

// Answers the view's request for a new window. Returning null opens none; otherwise WebKit loads
// the address into the returned view, which stays unseen until "ready-to-show" puts it into a
// window.
GtkWidget* on_create(WebKitWebView* parent, WebKitNavigationAction* action, gpointer data) {
  const auto* policy = static_cast<const ViewPolicy*>(data);
  NavigationRequest request = request_for(action, *policy, true);
  // Judged here as well as in on_decide_policy, so a request that arrives without an earlier
  // policy decision is checked too.
  if (carry_out(decide_navigation(request, policy->rules), request.url, "a popup")) return nullptr;
  // WebKit requires the new view to be related to the one that asked. Setting just that property
  // matters: webkit_web_view_new_with_related_view would also pass on the parent's user content
  // manager, and with it the bridge.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", parent, nullptr));
  // Passes a copy of the rules with in_popup set, so windows opened from the popup are judged by
  // the same rules.
  attach_policy(view, policy->rules, true);
  g_signal_connect(view, "ready-to-show", G_CALLBACK(on_popup_ready), nullptr);
  return GTK_WIDGET(view);
}

// Gives a view its policy and connects the handlers that read it. Both the main view and the
// popups come through here; a view created without this call would load and open whatever WebKit
// allows by default.
void attach_policy(WebKitWebView* view, NavigationRules rules, bool in_popup) {
  auto* policy = new ViewPolicy{std::move(rules), in_popup};
  // The view owns the policy and deletes it at its own end, so the raw pointer given to the
  // handlers below stays valid for as long as they can be called.
  g_object_set_data_full(G_OBJECT(view), "kelto-view-policy", policy,
                         [](gpointer p) { delete static_cast<ViewPolicy*>(p); });
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), policy);
  g_signal_connect(view, "create", G_CALLBACK(on_create), policy);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), policy);
}

// Takes the rules from the options and the page configuration. auth_origin is set only when
// "firebase" is an object whose "authDomain" is a string; with either missing or of another type
// it keeps its default.
NavigationRules navigation_rules(const Context& context) {
  NavigationRules rules;
  rules.dev = context.options.dev;
  const auto& page = context.deploy.page;
  if (auto firebase = page.find("firebase"); firebase != page.end() && firebase->is_object()) {
    if (auto domain = firebase->find("authDomain"); domain != firebase->end() && domain->is_string())
      rules.auth_origin = auth_origin_for(domain->get_ref<const std::string&>());
  }
  return rules;
}

// Allows notifications and denies every other kind of request, such as camera, microphone or
// location. TRUE says that the request has been answered.
gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

// Runs when the web context asks for its initial notification permissions, so the page's own
// origin starts out as granted. `dev` is a flag carried in a pointer: non-null adds the
// development origin.
void grant_notifications(WebKitWebContext* context, gpointer dev) {
  GList* allowed = nullptr;
  allowed =
      g_list_append(allowed, webkit_security_origin_new_for_uri((std::string(kAssetOrigin) + "/").c_str()));
  if (dev)
    allowed =
        g_list_append(allowed, webkit_security_origin_new_for_uri((std::string(kDevOrigin) + "/").c_str()));
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

// Collects the sizes that can be found, unpacked and decoded, and leaves out the others. With none
// left the window keeps its default icon.
void set_window_icons(GtkWindow* window) {
  GList* icons = nullptr;
  for (const char* name : {"/32x32.png", "/128x128.png", "/128x128@2x.png"}) {
    const Asset* asset = find_asset(generated::icon_assets(), name);
    if (!asset) continue;
    auto png = decompress(*asset);
    if (!png) continue;
    // The stream reads straight from `png` without copying, so `png` has to outlive it; being
    // declared first, it is destroyed last.
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_data(png->data(), png->size(), nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
    if (pixbuf) icons = g_list_append(icons, pixbuf);
  }
  if (icons) gtk_window_set_icon_list(window, icons);
  g_list_free_full(icons, g_object_unref);
}

}  // namespace

// Gives back the reference this class holds. The content manager keeps its own, so a script that
// was added stays in place.
void MainWindow::UserScriptUnref::operator()(WebKitUserScript* script) const {
  if (script) webkit_user_script_unref(script);
}

// Builds the script from the store as it is now and puts it in place of the one before. create()
// calls it before the view exists, and the decide-policy handler there calls it again when the
// store has changed. bridge_, store_, origins_ and page_config_ must be set first. Without a store
// the script gets the JSON value null.
void MainWindow::install_bridge_script() {
  std::string store_json = store_ ? store_snapshot_json(*store_) : "null";
  std::string script = bridge_script(bridge_->key(), origins_, page_config_, store_json);
  std::vector<std::string> patterns;
  for (const auto& o : origins_) patterns.push_back(o + "/*");
  // Holds pointers into `patterns`, which is therefore filled completely beforehand: a vector that
  // still grew could move its strings and leave these pointers dangling. WebKit expects the list
  // to end in a null pointer.
  std::vector<const char*> allow;
  for (const auto& p : patterns) allow.push_back(p.c_str());
  allow.push_back(nullptr);
  std::unique_ptr<WebKitUserScript, UserScriptUnref> fresh(
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(), nullptr));
  // The old script has to go first, or a new document would run both, one of them with an outdated
  // snapshot. Removing it takes the very object that was added, which is why bridge_script_ keeps
  // it.
  if (bridge_script_) webkit_user_content_manager_remove_script(content_manager_.get(), bridge_script_.get());
  webkit_user_content_manager_add_script(content_manager_.get(), fresh.get());
  bridge_script_ = std::move(fresh);
  // Records which state of the store the script holds, for the comparison made before the next
  // navigation.
  script_generation_ = store_ ? store_->generation() : 0;
}

Result<std::unique_ptr<MainWindow>> MainWindow::create(GtkApplication* app, const Context& context,
                                                       Bridge& bridge, const FileStore* store) {
  // The handlers below receive this object's raw address. Handing on the unique_ptr does not
  // change that address, but the object must live as long as the window and the view.
  std::unique_ptr<MainWindow> self(new MainWindow());
  self->label_ = context.window.label;
  self->bridge_ = &bridge;
  self->store_ = store;
  self->test_eval_file_ = context.test_eval_file;
  const bool dev = context.options.dev;
  gpointer dev_flag = dev ? GINT_TO_POINTER(1) : nullptr;

  // Web view data: local storage and caches under the user's data directory, kept across runs.
  GRef<WebKitWebsiteDataManager> data_manager(WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", context.paths.data_dir.c_str(),
                   "base-cache-directory", context.paths.cache_dir.c_str(), nullptr)));
  self->web_context_.reset(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  if (!self->web_context_) return fail("cannot create the web context");
  WebKitWebContext* web_context = self->web_context_.get();
  webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  const std::string scheme(kAssetScheme);
  // Belongs to the scheme registration, which frees it through the lambda; serve_asset sends it
  // with each response.
  auto* csp = new std::string(
      content_security_policy(page_origins(context.deploy.page, context.deploy.integration_origins)));
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), serve_asset, csp,
                                         [](gpointer p) { delete static_cast<std::string*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  // Counted as secure, the page may use what WebKit reserves for secure contexts, service workers
  // among them. The CORS registration below lets the scheme take part in cross-origin requests.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  g_signal_connect(web_context, "initialize-notification-permissions", G_CALLBACK(grant_notifications),
                   dev_flag);
  // Downloads the page starts ask where to go in a save dialog; KELTO_DOWNLOAD_DIR (tests only)
  // saves them into that folder without asking.
  const char* direct_download_dir = g_getenv("KELTO_DOWNLOAD_DIR");
  attach_downloads(web_context, direct_download_dir ? direct_download_dir : "");

  // The bridge: message handler plus the script that only the page's own top frame receives.
  self->content_manager_.reset(webkit_user_content_manager_new());
  // The handler and the script go into the content manager before the view is built with it, so
  // the first document already finds the bridge.
  bridge.attach(self->content_manager_.get());
  self->origins_ = {std::string(kAssetOrigin)};
  if (dev) self->origins_.emplace_back(kDevOrigin);
  // Kept as a member because later renewals of the script need it after `context` may have gone.
  self->page_config_ = context.deploy.page;
  self->install_bridge_script();

  GRef<WebKitSettings> settings(webkit_settings_new());
  // WebKit's own console output goes to standard error; the bridge forwards console lines to
  // standard output instead (see bridge_script).
  webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), FALSE);
  webkit_settings_set_enable_developer_extras(settings.get(), dev);
  // Lets window.open() through even without a click, so that the choice is made in on_create
  // rather than by WebKit's popup blocker.
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);

  self->view_ =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                   self->content_manager_.get(), "settings", settings.get(), nullptr));
  if (!self->view_) return fail("cannot create the web view");
  bridge.set_event_target(self->view_);

  // Connected before the renewal handler below. Handlers run in the order they were connected and
  // a TRUE ends the emission, so the renewal is not reached for a navigation that was refused.
  attach_policy(self->view_, navigation_rules(context), false);
  // A new document of the page (a reload, the reload after its process ended) reads the store as it
  // is now, not as it was at start-up: the script is renewed before the navigation goes ahead.
  g_signal_connect(self->view_, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) -> gboolean {
                     auto* window = static_cast<MainWindow*>(data);
                     (void)decision;
                     if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || !window->store_)
                       return FALSE;
                     // Renewed before any navigation the policy let through (WebKit does not say
                     // which frame it is for; the script only reaches the page's top frame).
                     if (window->store_->generation() != window->script_generation_) {
                       window->install_bridge_script();
                     }
                     return FALSE;
                   }),
                   self.get());
  g_signal_connect(self->view_, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  // FALSE keeps WebKit's own handling, which shows its error page; this handler just adds a log
  // line.
  g_signal_connect(
      self->view_, "load-failed",
      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer) -> gboolean {
        std::fprintf(stderr, "[Window] cannot load %s: %s\n", uri, error ? error->message : "");
        return FALSE;
      }),
      nullptr);
  g_signal_connect(self->view_, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
                     static_cast<MainWindow*>(data)->page_process_ended(reason);
                   }),
                   self.get());
  g_signal_connect(
      self->view_, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* window = static_cast<MainWindow*>(data);
        // Acts on the first finished load alone. The flag is set before the test file is looked
        // at, so a later reload does not run the test script again.
        if (event != WEBKIT_LOAD_FINISHED || window->loaded_once_) return;
        window->loaded_once_ = true;
        if (window->test_eval_file_.empty()) return;
        // Tests only (KELTO_TEST_EVAL): run a script in the page once it has loaded.
        g_autofree char* source = nullptr;
        g_autoptr(GError) error = nullptr;
        if (!g_file_get_contents(window->test_eval_file_.c_str(), &source, nullptr, &error)) {
          std::printf("[KeltoTest] cannot read %s: %s\n", window->test_eval_file_.c_str(), error->message);
          std::fflush(stdout);
          return;
        }
        webkit_web_view_evaluate_javascript(
            view, source, -1, nullptr, "kelto-test-eval.js", nullptr,
            [](GObject* object, GAsyncResult* result, gpointer) {
              g_autoptr(GError) err = nullptr;
              g_autoptr(JSCValue) value =
                  webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &err);
              // A script that ends in a promise is fine: it reports through the console.
              if (err && g_strcmp0(err->message, "Unsupported result type") != 0) {
                std::printf("[KeltoTest] eval failed: %s\n", err->message);
              }
              std::fflush(stdout);
            },
            nullptr);
      }),
      self.get());

  // The window: standard frame, 1200 × 800 centred, never smaller than 900 × 600.
  GtkWidget* window = gtk_application_window_new(app);
  self->window_ = GTK_WINDOW(window);
  gtk_window_set_title(self->window_, context.window.title.c_str());
  gtk_window_set_role(self->window_, context.window.label.c_str());
  gtk_window_set_default_size(self->window_, context.window.width, context.window.height);
  GdkGeometry hints{};
  hints.min_width = context.window.min_width;
  hints.min_height = context.window.min_height;
  gtk_window_set_geometry_hints(self->window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(self->window_, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(self->window_, TRUE);
  set_window_icons(self->window_);
  // TRUE stops GTK from destroying the window, which would leave window_ and view_ pointing at
  // dead widgets. Closing therefore calls close_handler_ if one is set, and otherwise hides the
  // window with the page still loaded.
  g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer data) -> gboolean {
                     auto* self = static_cast<MainWindow*>(data);
                     if (self->close_handler_) {
                       self->close_handler_();
                     } else {
                       gtk_widget_hide(w);
                     }
                     return TRUE;
                   }),
                   self.get());
  // The page, or in its place, once its process has ended too often, a message with a Reload button.
  self->stack_ = GTK_STACK(gtk_stack_new());
  gtk_stack_add_named(self->stack_, GTK_WIDGET(self->view_), "page");
  gtk_stack_add_named(self->stack_, self->make_crash_message(), "crashed");
  // A stack switches only to a child that is itself visible, so the view is shown first. The crash
  // message was already visible when it was added and the page was not, so the stack has picked
  // the message; the next line switches to the page.
  gtk_widget_show(GTK_WIDGET(self->view_));
  gtk_stack_set_visible_child_name(self->stack_, "page");
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(self->stack_));
  gtk_widget_show(GTK_WIDGET(self->stack_));

  // Comes last, so the first navigation already meets the policy, the script, and the handlers for
  // failures and crashes.
  webkit_web_view_load_uri(self->view_, context.start_url.c_str());
  return self;
}

// Reloads for as long as crash_reloads_ permits, then leaves the choice to the user, so a page
// that crashes on each load does not reload endlessly. The reload is a navigation like others, so
// the script is renewed first if the store has changed.
void MainWindow::page_process_ended(int reason) {
  if (crash_reloads_.reload_after_crash(CrashReloads::Clock::now())) {
    std::fprintf(stderr, "[Window] the page's process ended (%d); reloading\n", reason);
    webkit_web_view_reload(view_);
    return;
  }
  std::fprintf(stderr,
               "[Window] the page's process ended (%d) again after %d reloads within a minute; "
               "showing the Reload button\n",
               reason, CrashReloads::kMaxReloads);
  gtk_stack_set_visible_child_name(stack_, "crashed");
  // Puts the keyboard focus on the button, so it can be pressed without the mouse.
  gtk_widget_grab_focus(reload_button_);
}

// Builds the stack's second child and also sets reload_button_, which page_process_ended needs;
// create() therefore calls it before the first load. The stack takes ownership of the returned
// box.
GtkWidget* MainWindow::make_crash_message() {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  GtkWidget* text = gtk_label_new("The planner stopped unexpectedly several times in a row.");
  gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
  gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
  reload_button_ = gtk_button_new_with_label("Reload");
  gtk_widget_set_halign(reload_button_, GTK_ALIGN_CENTER);
  g_signal_connect(reload_button_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     auto* window = static_cast<MainWindow*>(data);
                     std::fprintf(stderr, "[Window] reloading the page\n");
                     // Switches back to the page before reloading it. crash_reloads_ is not told
                     // of this reload, so crashes it has counted are not cleared by the click.
                     gtk_stack_set_visible_child_name(window->stack_, "page");
                     webkit_web_view_reload(window->view_);
                   }),
                   this);
  gtk_container_add(GTK_CONTAINER(box), text);
  gtk_container_add(GTK_CONTAINER(box), reload_button_);
  gtk_widget_show_all(box);
  return box;
}

// The bridge lets go of the view first, as destroying the window also destroys the view inside it.
// Both checks are needed because create() can fail before the window exists. gtk_widget_destroy
// sends no "delete-event", so close_handler_ is not called. Popups are separate top-level windows
// and are not closed here.
MainWindow::~MainWindow() {
  if (bridge_) bridge_->set_event_target(nullptr);
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

// Also brings back a window that was closed by the user or hidden by hide(), with its page as it
// was.
void MainWindow::present() {
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

void MainWindow::hide() { gtk_widget_hide(GTK_WIDGET(window_)); }

// Tells whether the window is shown at all; one that is minimised or covered by others still
// counts as visible.
bool MainWindow::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }

}  // namespace kelto
