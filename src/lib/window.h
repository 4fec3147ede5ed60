// The main window `main`: a GTK window hosting the web view on the embedded page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config.h"
#include "gobject.h"
#include "recovery.h"
#include "result.h"

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWindow GtkWindow;
typedef struct _GtkStack GtkStack;
typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitUserScript WebKitUserScript;

namespace kelto {

class Bridge;
class FileStore;

class MainWindow {
 public:
  /// Creates the window from its configuration (size, minimum, centred, title), the web view with its
  /// data directory, asset scheme, bridge script and console output, and starts loading the page.
  /// A close request hides the window (unless a close handler is set); the page keeps running. `store` (may be null; must outlive
  /// the window) gives every new document of the page the stored values as they are then.
  static Result<std::unique_ptr<MainWindow>> create(GtkApplication* app, const Context& context,
                                                    Bridge& bridge, const FileStore* store = nullptr);

  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  ~MainWindow();

  const std::string& label() const { return label_; }
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }

  /// Shows the window and gives it focus.
  void present();
  void hide();
  /// What a close request does instead of hiding the window (the application decides whether there
  /// is a tray to keep running in).
  void set_close_handler(std::function<void()> handler) { close_handler_ = std::move(handler); }
  bool is_visible() const;

 private:
  MainWindow() = default;
  /// (Re)installs the bridge script with the store's current values.
  void install_bridge_script();
  /// The page's web process ended: reload, or after too many ends in a row show the message.
  void page_process_ended(int reason);
  /// The message shown instead of the page, with its Reload button.
  GtkWidget* make_crash_message();

  struct UserScriptUnref {
    void operator()(WebKitUserScript* script) const;
  };

  std::string label_;
  GRef<WebKitWebContext> web_context_;
  GRef<WebKitUserContentManager> content_manager_;
  GtkWindow* window_ = nullptr;    // owned by GTK's toplevel list; destroyed in the destructor
  WebKitWebView* view_ = nullptr;  // child of stack_
  GtkStack* stack_ = nullptr;      // child of window_: the page, or the message after repeated crashes
  GtkWidget* reload_button_ = nullptr;
  CrashReloads crash_reloads_;
  Bridge* bridge_ = nullptr;
  const FileStore* store_ = nullptr;
  std::vector<std::string> origins_;
  nlohmann::json page_config_;
  std::unique_ptr<WebKitUserScript, UserScriptUnref> bridge_script_;
  std::uint64_t script_generation_ = 0;  // the store's generation the installed script carries
  std::string test_eval_file_;
  bool loaded_once_ = false;
  std::function<void()> close_handler_;
};

}  // namespace kelto
