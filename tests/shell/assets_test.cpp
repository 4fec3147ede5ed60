// The embedded asset tables: every entry is the source file, byte for byte; lookups and types.
#include "assets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kelto {
namespace {

// Checks the asset tables built into the program against the source files they were made from, and
// tests the helpers that turn a request path into an asset path and a content type. A manifest is
// a text file whose rows pair an asset path with its source file, separated by a tab. The round
// trip reads the manifest, looks up and decompresses each entry, and compares the bytes with the
// file on disk, so the manifests and sources must be present when the tests run.
struct ManifestRow {
  std::string path;
  std::string source;
};

std::vector<ManifestRow> read_manifest(const char* file) {
  std::ifstream in(file);
  std::vector<ManifestRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    auto tab = line.find('\t');
    // Splits at the first tab and skips a line without one. A manifest that cannot be opened gives
    // no rows, which the caller treats as a failure.
    if (tab != std::string::npos) rows.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return rows;
}

std::string read_file(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Returns void because the ASSERT macros need it; a failed one leaves this function with the
// remaining rows unchecked.
void expect_round_trip(std::span<const Asset> table, const char* manifest) {
  auto rows = read_manifest(manifest);
  ASSERT_FALSE(rows.empty()) << manifest;
  // The loop goes only from manifest to table, so this count is what reveals a table entry the
  // manifest lacks.
  EXPECT_EQ(rows.size(), table.size()) << "the table and its manifest list the same entries";
  for (const auto& row : rows) {
    const Asset* asset = find_asset(table, row.path);
    ASSERT_NE(asset, nullptr) << row.path;
    auto bytes = decompress(*asset);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    // Compares inside EXPECT_TRUE so that a mismatch prints the two names and not the contents of
    // both files.
    EXPECT_TRUE(bytes.value() == read_file(row.source)) << row.path << " differs from " << row.source;
  }
}

TEST(Assets, EveryEmbeddedPageFileDecompressesToItsSourceByteForByte) {
  expect_round_trip(generated::page_assets(), KELTO_PAGE_MANIFEST);
}

TEST(Assets, EveryEmbeddedIconDecompressesToItsSourceByteForByte) {
  expect_round_trip(generated::icon_assets(), KELTO_ICON_MANIFEST);
}

TEST(Assets, ThePageTableHoldsThePageItsCompanionsAndTheRuntimeFiles) {
  for (const char* path :
       {"/index.html", "/manifest.json", "/sw.js", "/favicon.ico", "/icon-192.png", "/icon-512.png",
        "/apple-touch-icon.png", "/apple-touch-icon-152x152.png", "/kelt-og-image.png",
        "/vendor/firebase/firebase-app-compat.js", "/vendor/firebase/firebase-auth-compat.js",
        "/vendor/firebase/firebase-firestore-compat.js"}) {
    EXPECT_NE(find_asset(generated::page_assets(), path), nullptr) << path;
  }
}

TEST(Assets, TheIconTableHoldsTheApplicationAndTrayIcons) {
  for (const char* path :
       {"/32x32.png", "/128x128.png", "/128x128@2x.png", "/icon.ico", "/icon.icns", "/tray-icon.png"}) {
    EXPECT_NE(find_asset(generated::icon_assets(), path), nullptr) << path;
  }
}

TEST(Assets, TablesAreSortedByPathWithoutDuplicates) {
  for (auto table : {generated::page_assets(), generated::icon_assets()}) {
    // Strictly less, so two equal neighbours fail as well as two in the wrong order.
    for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].path, table[i].path);
  }
}

TEST(Assets, AnUnknownPathIsNotFound) {
  // Lookup is exact about case, the leading slash and a trailing one. "" and "/" reach the index
  // page only after asset_path_for has mapped them.
  for (const char* path :
       {"/nope.html", "", "/", "index.html", "/index.htm", "/index.html/", "/INDEX.HTML", "/vendor/"}) {
    EXPECT_EQ(find_asset(generated::page_assets(), path), nullptr) << path;
  }
}

TEST(Assets, RequestPathsMapToAssetPaths) {
  // A path ending in a slash gets index.html added. %20 is decoded, while %zz and the cut-off %2
  // are not valid escapes and stay as written.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/core/dom.js", "/core/dom.js"},
      {"/notes/", "/notes/index.html"},
      {"/a%20b.png", "/a b.png"},
      {"/bad%zzescape", "/bad%zzescape"},
      {"/end%2", "/end%2"},
  };
  for (const auto& [request, expected] : cases) EXPECT_EQ(asset_path_for(request), expected) << request;
}

TEST(Assets, ContentTypesFollowTheExtension) {
  // The extension's case does not matter, and a dot in a folder name, as in /dir.v2/file, does not
  // count as one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/index.html", "text/html"},
      {"/main.js", "text/javascript"},
      {"/styles/index.css", "text/css"},
      {"/manifest.json", "application/json"},
      {"/icon-192.png", "image/png"},
      {"/favicon.ico", "image/x-icon"},
      {"/vendor/fonts/montserrat/montserrat-latin-400-normal.woff2", "font/woff2"},
      {"/sounds/chime.WAV", "audio/wav"},
      {"/icons/mark.svg", "image/svg+xml"},
      {"/LICENSE", "application/octet-stream"},
      {"/dir.v2/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(mime_type_for(path), type) << path;
}

}  // namespace
}  // namespace kelto
