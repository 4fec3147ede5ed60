// When the data folder or the store cannot be read at start: what the user is told, and the dialog
// that tells it (instead of one line on a standard error nobody sees when started from the menu).
#pragma once

#include <string>

namespace kelto {

struct DataProblem {
  std::string error;        // what failed, naming the file or folder and the reason
  std::string data_dir;     // opened by "Open Data Folder"
  std::string backups_dir;  // where the copies of the planner are
};

struct DataProblemText {
  std::string title;
  std::string body;
};

/// The dialog's text: what failed (the file and the reason), that nothing was changed, and where
/// the backups are.
DataProblemText data_problem_text(const DataProblem& problem);

/// Shows the problem in a dialog (GTK must be initialised) with "Open Data Folder", which opens the
/// folder (or the nearest one that exists) in the file manager and keeps the dialog, and "Quit".
/// Returns when the user quits.
void show_data_problem(const DataProblem& problem);

}  // namespace kelto
