/*
 * Finds files embedded as Brotli-compressed bytes and gets them ready to serve. asset_path_for
 * turns a request path into the form the table keys have, find_asset searches a sorted table for
 * it, decompress restores the bytes and mime_type_for picks the content type. The functions share
 * no state and only read the tables.
 */
#include "assets.h"
#include "percent.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace kelto {

const Asset* find_asset(std::span<const Asset> table, std::string_view path) {
  auto it = std::lower_bound(table.begin(), table.end(), path,
                             [](const Asset& a, std::string_view p) { return a.path < p; });
  // For a missing path lower_bound gives the end or the next greater entry, so both cases are
  // ruled out here.
  if (it == table.end() || it->path != path) return nullptr;
  return &*it;
}

Result<std::string> decompress(const Asset& asset) {
  std::string out(asset.size, '\0');
  // Goes in as the room in the buffer and comes back as the bytes written, so a stream shorter
  // than the recorded size is caught below.
  std::size_t decoded = asset.size;
  auto status = BrotliDecoderDecompress(asset.compressed_size, reinterpret_cast<const uint8_t*>(asset.data),
                                        &decoded, reinterpret_cast<uint8_t*>(out.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size) {
    return fail("cannot decompress " + std::string(asset.path));
  }
  return out;
}


std::string asset_path_for(std::string_view request_path) {
  std::string path = percent_decode(request_path);
  // Must come before back(), which needs a non-empty string: an empty path becomes "/" and then
  // "/index.html".
  if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
  if (path.back() == '/') path += "index.html";
  return path;
}

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
      {".html", "text/html"},        {".js", "text/javascript"},
      {".mjs", "text/javascript"},   {".css", "text/css"},
      {".json", "application/json"}, {".webmanifest", "application/manifest+json"},
      {".map", "application/json"},  {".svg", "image/svg+xml"},
      {".png", "image/png"},         {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},       {".gif", "image/gif"},
      {".webp", "image/webp"},       {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},      {".woff", "font/woff"},
      {".ttf", "font/ttf"},          {".txt", "text/plain"},
      {".md", "text/markdown"},      {".wav", "audio/wav"},
      {".mp3", "audio/mpeg"},        {".wasm", "application/wasm"},
  }};
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "/v1.2/readme" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  std::string ext(path.substr(dot));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return type;
  }
  return "application/octet-stream";
}

}  // namespace kelto
