// Integration access tokens in the system credential store (Secret Service through libsecret).
#pragma once

#include <string_view>

namespace kelto {

class Bridge;

/// Only the three integration token keys may be read or written.
bool is_credential_key(std::string_view key);

/// Registers `credential_get` {key} → text or null, `credential_set` {key, value} and
/// `credential_delete` {key}. A missing, locked or silent credential store reads as "no stored
/// token" and never blocks: every call gives up after a few seconds.
void register_credential_commands(Bridge& bridge);

}  // namespace kelto
