// Deep-link payloads and the relay to the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deeplink.h"

namespace kelto {
namespace {

TEST(DeepLinkPayload, TheUrlIsTakenFromAnArrayOrFromBareText) {
  struct Case {
    const char* payload;
    const char* url;
  };
  const Case cases[] = {
      {R"(["kelto://cb?code=1&state=S"])", "kelto://cb?code=1&state=S"},
      {R"(["kelto://a","kelto://b"])", "kelto://a"},
      {R"(  [ "kelto://spaced" ] )", "kelto://spaced"},
      {R"([])", ""},
      {R"([1,"kelto://x"])", ""},
      {R"([null])", ""},
      {R"(["kelto://\u00e9"])", "kelto://\xc3\xa9"},
      {R"("kelto://auth?customToken=abc")", "kelto://auth?customToken=abc"},
      {R"(""kelto://x"")", "kelto://x"},
      {R"(kelto://plain)", "kelto://plain"},
      {R"("kelto://half)", "kelto://half"},
      {R"(["kelto://unterminated)", "[\"kelto://unterminated"},
      {R"(["a",)", "[\"a\","},
      {R"("")", ""},
      {R"(""")", ""},
      {"", ""},
      {R"(kelto://a?q="x")", "kelto://a?q=\"x"},
  };
  for (const auto& c : cases) EXPECT_EQ(deep_link_from_payload(c.payload), c.url) << c.payload;
}

// Written in the receiver's form, a link that ends in a quote survives, which it would not as bare
// text.
TEST(DeepLinkPayload, TheReceiverFormRoundTrips) {
  for (const char* url : {"kelto://cb?code=1&state=S", "kelto://x?q=\"quoted\"", "kelto://ü"}) {
    EXPECT_EQ(deep_link_from_payload(deep_link_payload(url)), url);
  }
}

// Plays the window and the page for the relay and logs what reaches them. The flags are read at
// each call, so a test can change them after the relay is built.
struct Recorder {
  bool window = true;
  bool page = true;
  std::vector<std::string> log;

  // The callbacks hold `this`, so the recorder must outlive the relay and stay where it is.
  DeepLinkRelay relay() {
    return DeepLinkRelay({
        .has_window = [this] { return window; },
        .show_and_focus = [this] { log.push_back("show+focus"); },
        .emit =
            [this](const std::string& url) {
              // False tells the relay that the page did not take the link. Nothing is logged, so
              // the log holds delivered links only.
              if (!page) return false;
              log.push_back("emit " + url);
              return true;
            },
    });
  }
};

TEST(DeepLinkRelay, ALinkShowsAndFocusesTheWindowBeforeThePageReceivesIt) {
  Recorder r;
  auto relay = r.relay();
  relay.set_page_ready(true);
  relay.on_payload(R"(["kelto://cb?code=1&state=S"])");
  EXPECT_EQ(r.log, (std::vector<std::string>{"show+focus", "emit kelto://cb?code=1&state=S"}));
}

TEST(DeepLinkRelay, AnEmptyLinkStopsBeforeTouchingTheWindow) {
  Recorder r;
  auto relay = r.relay();
  relay.set_page_ready(true);
  // Each of these payloads comes down to an empty link, which must not bring the window to the
  // front.
  for (const char* payload : {"[]", "\"\"", ""}) relay.on_payload(payload);
  EXPECT_TRUE(r.log.empty());
}

TEST(DeepLinkRelay, WithoutTheWindowTheLinkIsDropped) {
  Recorder r;
  r.window = false;
  auto relay = r.relay();
  relay.set_page_ready(true);
  relay.on_payload(R"(["kelto://x"])");
  EXPECT_TRUE(r.log.empty());
  // The link is not kept for a later window: the queue waits for a page, not for a window.
  EXPECT_EQ(relay.queued(), 0u);
}

TEST(DeepLinkRelay, LinksArrivingWhileThePageLoadsAreDeliveredInOrderOnceItHasLoaded) {
  Recorder r;
  auto relay = r.relay();
  // A new relay starts with the page not ready. The window is shown as each link arrives, but the
  // link itself waits in the queue.
  relay.on_payload(R"(["kelto://first"])");
  relay.on_payload(R"("kelto://second")");
  EXPECT_EQ(r.log, (std::vector<std::string>{"show+focus", "show+focus"}));
  relay.set_page_ready(true);
  // Emptying the queue does not show the window again, so the two emits follow the two earlier
  // entries directly.
  EXPECT_EQ(r.log, (std::vector<std::string>{"show+focus", "show+focus", "emit kelto://first", "emit kelto://second"}));
  EXPECT_EQ(relay.queued(), 0u);
}

TEST(DeepLinkRelay, ALinkThePageCouldNotTakeWaitsForTheNextLoad) {
  Recorder r;
  r.page = false;
  auto relay = r.relay();
  relay.set_page_ready(true);
  relay.on_payload(R"(["kelto://later"])");
  // The page counted as ready, but `emit` returned false, so the link stays queued instead of
  // being lost.
  EXPECT_EQ(relay.queued(), 1u);
  r.page = true;
  // Going through false and back to true is what a reload looks like to the relay, and it makes
  // the relay try the queue again.
  relay.set_page_ready(false);
  relay.set_page_ready(true);
  EXPECT_EQ(r.log.back(), "emit kelto://later");
}

}  // namespace
}  // namespace kelto
