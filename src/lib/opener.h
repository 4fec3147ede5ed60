// The browser-opening service: web and mail addresses go to the user's default handler.
#pragma once

#include <string>
#include <string_view>

#include "result.h"

namespace kelto {

class Bridge;

/// The address as it goes to the user's default application, or why it may not: http and https as
/// they are; mailto with one plain address and only its subject and body fields (other recipients,
/// attachments and every other field a mail program might act on are dropped).
Result<std::string> url_to_open(std::string_view url);

/// Whether an address may be opened (url_to_open accepts it).
bool is_openable_url(std::string_view url);

/// Hands an allowed address to the user's default application.
Result<void> open_url(std::string_view url);

/// Registers `opener_open` {path}.
void register_opener_commands(Bridge& bridge);

}  // namespace kelto
