// The tray menu's entries and actions, and the symbolic tray image.
#include <gtest/gtest.h>

#include <array>

#include "tray.h"

namespace kelto {
namespace {

TEST(TrayMenu, ShowComesBeforeQuitWithTheirTexts) {
  const auto& items = tray_menu_items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].id, "show");
  EXPECT_EQ(items[0].label, "Show Kelto");
  EXPECT_EQ(items[1].id, "quit");
  EXPECT_EQ(items[1].label, "Quit Kelto");
}

TEST(TrayMenu, EachIdMapsToItsActionAndUnknownIdsDoNothing) {
  EXPECT_EQ(tray_action_for("show"), TrayAction::kShowWindow);
  EXPECT_EQ(tray_action_for("quit"), TrayAction::kQuit);
  for (const char* id : {"", "Show", "quit ", "hide", "about"}) EXPECT_EQ(tray_action_for(id), TrayAction::kNone) << id;
}

TEST(TrayImage, TheSymbolicFormKeepsTheShapeInOneColourAndCutsOutLightDetails) {
  // Red body, white detail, transparent background.
  std::array<unsigned char, 12> px{0xe5, 0x53, 0x3d, 0xff, 0xff, 0xff, 0xff, 0xff, 0x10, 0x20, 0x30, 0x00};
  make_symbolic(px.data(), 3, 1, 12, 0xbebebe);
  EXPECT_EQ(px[0], 0xbe);
  EXPECT_EQ(px[3], 0xff);  // the body stays opaque
  EXPECT_EQ(px[7], 0x00);  // the white detail becomes a hole
  EXPECT_EQ(px[11], 0x00);  // the background stays clear
  EXPECT_EQ(px[8], 0xbe);
}

}  // namespace
}  // namespace kelto
