// The browser-opening service: web and mail addresses go to the user's default handler.
#pragma once

#include <string_view>

#include "result.h"

namespace kelto {

class Bridge;

/// Whether an address may be opened: http, https and mailto only.
bool is_openable_url(std::string_view url);

/// Hands an allowed address to the user's default application.
Result<void> open_url(std::string_view url);

/// Registers `opener_open` {path}.
void register_opener_commands(Bridge& bridge);

}  // namespace kelto
