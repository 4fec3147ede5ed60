// Start-up and life cycle: builds the context, registers services and commands, creates the window
// `main` on the first activation, runs the setup steps and the event loop.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge.h"
#include "config.h"
#include "result.h"
#include "window.h"

typedef struct _GtkApplication GtkApplication;
typedef struct _GCancellable GCancellable;

namespace kelto {

class FileStore;

class App {
 public:
  /// Runs once, after the `main` window exists; a failure aborts start-up.
  using SetupStep = std::function<Result<void>(App&)>;
  /// Receives the URIs a launch hands over (`kelto %u`), after the window exists.
  using OpenHandler = std::function<void(App&, const std::vector<std::string>& uris)>;

  explicit App(Context context);
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  const Context& context() const { return context_; }
  Bridge& bridge() { return bridge_; }
  GtkApplication* gtk_app() const { return gtk_app_.get(); }

  void add_setup_step(std::string name, SetupStep step);
  void set_open_handler(OpenHandler handler) { open_handler_ = std::move(handler); }

  /// The page's file store (not owned; it must outlive the application's run). The window hands
  /// its values to the page at document start.
  void set_store(FileStore* store) { store_ = store; }

  /// The window `main`, or nullptr before it exists.
  MainWindow* main_window() const { return main_window_.get(); }
  /// Shows `main` and gives it focus (nothing when it does not exist).
  void show_main_window();

  /// Ends the event loop; `run` then returns `status`. The page first hands over whatever it has
  /// not yet stored and answers once that is on disk (waited for at most kQuitWaitMs); a second
  /// quit while it answers ends the loop at once.
  void quit(int status = 0);

  /// Registers with the session bus before anything else is opened: true when another instance is
  /// already the primary one (a later `run` hands it the links). Without a bus every launch counts
  /// as primary here; the data folder's lock decides (instance.h).
  Result<bool> register_instance();

  /// Runs the application with these arguments (argv[0] first) and returns the exit status.
  int run(const std::vector<std::string>& args);

 private:
  Result<void> ensure_main_window();
  /// The session is ending: the page hands over what it holds, the store writes it, and logging
  /// out waits for that (an inhibitor held until then).
  void store_before_session_end();
  void stop_with(const std::string& error);

  Context context_;
  Bridge bridge_;
  GRef<GtkApplication> gtk_app_;
  std::unique_ptr<MainWindow> main_window_;
  std::vector<std::pair<std::string, SetupStep>> setup_steps_;
  OpenHandler open_handler_;
  FileStore* store_ = nullptr;
  GRef<GObject> theme_settings_;
  std::vector<unsigned int> signal_sources_;
  int exit_status_ = 0;
  bool exit_status_set_ = false;
  bool quitting_ = false;
  bool running_ = false;
  bool tray_host_ = false;  // a StatusNotifierWatcher is on the session bus: the tray can be shown
  unsigned int tray_host_watch_ = 0;  // `run` has started: launches handed over before that are not served
  unsigned int quit_timeout_ = 0;
  GRef<GCancellable> quit_cancel_;
};

/// The whole program: `int main(argc, argv) { return kelto::run(argc, argv); }`.
int run(int argc, char** argv);

}  // namespace kelto
