// Files the page downloads (an `<a download>` link to a blob or data URL, as note export makes): the
// name offered for them, the folder the save dialog opens in, and the native save dialog itself.
#pragma once

#include <string>
#include <string_view>

typedef struct _WebKitWebContext WebKitWebContext;

namespace kelto {

/// The name offered when a download suggests none that is usable.
inline constexpr std::string_view kDownloadFallbackName = "download";

/// The name offered for a download: the part after the last '/' or '\', without control characters
/// or invalid UTF-8, without leading dots and spaces and without trailing spaces, at most 255 bytes
/// (the extension kept); "download" when nothing remains.
std::string safe_download_name(std::string_view suggested);

/// The folder the save dialog opens in: the user's Downloads folder when there is one, else home.
/// Either may be null or empty.
std::string download_start_folder(const char* downloads_dir, const char* home_dir);

/// `folder` and `name` joined with one '/'.
std::string download_path(std::string_view folder, std::string_view name);

/// Every download of `context`'s pages asks where to go with a native save dialog (named after
/// `safe_download_name`, opening in `download_start_folder`); Cancel cancels it and nothing is
/// written. With `direct_dir` not empty (tests only: `KELTO_DOWNLOAD_DIR`, because a file dialog
/// cannot be driven reliably in a headless session) each download is saved straight into that
/// folder under its safe name instead.
void attach_downloads(WebKitWebContext* context, std::string direct_dir);

}  // namespace kelto
