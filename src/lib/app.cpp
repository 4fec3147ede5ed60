#include "app.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "applecal.h"
#include "autostart.h"
#include "cli.h"
#include "credentials.h"
#include "deeplink.h"
#include "backups.h"
#include "data_problem.h"
#include "filestore.h"
#include "instance.h"
#include "http.h"
#include "opener.h"
#include "renderer.h"
#include "tray.h"
#include "updater.h"

namespace kelto {

namespace {

constexpr int kContextFailureStatus = 101;
constexpr int kRunFailureStatus = 1;

// Light or dark follows the desktop's colour-scheme preference where the desktop publishes one;
// the web view's prefers-color-scheme follows GTK.
GObject* follow_system_theme() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return nullptr;
  g_autoptr(GSettingsSchema) schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
  if (!schema || !g_settings_schema_has_key(schema, "color-scheme")) return nullptr;
  GSettings* settings = g_settings_new("org.gnome.desktop.interface");
  auto apply = +[](GSettings* s, const char*, gpointer) {
    g_autofree char* scheme = g_settings_get_string(s, "color-scheme");
    if (GtkSettings* gtk = gtk_settings_get_default()) {
      g_object_set(gtk, "gtk-application-prefer-dark-theme", g_strcmp0(scheme, "prefer-dark") == 0, nullptr);
    }
  };
  apply(settings, nullptr, nullptr);
  g_signal_connect(settings, "changed::color-scheme", G_CALLBACK(apply), nullptr);
  return G_OBJECT(settings);
}

void register_platform_commands(Bridge& bridge) {
  bridge.add_command("platform_info", [](const Json&, const Reply& reply) {
    auto path = process_env("PATH");
    reply(Json{{"os", "linux"},
               {"version", std::string(kVersion)},
               {"appleCalendar", osascript_on_path(path ? *path : "")}});
  });
}

}  // namespace

App::App(Context context)
    : context_(std::move(context)),
      gtk_app_(gtk_application_new(std::string(kAppId).c_str(), G_APPLICATION_HANDLES_OPEN)) {
  g_set_application_name(std::string(kProductName).c_str());
  g_set_prgname("kelto");

  g_signal_connect(gtk_app_.get(), "startup", G_CALLBACK(+[](GApplication*, gpointer data) {
                     static_cast<App*>(data)->theme_settings_.reset(follow_system_theme());
                   }),
                   this);
  // SIGTERM, SIGINT and SIGHUP (the terminal or the session going away) end the event loop
  // normally: the page hands over what it holds, the store flushes and the web view's processes
  // shut down cleanly.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    signal_sources_.push_back(g_unix_signal_add(
        signal,
        [](gpointer data) -> gboolean {
          static_cast<App*>(data)->quit(0);
          return G_SOURCE_CONTINUE;
        },
        this));
  }
  // A launch without URIs: the first creates the window; a later one (handed over by the running
  // instance) brings the window back, since desktops without a tray offer no other way to it.
  g_signal_connect(gtk_app_.get(), "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                     auto* app = static_cast<App*>(data);
                     if (!app->running_) return;
                     bool existed = app->main_window_ != nullptr;
                     if (auto made = app->ensure_main_window(); !made) return app->stop_with(made.error());
                     if (existed) app->show_main_window();
                   }),
                   this);
  // A launch with URIs (deep links). On a cold start this creates the window too.
  g_signal_connect(gtk_app_.get(), "open",
                   G_CALLBACK(+[](GApplication*, GFile** files, int count, const char*, gpointer data) {
                     auto* app = static_cast<App*>(data);
                     if (!app->running_) return;
                     if (auto made = app->ensure_main_window(); !made) return app->stop_with(made.error());
                     std::vector<std::string> uris;
                     for (int i = 0; i < count; ++i) {
                       g_autofree char* uri = g_file_get_uri(files[i]);
                       if (uri) uris.emplace_back(uri);
                     }
                     if (app->open_handler_) app->open_handler_(*app, uris);
                   }),
                   this);
  // Closing the window leaves Kelto in the tray only where a tray host shows it (a
  // StatusNotifierWatcher on the session bus); elsewhere (GNOME without the extension) it would
  // run on invisibly, so closing quits after the page has handed over its last edits.
  tray_host_watch_ = g_bus_watch_name(
      G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char*, gpointer data) { static_cast<App*>(data)->tray_host_ = true; },
      [](GDBusConnection*, const char*, gpointer data) { static_cast<App*>(data)->tray_host_ = false; }, this,
      nullptr);
  // At the end of the session the session manager asks first (query-end): logging out waits while
  // the page hands over what it holds and the store writes it.
  g_object_set(gtk_app_.get(), "register-session", TRUE, nullptr);
  g_signal_connect(gtk_app_.get(), "query-end", G_CALLBACK(+[](GtkApplication*, gpointer data) {
                     static_cast<App*>(data)->store_before_session_end();
                   }),
                   this);
  g_signal_connect(gtk_app_.get(), "shutdown", G_CALLBACK(+[](GApplication*, gpointer data) {
                     static_cast<App*>(data)->main_window_.reset();
                   }),
                   this);
}

App::~App() {
  if (tray_host_watch_) g_bus_unwatch_name(tray_host_watch_);
  for (guint source : signal_sources_) g_source_remove(source);
  if (quit_timeout_) g_source_remove(quit_timeout_);
  if (quit_cancel_) g_cancellable_cancel(quit_cancel_.get());
  main_window_.reset();
}

void App::add_setup_step(std::string name, SetupStep step) {
  setup_steps_.emplace_back(std::move(name), std::move(step));
}

void App::show_main_window() {
  if (main_window_) main_window_->present();
}

namespace {
// How long a quit waits for the page to hand over and store what it holds back.
constexpr guint kQuitWaitMs = 3000;
constexpr char kBeforeQuit[] =
    "return globalThis.__keltoBeforeQuit ? await globalThis.__keltoBeforeQuit() : null;";
}  // namespace

void App::quit(int status) {
  exit_status_ = status;
  exit_status_set_ = true;
  WebKitWebView* view = main_window_ ? main_window_->web_view() : nullptr;
  if (quitting_ || !view) {
    if (quit_timeout_) g_source_remove(quit_timeout_);
    quit_timeout_ = 0;
    if (quit_cancel_) g_cancellable_cancel(quit_cancel_.get());
    g_application_quit(G_APPLICATION(gtk_app_.get()));
    return;
  }
  // The page writes a large plan a moment after each change; before the loop ends it hands over
  // what waits and answers once that is on disk (the store flushes again after the loop).
  quitting_ = true;
  quit_cancel_.reset(g_cancellable_new());
  quit_timeout_ = g_timeout_add(kQuitWaitMs, [](gpointer data) -> gboolean {
    auto* app = static_cast<App*>(data);
    app->quit_timeout_ = 0;
    std::fprintf(stderr, "Kelto: the page did not answer before quitting; quitting anyway\n");
    app->quit(app->exit_status_);
    return G_SOURCE_REMOVE;
  }, this);
  webkit_web_view_call_async_javascript_function(
      view, kBeforeQuit, -1, nullptr, nullptr, nullptr, quit_cancel_.get(),
      [](GObject* object, GAsyncResult* result, gpointer data) {
        g_autoptr(GError) error = nullptr;
        g_autoptr(JSCValue) value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(object), result, &error);
        if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
        if (error) std::fprintf(stderr, "Kelto: the page could not store before quitting: %s\n", error->message);
        auto* app = static_cast<App*>(data);
        app->quit(app->exit_status_);
      },
      this);
}

void App::store_before_session_end() {
  WebKitWebView* view = main_window_ ? main_window_->web_view() : nullptr;
  if (!view) {
    if (store_) store_->flush();
    return;
  }
  guint cookie = gtk_application_inhibit(gtk_app_.get(), main_window_->gtk_window(), GTK_APPLICATION_INHIBIT_LOGOUT,
                                         "Saving your planner");
  struct Pending {
    App* app;
    guint cookie;
  };
  webkit_web_view_call_async_javascript_function(
      view, kBeforeQuit, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* object, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        g_autoptr(GError) error = nullptr;
        g_autoptr(JSCValue) value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(object), result, &error);
        if (error) std::fprintf(stderr, "Kelto: the page could not store before the session ended: %s\n", error->message);
        if (pending->app->store_) pending->app->store_->flush();
        if (pending->cookie) gtk_application_uninhibit(pending->app->gtk_app_.get(), pending->cookie);
      },
      new Pending{this, cookie});
}

void App::stop_with(const std::string& error) {
  std::fprintf(stderr, "error while running Kelto: %s\n", error.c_str());
  quit(kRunFailureStatus);
}

Result<void> App::ensure_main_window() {
  if (main_window_) return {};
  auto window = MainWindow::create(gtk_app_.get(), context_, bridge_, store_);
  if (!window) return fail("cannot create the window `" + context_.window.label + "`: " + window.error());
  main_window_ = std::move(window).value();
  main_window_->set_close_handler([this] {
    if (tray_host_) return main_window_->hide();
    std::fprintf(stderr, "Kelto: no tray to keep running in; closing the window quits\n");
    quit(0);
  });
  for (auto& [name, step] : setup_steps_) {
    if (auto done = step(*this); !done) return fail("setup (" + name + "): " + done.error());
  }
  // A start at login (`--hidden`) leaves the window in the tray; the page loads and runs all the same.
  if (!context_.options.hidden) main_window_->present();
  return {};
}

Result<bool> App::register_instance() {
  g_autoptr(GError) error = nullptr;
  if (!g_application_register(G_APPLICATION(gtk_app_.get()), nullptr, &error))
    return fail(std::string("cannot register the application: ") + (error ? error->message : "unknown error"));
  return static_cast<bool>(g_application_get_is_remote(G_APPLICATION(gtk_app_.get())));
}

int App::run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  running_ = true;
  int status = g_application_run(G_APPLICATION(gtk_app_.get()), static_cast<int>(args.size()), argv.data());
  return exit_status_set_ ? exit_status_ : status;
}

int run(int argc, char** argv) {
  // The command line is answered before anything else starts: help, version and a usage error
  // open no window and touch no data.
  CommandLine line = parse_command_line(std::vector<std::string>(argv, argv + argc));
  switch (line.action) {
    case CliAction::kHelp:
      std::fputs(help_text().c_str(), stdout);
      return 0;
    case CliAction::kVersion:
      std::fputs(version_text().c_str(), stdout);
      return 0;
    case CliAction::kUsageError:
      std::fprintf(stderr, "%s\n", line.error.c_str());
      return kUsageErrorStatus;
    case CliAction::kRun:
      break;
  }

  // 1. The application context.
  auto context = build_context(std::move(line.options), process_env);
  if (!context) {
    std::fprintf(stderr, "Kelto: failed to create the application context: %s\n", context.error().c_str());
    return kContextFailureStatus;
  }
  std::vector<std::string> args = context->options.passthrough;
  const bool has_links = args.size() > 1;
  const bool hidden = context->options.hidden;
  const DataPaths paths = context->paths;

  // WebKit reads its rendering path from the environment when it starts; it is set here, while the
  // process still has one thread.
  apply_render_path();

  // Declared before the application, so they outlive it: the page's `kelt_` keys (read before the
  // window exists: the page receives them at document start) and the data folder's lock.
  std::unique_ptr<FileStore> store;
  std::optional<DataFolderLock> lock;

  // 2. The application (GTK adds no menu of its own to a window without a menu bar).
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "error while running Kelto: cannot open the display\n");
    return kRunFailureStatus;
  }
  App app(std::move(context).value());

  // Which launch owns the data folder is settled before anything in it is opened: a second launch
  // hands its links to the running one and touches nothing.
  auto remote = app.register_instance();
  if (!remote) {
    std::fprintf(stderr, "error while running Kelto: %s\n", remote.error().c_str());
    return kRunFailureStatus;
  }
  // A data folder or store that cannot be read stops start-up with a dialog that says what and
  // where (started from the menu or at login, nobody sees standard error); nothing is overwritten.
  auto stop_for_data = [&](const std::string& error) {
    std::fprintf(stderr, "Kelto: failed to create the application context: %s\n", error.c_str());
    show_data_problem(DataProblem{error, paths.data_dir, paths.backups_dir});
    return kContextFailureStatus;
  };
  if (!*remote) {
    if (auto made = make_data_folders(paths); !made) return stop_for_data(made.error());
    auto taken = DataFolderLock::take(paths.data_dir);
    if (taken) {
      lock.emplace(std::move(taken).value());
    } else if (!DataFolderLock::held_elsewhere(taken.error())) {
      return stop_for_data(taken.error());
    }
  }
  switch (launch_role(*remote, lock.has_value(), has_links, hidden)) {
    case LaunchRole::kHandOver:
      return app.run(args);
    case LaunchRole::kLeaveAlone:
      return 0;
    case LaunchRole::kLockedOut:
      std::fprintf(stderr,
                   "Kelto is already running with the data folder %s, and without a session bus this launch "
                   "cannot reach it: nothing was handed over\n",
                   paths.data_dir.c_str());
      return kRunFailureStatus;
    case LaunchRole::kPrimary:
      break;
  }

  auto opened = FileStore::open(paths.store_dir);
  if (!opened) return stop_for_data(opened.error());
  store = std::move(opened).value();

  // 3. Services: the updater, the browser opener. (The deep-link receiver is the application's `open`.)
  register_updater_commands(app.bridge(), app.context().deploy);
  register_opener_commands(app.bridge());

  // 4. Commands: Apple Calendar, then the shell's own.
  register_applecal_commands(app.bridge());
  register_credential_commands(app.bridge());
  register_autostart_commands(app.bridge(), process_env);
  register_platform_commands(app.bridge());
  register_http_commands(app.bridge(), app.context().deploy.integration_origins);
  register_store_commands(app.bridge(), *store);
  register_backup_commands(app.bridge(), *store, app.context().paths.backups_dir);
  app.set_store(store.get());

  // 5. Setup steps run once the window `main` exists (App::add_setup_step).
  app.add_setup_step("deep links", install_deep_link_relay);
  app.add_setup_step("tray", install_tray);

  // 6. Close requests hide the window (MainWindow).

  // 7. Run. However the loop ends (tray Quit, SIGTERM, SIGINT), every write the page has handed
  // over is on disk before the process exits.
  start_daily_backups(app.context().paths.backups_dir, *store);
  int status = app.run(args);
  store->flush();
  return status;
}

}  // namespace kelto
