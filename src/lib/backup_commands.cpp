// The GTK side of the backups: the daily check on the main loop, the writing on a worker thread,
// the page's `backup_now` and `planner_export` commands and the save dialog of the export.
#include <gtk/gtk.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <utility>

#include "backups.h"
#include "bridge.h"
#include "filestore.h"

namespace kelto {

namespace fs = std::filesystem;

namespace {

constexpr guint kDailyCheckSeconds = 600;

// Copies the map on the calling thread, so that a worker works from its own snapshot and never
// reads the store while the main thread may be changing it.
StoreTexts current_values(const FileStore& store) {
  StoreTexts values;
  for (const auto& [key, text] : store.values()) values.emplace(key, text);
  return values;
}

// State shared by the timer and the daily worker. The flag is atomic because the worker clears it
// while the main loop reads it.
struct Daily {
  fs::path dir;
  const FileStore* store;
  std::atomic<bool> writing{false};
};

void check_daily(Daily& daily) {
  // An empty store is skipped because its file would count as today's backup and block the real
  // one until tomorrow.
  if (daily.writing.load() || daily.store->values().empty()) return;
  std::string name = backup_file_name(local_now(), false);
  std::error_code ec;
  if (fs::exists(daily.dir / name, ec)) return;
  // Set before the thread starts: set afterwards, it could overwrite the worker's own reset and
  // stop all later checks.
  daily.writing = true;
  try {
    std::thread([&daily, name, values = current_values(*daily.store), created = iso_utc_now()] {
      auto written = write_backup(daily.dir, name, planner_document(values, created));
      if (written)
        std::printf("Kelto: planner backed up to %s\n", written->c_str());
      else
        std::fprintf(stderr, "Kelto: daily backup failed: %s\n", written.error().c_str());
      std::fflush(stdout);
      // Cleared after a failure as well. Today's file is then still missing, so the next check
      // tries again.
      daily.writing = false;
    }).detach();
  } catch (const std::system_error& e) {
    // No worker exists to clear the flag when the thread could not be started.
    daily.writing = false;
    std::fprintf(stderr, "Kelto: daily backup failed: %s\n", e.what());
  }
}

// Carries the snapshot and the pending reply from opening the dialog to its response; the response
// handler owns and frees it.
struct ExportRequest {
  StoreTexts values;
  Reply reply;
};

void on_export_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<ExportRequest> request(static_cast<ExportRequest*>(data));
  // The name is taken from the dialog before the reference to it is dropped.
  g_autofree char* chosen =
      response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) : nullptr;
  g_object_unref(dialog);
  // Cancelling is a normal answer with a null path, not an error.
  if (!chosen) return request->reply(Json{{"path", nullptr}});
  fs::path path(chosen);
  Bridge::run_in_thread(
      [path, values = std::move(request->values), created = iso_utc_now()]() -> Result<Json> {
        fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
        auto written = write_file_atomic(dir, path.filename().string(), planner_document(values, created));
        if (!written) return fail("cannot write " + path.string() + ": " + written.error());
        return Json{{"path", path.string()}};
      },
      std::move(request->reply));
}

void ask_where_to_export(const FileStore& store, Reply reply) {
  GtkWindow* parent = nullptr;
  if (GApplication* app = g_application_get_default(); app && GTK_IS_APPLICATION(app))
    parent = gtk_application_get_active_window(GTK_APPLICATION(app));
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new("Export Planner", parent, GTK_FILE_CHOOSER_ACTION_SAVE,
                                                             "_Export", "_Cancel");
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  std::string name = backup_file_name(local_now(), false);
  // Replaces the six characters "kelto-", giving "kelto-planner-2026-12-16.json".
  // is_backup_file_name does not accept that form, so an export saved under this name in the
  // backups folder is never pruned.
  name.replace(0, 6, "kelto-planner-");
  gtk_file_chooser_set_current_name(chooser, name.c_str());
  GtkFileFilter* filter = gtk_file_filter_new();  // the chooser takes it
  gtk_file_filter_set_name(filter, "Kelto planner (*.json)");
  gtk_file_filter_add_pattern(filter, "*.json");
  gtk_file_chooser_add_filter(chooser, filter);

  // The values are those at the moment the dialog opens; changes made while it is showing are not
  // exported.
  auto* request = new ExportRequest{current_values(store), std::move(reply)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_export_response), request);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

void start_daily_backups(const fs::path& dir, const FileStore& store) {
  // Lives as long as the process: the timer and a running worker both hold it.
  static Daily* daily = nullptr;
  // Later calls do nothing, even with another folder or store. The store given first must outlive
  // the timer.
  if (daily) return;
  daily = new Daily{dir, &store};
  // A backup cut short (power loss, a kill) leaves its temporary file; nothing else removes it.
  remove_leftover_backup_temps(dir);
  // The timer first fires after a full interval, so the first check is made here.
  check_daily(*daily);
  g_timeout_add_seconds(kDailyCheckSeconds, [](gpointer) -> gboolean {
    check_daily(*daily);
    return G_SOURCE_CONTINUE;
  }, nullptr);
}

// The store is captured by reference and must outlive the registered commands, while the folder is
// copied into them.
void register_backup_commands(Bridge& bridge, const FileStore& store, fs::path dir) {
  bridge.add_command("backup_now", [&store, dir](const Json&, const Reply& reply) {
    // The captures are evaluated here on the calling thread, so the values, the name and the
    // created time belong to the moment of the command and not to when the worker gets to run.
    Bridge::run_in_thread(
        [dir, values = current_values(store), name = backup_file_name(local_now(), true),
         created = iso_utc_now()]() -> Result<Json> {
          auto written = write_backup(dir, name, planner_document(values, created));
          if (!written) return fail(written.error());
          return Json{{"path", written->string()}};
        },
        reply);
  });
  bridge.add_command("planner_export", [&store](const Json&, const Reply& reply) { ask_where_to_export(store, reply); });
}

}  // namespace kelto
