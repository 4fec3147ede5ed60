// Integration access tokens in the system credential store (Secret Service through libsecret).
#pragma once

#include <string_view>

namespace kelto {

class Bridge;

/// Only the three integration token keys may be read or written.
bool is_credential_key(std::string_view key);

/// How long a credential command waits for the store, in seconds (0: as long as it takes). Reads
/// and deletes give up after 5 s, so a missing, locked or silent store reads as "no stored token"
/// and never blocks the page; a write waits: the keyring may be showing its unlock prompt, and
/// giving up under the user's hands would lose the token.
unsigned credential_wait_seconds(std::string_view command);

/// Registers `credential_get` {key} → text or null, `credential_set` {key, value} and
/// `credential_delete` {key}, each waiting as credential_wait_seconds says.
void register_credential_commands(Bridge& bridge);

}  // namespace kelto
