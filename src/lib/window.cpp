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
#include "opener.h"

namespace kelto {

namespace {

// Answers kelto-app:// requests from the embedded asset table.
void serve_asset(WebKitURISchemeRequest* request, gpointer) {
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  std::string prefix = std::string(kAssetOrigin) + "/";
  const Asset* asset = nullptr;
  if (uri.substr(0, prefix.size()) == prefix) {
    asset = find_asset(generated::page_assets(), asset_path_for(webkit_uri_scheme_request_get_path(request)));
  }
  std::string* body = nullptr;
  int status = 200;
  std::string_view type = "text/plain";
  if (asset) {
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
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  GRef<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes))));
  const std::string content_type(type);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  // The same type as a header too, so fetch() and the service worker can read it.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
  soup_message_headers_replace(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_response_set_status(response.get(), status,
                                        status == 200   ? "OK"
                                        : status == 404 ? "Not Found"
                                                        : "Internal Server Error");
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

bool is_own_origin(std::string_view uri, bool dev) {
  auto under = [&](std::string_view origin) {
    return uri.substr(0, origin.size()) == origin &&
           (uri.size() == origin.size() || uri[origin.size()] == '/');
  };
  return under(kAssetOrigin) || (dev && under(kDevOrigin));
}

// Pages of other origins never replace the planner: links to them open in the user's browser.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer dev) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  std::string_view uri = webkit_uri_request_get_uri(request);
  bool link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  bool leaves_page =
      type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION
          ? webkit_navigation_action_get_frame_name(action) == nullptr && !is_own_origin(uri, dev)
          : link;  // a link with a target; window.open() popups stay in the app
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri.substr(0, 6) == "about:")
    leaves_page = false;
  if (!leaves_page || !is_openable_url(uri)) return FALSE;
  if (auto opened = open_url(uri); !opened) std::fprintf(stderr, "[Window] %s\n", opened.error().c_str());
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// window.open(): a real window without the bridge, shown when ready and destroyed when closed.
GtkWidget* on_create(WebKitWebView* parent, WebKitNavigationAction*, gpointer);

void on_popup_ready(WebKitWebView* view, gpointer) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GdkRectangle geometry{0, 0, 800, 600};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);
  gtk_window_set_default_size(GTK_WINDOW(window), geometry.width > 0 ? geometry.width : 800,
                              geometry.height > 0 ? geometry.height : 600);
  gtk_window_set_title(GTK_WINDOW(window), std::string(kProductName).c_str());
  g_signal_connect_swapped(view, "notify::title", G_CALLBACK(+[](GtkWindow* w, GParamSpec*, gpointer v) {
                             const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(v));
                             if (title && *title) gtk_window_set_title(w, title);
                           }),
                           window);
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
}

GtkWidget* on_create(WebKitWebView* parent, WebKitNavigationAction*, gpointer) {
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", parent, nullptr));
  g_signal_connect(view, "ready-to-show", G_CALLBACK(on_popup_ready), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  return GTK_WIDGET(view);
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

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

void set_window_icons(GtkWindow* window) {
  GList* icons = nullptr;
  for (const char* name : {"/32x32.png", "/128x128.png", "/128x128@2x.png"}) {
    const Asset* asset = find_asset(generated::icon_assets(), name);
    if (!asset) continue;
    auto png = decompress(*asset);
    if (!png) continue;
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_data(png->data(), png->size(), nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
    if (pixbuf) icons = g_list_append(icons, pixbuf);
  }
  if (icons) gtk_window_set_icon_list(window, icons);
  g_list_free_full(icons, g_object_unref);
}

}  // namespace

void MainWindow::UserScriptUnref::operator()(WebKitUserScript* script) const {
  if (script) webkit_user_script_unref(script);
}

void MainWindow::install_bridge_script() {
  std::string store_json = store_ ? store_snapshot_json(*store_) : "null";
  std::string script = bridge_script(bridge_->key(), origins_, page_config_, store_json);
  std::vector<std::string> patterns;
  for (const auto& o : origins_) patterns.push_back(o + "/*");
  std::vector<const char*> allow;
  for (const auto& p : patterns) allow.push_back(p.c_str());
  allow.push_back(nullptr);
  std::unique_ptr<WebKitUserScript, UserScriptUnref> fresh(
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(), nullptr));
  if (bridge_script_) webkit_user_content_manager_remove_script(content_manager_.get(), bridge_script_.get());
  webkit_user_content_manager_add_script(content_manager_.get(), fresh.get());
  bridge_script_ = std::move(fresh);
  script_generation_ = store_ ? store_->generation() : 0;
}

Result<std::unique_ptr<MainWindow>> MainWindow::create(GtkApplication* app, const Context& context,
                                                       Bridge& bridge, const FileStore* store) {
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
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), serve_asset, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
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
  bridge.attach(self->content_manager_.get());
  self->origins_ = {std::string(kAssetOrigin)};
  if (dev) self->origins_.emplace_back(kDevOrigin);
  self->page_config_ = context.deploy.page;
  self->install_bridge_script();

  GRef<WebKitSettings> settings(webkit_settings_new());
  // WebKit's own console output goes to standard error; the bridge forwards console lines to
  // standard output instead (see bridge_script).
  webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), FALSE);
  webkit_settings_set_enable_developer_extras(settings.get(), dev);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);

  self->view_ =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                   self->content_manager_.get(), "settings", settings.get(), nullptr));
  if (!self->view_) return fail("cannot create the web view");
  bridge.set_event_target(self->view_);

  g_signal_connect(self->view_, "decide-policy", G_CALLBACK(on_decide_policy), dev_flag);
  // A new document of the page (a reload, the reload after its process ended) reads the store as it
  // is now, not as it was at start-up: the script is renewed before the navigation goes ahead.
  g_signal_connect(self->view_, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) -> gboolean {
                     auto* window = static_cast<MainWindow*>(data);
                     if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || !window->store_)
                       return FALSE;
                     WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
                         WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                     bool main_frame = webkit_navigation_action_get_frame_name(action) == nullptr;
                     if (main_frame && window->store_->generation() != window->script_generation_) {
                       window->install_bridge_script();
                     }
                     return FALSE;
                   }),
                   self.get());
  g_signal_connect(self->view_, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(self->view_, "permission-request", G_CALLBACK(on_permission_request), nullptr);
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
  g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer) -> gboolean {
                     gtk_widget_hide(w);
                     return TRUE;
                   }),
                   nullptr);
  // The page, or in its place, once its process has ended too often, a message with a Reload button.
  self->stack_ = GTK_STACK(gtk_stack_new());
  gtk_stack_add_named(self->stack_, GTK_WIDGET(self->view_), "page");
  gtk_stack_add_named(self->stack_, self->make_crash_message(), "crashed");
  gtk_widget_show(GTK_WIDGET(self->view_));
  gtk_stack_set_visible_child_name(self->stack_, "page");
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(self->stack_));
  gtk_widget_show(GTK_WIDGET(self->stack_));

  webkit_web_view_load_uri(self->view_, context.start_url.c_str());
  return self;
}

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
  gtk_widget_grab_focus(reload_button_);
}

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
                     gtk_stack_set_visible_child_name(window->stack_, "page");
                     webkit_web_view_reload(window->view_);
                   }),
                   this);
  gtk_container_add(GTK_CONTAINER(box), text);
  gtk_container_add(GTK_CONTAINER(box), reload_button_);
  gtk_widget_show_all(box);
  return box;
}

MainWindow::~MainWindow() {
  if (bridge_) bridge_->set_event_target(nullptr);
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

void MainWindow::present() {
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

void MainWindow::hide() { gtk_widget_hide(GTK_WIDGET(window_)); }

bool MainWindow::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }

}  // namespace kelto
