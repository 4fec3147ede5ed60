// The main window `main`: a GTK window hosting the web view on the embedded page.
#pragma once

#include <memory>
#include <string>

#include "config.h"
#include "gobject.h"
#include "result.h"

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace kelto {

class Bridge;

class MainWindow {
 public:
  /// Creates the window from its configuration (size, minimum, centred, title), the web view with its
  /// data directory, asset scheme, bridge script and console output, and starts loading the page.
  /// A close request hides the window; the page keeps running.
  static Result<std::unique_ptr<MainWindow>> create(GtkApplication* app, const Context& context,
                                                    Bridge& bridge);

  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  ~MainWindow();

  const std::string& label() const { return label_; }
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }

  /// Shows the window and gives it focus.
  void present();
  void hide();
  bool is_visible() const;

 private:
  MainWindow() = default;

  std::string label_;
  GRef<WebKitWebContext> web_context_;
  GRef<WebKitUserContentManager> content_manager_;
  GtkWindow* window_ = nullptr;    // owned by GTK's toplevel list; destroyed in the destructor
  WebKitWebView* view_ = nullptr;  // child of window_
  Bridge* bridge_ = nullptr;
  std::string test_eval_file_;
  bool loaded_once_ = false;
};

}  // namespace kelto
