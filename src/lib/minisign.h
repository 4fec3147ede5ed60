// Minisign public keys and signatures, checked with libsodium: Ed25519 over the message ("Ed") or
// over its BLAKE2b-512 hash ("ED", the default of current minisign), plus the global signature
// that binds the trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "result.h"

namespace kelto {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers BLAKE2b-512 of the message
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

/// A public key given as the two-line key file, as Base64 of that file (the form the deployment
/// configuration carries), or as the key line alone.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);

/// A signature given as the four-line signature file or as Base64 of that file (the form update
/// feeds carry).
Result<MinisignSignature> parse_minisign_signature(std::string_view text);

/// Key ids are shown as minisign shows them: 16 upper-case hex digits, last byte first.
std::string minisign_key_id_text(const std::array<std::uint8_t, 8>& key_id);

/// Checks that `message` was signed by `key`: the key ids match, the signature is valid for the
/// message (or its hash) and the global signature is valid for the signature and trusted comment.
Result<void> minisign_verify(const MinisignPublicKey& key, const MinisignSignature& signature,
                             std::span<const std::uint8_t> message);

/// The same check for the file at `path`, read in pieces: a prehashed ("ED") signature never needs
/// the whole file in memory; a legacy ("Ed") one reads it once.
Result<void> minisign_verify_file(const MinisignPublicKey& key, const MinisignSignature& signature,
                                  const std::string& path);

}  // namespace kelto
