/*
 * Turns a failure description into the dialog's title and body by plain string work, without GTK.
 */
#include "data_problem.h"

#include <cctype>

namespace kelto {

DataProblemText data_problem_text(const DataProblem& problem) {
  std::string error = problem.error;
  if (!error.empty()) error[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(error[0])));
  // "cannot read x" ends up as "Cannot read x."; text that already ends in a full stop gets no
  // second one.
  if (!error.empty() && error.back() != '.') error += '.';
  return {"Kelto cannot open your planner",
          error + "\n\nNothing has been changed or overwritten. Copies of your planner are kept in " +
              problem.backups_dir + ".\n\nMove the damaged file out of the way (or restore it from a backup), "
                                   "then start Kelto again."};
}

}  // namespace kelto
