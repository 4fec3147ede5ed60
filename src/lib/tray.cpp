#include "tray.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app.h"
#include "assets.h"
#include "gobject.h"

namespace kelto {

namespace {

constexpr const char* kTrayId = "main";
constexpr const char* kIconName = "kelto-tray-symbolic";
// The installed symbolic icon (data/icons), which panels recolour to match themselves.
constexpr const char* kInstalledIconName = "com.keltoplan.desktop-symbolic";
constexpr const char* kItemIdKey = "kelto-tray-item-id";
// A mid grey reads on light and dark panels alike (the grey of the stock symbolic icons).
constexpr unsigned kSymbolicGrey = 0xbebebe;

// Writes the symbolic tray image into `dir` (AppIndicator takes icons by name from a folder).
Result<void> write_tray_icon(const std::string& dir) {
  const Asset* asset = find_asset(generated::icon_assets(), "/tray-icon.png");
  if (!asset) return fail("the tray image is not embedded");
  auto png = decompress(*asset);
  if (!png) return fail(png.error());
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_data(png->data(), static_cast<gssize>(png->size()), nullptr);
  g_autoptr(GError) error = nullptr;
  g_autoptr(GdkPixbuf) loaded = gdk_pixbuf_new_from_stream(stream, nullptr, &error);
  if (!loaded) return fail(std::string("cannot read the tray image: ") + error->message);
  g_autoptr(GdkPixbuf) image = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
  make_symbolic(gdk_pixbuf_get_pixels(image), gdk_pixbuf_get_width(image), gdk_pixbuf_get_height(image),
                gdk_pixbuf_get_rowstride(image), kSymbolicGrey);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string file = dir + "/" + kIconName + ".png";
  if (!gdk_pixbuf_save(image, file.c_str(), "png", &error, nullptr)) {
    return fail("cannot write the tray image: " + std::string(error->message));
  }
  return {};
}

void on_item_activate(GtkMenuItem* item, gpointer data) {
  auto* app = static_cast<App*>(data);
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kItemIdKey));
  switch (tray_action_for(id ? id : "")) {
    case TrayAction::kShowWindow:
      app->show_main_window();
      break;
    case TrayAction::kQuit:
      app->quit(0);
      break;
    case TrayAction::kNone:
      break;
  }
}

}  // namespace

const std::vector<TrayItem>& tray_menu_items() {
  static const std::vector<TrayItem> items{{"show", "Show Kelto"}, {"quit", "Quit Kelto"}};
  return items;
}

TrayAction tray_action_for(std::string_view id) {
  if (id == "show") return TrayAction::kShowWindow;
  if (id == "quit") return TrayAction::kQuit;
  return TrayAction::kNone;
}

void make_symbolic(unsigned char* pixels, int width, int height, int stride, unsigned rgb) {
  const auto r = static_cast<unsigned char>(rgb >> 16), g = static_cast<unsigned char>(rgb >> 8),
             b = static_cast<unsigned char>(rgb);
  for (int y = 0; y < height; ++y) {
    unsigned char* p = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x, p += 4) {
      // Light pixels (all channels high: the white clock hands) are cut out of the silhouette.
      int lightest_floor = std::min({p[0], p[1], p[2]});
      int cut = std::clamp((lightest_floor - 128) * 255 / 127, 0, 255);
      p[3] = static_cast<unsigned char>(p[3] * (255 - cut) / 255);
      p[0] = r;
      p[1] = g;
      p[2] = b;
    }
  }
}

Result<void> install_tray(App& app) {
  // The menu: a failure to build it aborts start-up.
  GtkWidget* menu = gtk_menu_new();
  if (!menu) return fail("cannot build the tray menu");
  g_object_ref_sink(menu);
  GRef<GtkWidget> menu_ref(menu);
  GtkWidget* show_item = nullptr;
  for (const auto& entry : tray_menu_items()) {
    GtkWidget* item = gtk_menu_item_new_with_label(entry.label.c_str());
    if (!item) return fail("cannot build the tray menu item `" + entry.id + "`");
    g_object_set_data_full(G_OBJECT(item), kItemIdKey, g_strdup(entry.id.c_str()), g_free);
    g_signal_connect(item, "activate", G_CALLBACK(on_item_activate), &app);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    if (entry.id == "show") show_item = item;
  }
  gtk_widget_show_all(menu);

  // Installed, the icon comes from the icon theme; otherwise the embedded image is written where
  // AppIndicator can find it.
  const char* icon_name = kIconName;
  std::string icon_dir = app.context().paths.cache_dir + "/tray";
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), kInstalledIconName)) {
    icon_name = kInstalledIconName;
  } else if (auto written = write_tray_icon(icon_dir); !written) {
    std::fprintf(stderr, "[Tray] %s\n", written.error().c_str());
  }

  AppIndicator* indicator = app_indicator_new_with_path(
      kTrayId, icon_name, APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icon_dir.c_str());
  if (!indicator) {
    std::fprintf(stderr, "[Tray] the tray icon could not be created; running without it\n");
    return {};
  }
  // The icon lives as long as the application.
  g_object_set_data_full(G_OBJECT(app.gtk_app()), "kelto-tray", indicator, g_object_unref);
  g_object_set_data_full(G_OBJECT(app.gtk_app()), "kelto-tray-menu", menu_ref.release(), g_object_unref);

  app_indicator_set_title(indicator, std::string(kProductName).c_str());  // the tooltip and accessible name
  app_indicator_set_icon_full(indicator, icon_name, std::string(kProductName).c_str());
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  // The menu opens on a click; the desktop's secondary activation (a middle click) shows the window.
  app_indicator_set_secondary_activate_target(indicator, show_item);
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  return {};
}

}  // namespace kelto
