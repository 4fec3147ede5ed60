// Page downloads: the name a save dialog offers, the folder it opens in, and the saved path.
#include "downloads.h"

#include <gtest/gtest.h>

#include <string>

namespace kelto {
namespace {

TEST(DownloadName, OnlyTheLastPartOfTheSuggestedNameIsOfferedWithoutLeadingDots) {
  struct Case {
    std::string suggested;
    std::string offered;
  };
  // Slash and backslash both separate parts. Leading dots and spaces go together, so " . .x"
  // becomes "x"; control characters and broken UTF-8 bytes are dropped, and an empty rest becomes
  // "download". The literals are split because a hex escape would swallow a following letter such
  // as b or c, and the one with a NUL needs its length, 11, to reach past it.
  const Case cases[] = {
      {"Launch plan.md", "Launch plan.md"},
      {"note.txt", "note.txt"},
      {"../../etc/passwd", "passwd"},
      {"/tmp/evil.sh", "evil.sh"},
      {"C:\\Users\\me\\report.html", "report.html"},
      {"folder/", "download"},
      {".bashrc", "bashrc"},
      {"...hidden.md", "hidden.md"},
      {" . .x", "x"},
      {"..", "download"},
      {".", "download"},
      {"", "download"},
      {"   ", "download"},
      {"name.md   ", "name.md"},
      {std::string("a\x01"
                   "b\x7f"
                   "c\n.md"),
       "abc.md"},
      {std::string("bad\xff\xfe"
                   "byte.md"),
       "badbyte.md"},
      {std::string("nul\0byte.md", 11), "nulbyte.md"},
      {"Caf\xc3\xa9 \xe2\x80\x94 notes.md", "Caf\xc3\xa9 \xe2\x80\x94 notes.md"},
      {std::string("trunc\xe2\x80"), "trunc"},
      {"a/b\\..c", "c"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_download_name(c.suggested), c.offered) << c.suggested;
}

TEST(DownloadName, AVeryLongNameIsCutTo255BytesKeepingItsExtensionAndWholeCharacters) {
  const std::string long_ascii = std::string(300, 'a') + ".md";
  const std::string got = safe_download_name(long_ascii);
  EXPECT_EQ(got.size(), 255u);
  // 252 bytes of the name and 3 of the extension make up the 255.
  EXPECT_EQ(got.substr(252), ".md");

  std::string long_utf8;
  for (int i = 0; i < 200; ++i) long_utf8 += "\xc3\xa9";  // 400 bytes of "é"
  const std::string cut = safe_download_name(long_utf8 + ".txt");
  // The extension leaves 251 bytes for the name. Each "é" takes two, so 125 of them fit in 250
  // bytes and the result may fall one short of the limit.
  EXPECT_LE(cut.size(), 255u);
  EXPECT_EQ(cut.substr(cut.size() - 4), ".txt");
  EXPECT_EQ((cut.size() - 4) % 2, 0u) << "no character is split";

  const std::string no_ext = safe_download_name(std::string(400, 'b'));
  // Without an extension the whole 255 bytes go to the name.
  EXPECT_EQ(no_ext, std::string(255, 'b'));
}

TEST(DownloadFolder, TheDialogOpensInDownloadsElseHome) {
  struct Case {
    const char* downloads;
    const char* home;
    const char* folder;
  };
  // Null and an empty string both count as not set, for either folder. The root is the last
  // resort, so the dialog always gets a folder to open.
  const Case cases[] = {
      {"/home/me/Downloads", "/home/me", "/home/me/Downloads"},
      {nullptr, "/home/me", "/home/me"},
      {"", "/home/me", "/home/me"},
      {nullptr, nullptr, "/"},
      {"", "", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(download_start_folder(c.downloads, c.home), c.folder);
}

TEST(DownloadPath, TheFolderAndNameAreJoinedWithOneSlash) {
  EXPECT_EQ(download_path("/tmp/out", "a.md"), "/tmp/out/a.md");
  EXPECT_EQ(download_path("/tmp/out/", "a.md"), "/tmp/out/a.md");
  // All trailing slashes are folded into one. The root and an empty folder therefore both give
  // "/a.md".
  EXPECT_EQ(download_path("/tmp/out//", "a.md"), "/tmp/out/a.md");
  EXPECT_EQ(download_path("/", "a.md"), "/a.md");
  EXPECT_EQ(download_path("", "a.md"), "/a.md");
}

}  // namespace
}  // namespace kelto
