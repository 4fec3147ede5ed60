// The tray icon `main` (StatusNotifierItem through AppIndicator) and its menu: "Show Kelto" and
// "Quit Kelto".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace kelto {

class App;

/// One entry of the tray menu: its id and its text.
struct TrayItem {
  std::string id;
  std::string label;
};

/// The menu, in order: `show` "Show Kelto", `quit` "Quit Kelto".
const std::vector<TrayItem>& tray_menu_items();

enum class TrayAction { kNone, kShowWindow, kQuit };

/// What choosing the item `id` does; unknown ids do nothing.
TrayAction tray_action_for(std::string_view id);

/// Recolours an RGBA image (rows of `stride` bytes) into a one-colour symbolic silhouette: each
/// pixel keeps its coverage, light details inside the shape become holes, and the colour becomes
/// `rgb`. This is how the coloured tray image serves as a template icon.
void make_symbolic(unsigned char* pixels, int width, int height, int stride, unsigned rgb);

/// The setup step for the tray: builds the menu, creates the icon and attaches the handlers. An icon
/// that cannot be created leaves the application without a tray; start-up goes on.
Result<void> install_tray(App& app);

}  // namespace kelto
