// The rules of page downloads without GTK: the offered name and the folder the dialog opens in.
#include "downloads.h"

#include <cstddef>

namespace kelto {

namespace {

constexpr std::size_t kMaxNameBytes = 255;
// Counts the dot, so ".json" is 5 bytes.
constexpr std::size_t kMaxKeptExtensionBytes = 16;

/// Length of the valid UTF-8 sequence at `i`, or 0 when the bytes there are not one.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = 0;
  // The smallest code point that needs this many bytes; anything lower is an overlong form and is
  // refused below.
  unsigned min = 0;
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  // Keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  unsigned cp = b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // E0 80 80 decodes to 0, below 0x800, and is refused; so are surrogates and values past
  // U+10FFFF.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

/// `s` cut to at most `max` bytes without splitting a UTF-8 sequence (`s` is valid UTF-8).
std::string_view cut_utf8(std::string_view s, std::size_t max) {
  if (s.size() <= max) return s;
  // `end` is the first byte dropped. While it is a continuation byte the cut lies inside a
  // character, so it moves back to that character's lead byte.
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return s.substr(0, end);
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  const std::size_t slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);

  std::string name;
  for (std::size_t i = 0; i < suggested.size();) {
    const std::size_t n = utf8_sequence(suggested, i);
    if (n == 0) {
      // Skips a single byte, so valid text right after a broken sequence is kept.
      ++i;
      continue;
    }
    const auto b = static_cast<unsigned char>(suggested[i]);
    if (n > 1 || (b >= 0x20 && b != 0x7F)) name.append(suggested.substr(i, n));
    i += n;
  }

  // ". .notes.txt" becomes "notes.txt"; a name of dots and spaces alone becomes empty and takes
  // the fallback.
  const std::size_t first = name.find_first_not_of(". ");
  name = first == std::string::npos ? std::string() : name.substr(first);
  const std::size_t last = name.find_last_not_of(' ');
  name.resize(last == std::string::npos ? 0 : last + 1);
  if (name.empty()) return std::string(kDownloadFallbackName);

  if (name.size() > kMaxNameBytes) {
    const std::size_t dot = name.rfind('.');
    const std::string_view ext = dot != std::string::npos && name.size() - dot <= kMaxKeptExtensionBytes
                                     ? std::string_view(name).substr(dot)
                                     : std::string_view();
    // For a 300-byte name ending in ".json", the 295-byte stem is cut to at most 250 bytes, which
    // with the 5 of the extension makes 255.
    std::string cut(
        cut_utf8(std::string_view(name).substr(0, name.size() - ext.size()), kMaxNameBytes - ext.size()));
    name = cut + std::string(ext);
  }
  return name;
}

std::string download_start_folder(const char* downloads_dir, const char* home_dir) {
  if (downloads_dir && *downloads_dir) return downloads_dir;
  if (home_dir && *home_dir) return home_dir;
  return "/";
}

std::string download_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // "/home/u//" and "a.txt" give "/home/u/a.txt"; the root keeps its one slash, and an empty
  // folder gives "/a.txt".
  if (path.empty() || path.back() != '/') path += '/';
  path.append(name);
  return path;
}

}  // namespace kelto
