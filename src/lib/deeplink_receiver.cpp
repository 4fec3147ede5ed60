// The GTK side of the deep-link relay: GApplication's `open` (a cold start with a URI, or a second
// launch handing its URI over D-Bus) feeds the relay; the web view's load state gates delivery.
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

  // The page registers its listener while its scripts first run, so links wait for the load to
  // finish; a reload (the web process was replaced) holds them again until it is done.
  WebKitWebView* view = window->web_view();
  relay->set_page_ready(!webkit_web_view_is_loading(view) && webkit_web_view_get_uri(view) != nullptr &&
                        webkit_web_view_get_estimated_load_progress(view) >= 1.0);
  g_signal_connect_data(
      view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto& r = *static_cast<std::shared_ptr<DeepLinkRelay>*>(data);
        if (event == WEBKIT_LOAD_STARTED) r->set_page_ready(false);
        if (event == WEBKIT_LOAD_FINISHED) r->set_page_ready(true);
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
