// The GTK side of the deep-link relay: GApplication's `open` (a cold start with a URI, or a second
// launch handing its URI over D-Bus) feeds the relay; the page's readiness gates delivery.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>

#include "app.h"
#include "deeplink.h"

namespace kelto {

Result<void> install_deep_link_relay(App& app) {
  MainWindow* window = app.main_window();
  if (!window || !window->web_view()) return fail("the window `main` does not exist");

  auto relay = std::make_shared<DeepLinkRelay>(DeepLinkRelay::Target{
      .has_window = [&app] { return app.main_window() != nullptr; },
      .show_and_focus = [&app] { app.show_main_window(); },
      .emit =
          [&app](const std::string& url) {
            return app.bridge().emit_event("deep-link", nlohmann::json(url).dump(
                                                             -1, ' ', false, nlohmann::json::error_handler_t::replace));
          },
  });

  // Links wait until the page says its listener is in place (`deep_link_ready`): WebKit reports a
  // finished load before the page's module scripts have run. A new load holds them again.
  WebKitWebView* view = window->web_view();
  app.bridge().add_command("deep_link_ready", [relay](const Json&, const Reply& reply) {
    reply(Json(nullptr));
    relay->set_page_ready(true);
  });
  g_signal_connect_data(
      view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto& r = *static_cast<std::shared_ptr<DeepLinkRelay>*>(data);
        if (event == WEBKIT_LOAD_STARTED) r->set_page_ready(false);
      }),
      new std::shared_ptr<DeepLinkRelay>(relay) /* keeps the relay while the view lives */,
      [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<DeepLinkRelay>*>(data); },
      GConnectFlags(0));

  app.set_open_handler([relay](App&, const std::vector<std::string>& uris) {
    // Each URI of one launch is its own link, handled in the order given.
    for (const auto& uri : uris) relay->on_payload(deep_link_payload(uri));
  });
  return {};
}

}  // namespace kelto
