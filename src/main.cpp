// Kelto — Pomodoro Planner: the desktop shell's entry point.
#include "lib/app.h"

int main(int argc, char** argv) { return kelto::run(argc, argv); }
