// The embedded asset tables (generated at build time) and how the shell reads them.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "result.h"

namespace kelto {

/// One embedded file: its path (beginning with "/") and its Brotli-compressed bytes.
struct Asset {
  std::string_view path;
  const char* data;
  std::size_t compressed_size;
  std::size_t size;  // size of the original file
};

/// The entry for `path` in a table sorted by path, or nullptr.
const Asset* find_asset(std::span<const Asset> table, std::string_view path);

/// The original bytes of an entry.
Result<std::string> decompress(const Asset& asset);

/// The asset path a request path names: percent-decoded, "/" and directories mapped to their
/// index.html. Query and fragment are not part of a request path.
std::string asset_path_for(std::string_view request_path);

/// The MIME type served for a path, by its extension ("application/octet-stream" when unknown).
std::string_view mime_type_for(std::string_view path);

namespace generated {
std::span<const Asset> page_assets();  // www/ and the runtime files of runtime-assets.json
std::span<const Asset> icon_assets();  // icons/
}  // namespace generated

}  // namespace kelto
