// The GTK side of page downloads: WebKit asks for a destination once a download has its response;
// the answer waits for a native save dialog, and a cancelled dialog cancels the download before
// anything is written.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <string>

#include "downloads.h"
#include "gobject.h"

namespace kelto {

namespace {

constexpr const char* kFailedMark = "kelto-download-failed";

/// Sends the download to the file `path` (the 4.1 API takes a file URI); cancels it when the path
/// cannot be made into one.
void set_destination(WebKitDownload* download, const std::string& path) {
  g_autoptr(GError) error = nullptr;
  g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (!uri) {
    std::fprintf(stderr, "[Downloads] cannot save to %s: %s\n", path.c_str(), error ? error->message : "");
    webkit_download_cancel(download);
    return;
  }
  webkit_download_set_destination(download, uri);
}

void report_outcome(WebKitDownload* download) {
  g_signal_connect(
      download, "failed", G_CALLBACK(+[](WebKitDownload* d, GError* error, gpointer) {
        g_object_set_data(G_OBJECT(d), kFailedMark, GINT_TO_POINTER(1));
        const bool cancelled =
            error && g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
        if (cancelled) {
          std::fprintf(stderr, "[Downloads] cancelled\n");
        } else {
          std::fprintf(stderr, "[Downloads] failed: %s\n", error ? error->message : "unknown error");
        }
      }),
      nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, gpointer) {
                     if (g_object_get_data(G_OBJECT(d), kFailedMark)) return;
                     const char* uri = webkit_download_get_destination(d);
                     g_autofree char* path = uri ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr;
                     std::fprintf(stderr, "[Downloads] saved %s\n", path ? path : (uri ? uri : ""));
                   }),
                   nullptr);
}

/// One save dialog waiting for its answer, with the download it decides.
struct PendingSave {
  GRef<WebKitDownload> download;
  GRef<GtkFileChooserNative> chooser;
};

void on_save_response(GtkNativeDialog*, gint response, gpointer data) {
  std::unique_ptr<PendingSave> pending(static_cast<PendingSave*>(data));
  WebKitDownload* download = pending->download.get();
  g_autofree char* path = response == GTK_RESPONSE_ACCEPT
                              ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(pending->chooser.get()))
                              : nullptr;
  if (!path) {
    webkit_download_cancel(download);
    return;
  }
  // The dialog has asked before replacing an existing file.
  webkit_download_set_allow_overwrite(download, TRUE);
  set_destination(download, path);
}

GtkWindow* window_of(WebKitDownload* download) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (!view) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  return GTK_IS_WINDOW(top) && gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
}

gboolean decide_with_dialog(WebKitDownload* download, char* suggested, gpointer) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      "Save File", window_of(download), GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  auto* pending = new PendingSave{retain(download), GRef<GtkFileChooserNative>(chooser)};
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
  const std::string folder =
      download_start_folder(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD), g_get_home_dir());
  gtk_file_chooser_set_current_folder(fc, folder.c_str());
  gtk_file_chooser_set_current_name(fc, safe_download_name(suggested ? suggested : "").c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  g_signal_connect(chooser, "response", G_CALLBACK(on_save_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  // Handled: the download waits until the dialog sets its destination or cancels it.
  return TRUE;
}

gboolean decide_direct(WebKitDownload* download, char* suggested, gpointer data) {
  const auto* dir = static_cast<const std::string*>(data);
  webkit_download_set_allow_overwrite(download, TRUE);
  set_destination(download, download_path(*dir, safe_download_name(suggested ? suggested : "")));
  return TRUE;
}

}  // namespace

void attach_downloads(WebKitWebContext* context, std::string direct_dir) {
  g_signal_connect_data(
      context, "download-started",
      G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer data) {
        const auto* dir = static_cast<const std::string*>(data);
        report_outcome(download);
        if (dir->empty()) {
          g_signal_connect(download, "decide-destination", G_CALLBACK(decide_with_dialog), nullptr);
        } else {
          g_signal_connect(download, "decide-destination", G_CALLBACK(decide_direct),
                           const_cast<std::string*>(dir));
        }
      }),
      new std::string(std::move(direct_dir)),
      +[](gpointer data, GClosure*) { delete static_cast<std::string*>(data); }, GConnectFlags(0));
}

}  // namespace kelto
