/*
 * Shows the text from data_problem_text in a modal GTK dialog and blocks until the user leaves it.
 * Opening the data folder hands a URI to the desktop's file manager and returns to the same
 * dialog; any other response ends the loop.
 */
#include <gtk/gtk.h>

#include <cstdio>
#include <filesystem>

#include "data_problem.h"

namespace kelto {

namespace {

// Positive, because GTK keeps the negative response ids for itself.
constexpr int kOpenFolder = 1;

// The folder itself, or the nearest folder above it that exists (a folder that could not be made).
std::string existing_folder(const std::string& dir) {
  std::error_code ec;
  // With only /home/u present, /home/u/a/b climbs to /home/u. The root is its own parent, which
  // ends the climb there.
  std::filesystem::path p(dir);
  while (!p.empty() && !std::filesystem::is_directory(p, ec) && p != p.parent_path()) p = p.parent_path();
  return p.string();
}

void open_folder(const std::string& dir) {
  g_autoptr(GError) error = nullptr;
  g_autofree char* uri = g_filename_to_uri(existing_folder(dir).c_str(), nullptr, &error);
  if (!uri || !g_app_info_launch_default_for_uri(uri, nullptr, &error))
    std::fprintf(stderr, "Kelto: cannot open %s: %s\n", dir.c_str(), error ? error->message : "unknown error");
}

}  // namespace

void show_data_problem(const DataProblem& problem) {
  const DataProblemText text = data_problem_text(problem);
  // The texts go in as arguments to "%s", so a percent sign in a path is not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s",
                                             text.title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.body.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Kelto");
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Open Data Folder", kOpenFolder, "Quit", GTK_RESPONSE_CLOSE, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  while (gtk_dialog_run(GTK_DIALOG(dialog)) == kOpenFolder) open_folder(problem.data_dir);
  gtk_widget_destroy(dialog);
}

}  // namespace kelto
