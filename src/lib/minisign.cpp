/*
 * Turns minisign text into fixed-size keys and signatures, then checks a message or a file against
 * them. Both parsers go through the same steps: find the file text, plain or wrapped in Base64,
 * split it into lines, decode the binary line and cut it at fixed offsets. Both verify functions
 * end in `verify_signed`, which receives either the message or its hash and checks two signatures
 * in turn. Failures come back as error results, and libsodium is started once, before any of its
 * signing or hashing calls.
 */
#include "minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace kelto {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";
// Checked before any decoding, so the size of the input bounds what the parsers allocate.
constexpr std::size_t kMaxText = 64 * 1024;

bool sodium_ready() {
  // sodium_init() gives 0 on the first start, 1 when already started and a negative number on
  // failure. The static runs it once and remembers a failure too.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
  // Four characters carry three bytes, and the extra 3 leave room for an unfinished group: a key
  // line of 56 characters gets 56 / 4 * 3 + 3 = 45 bytes for its 42.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an `end` pointer, the decoder succeeds even when it stops at a foreign character, so
  // `end` has to reach the end of the text. Otherwise "QUJD#" would pass as the three bytes before
  // the sign.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// The lines are views into `text`, which must outlive them. Empty lines in the middle stay and
// count towards the callers' line totals, while those at the end go: "a\r\n\n" gives the single
// line "a".
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The text itself when it looks like a minisign file, otherwise the file Base64 carries.
std::optional<std::string> file_text(std::string_view text) {
  auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  text.remove_prefix(first);
  if (starts_with(text, kUntrusted)) return std::string(text);
  auto decoded = from_base64(text);
  if (!decoded) return std::nullopt;
  std::string file(decoded->begin(), decoded->end());
  // Base64 that decodes to something else, such as a bare key line, is no file; the key parser
  // then tries the text as a key line.
  if (!starts_with(file, kUntrusted)) return std::nullopt;
  return file;
}

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  if (text.size() > kMaxText) return fail("the public key is not a minisign key");
  std::string key_line;
  if (auto file = file_text(text)) {
    auto lines = split_lines(*file);
    if (lines.size() != 2) return fail("the public key is not a minisign key file (two lines expected)");
    // Copied into a string, because `file` and the views into it end with this branch.
    key_line = lines[1];
  } else {
    key_line = std::string(text);
  }
  auto bytes = from_base64(key_line);
  // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the Ed25519 key, which gives the
  // offsets 2 and 10 below.
  if (!bytes || bytes->size() != 42) return fail("the public key is not a minisign key");
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') return fail("the public key uses an unknown algorithm");
  MinisignPublicKey key;
  std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
  std::copy_n(bytes->begin() + 10, 32, key.key.begin());
  return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
  if (text.size() > kMaxText) return fail("the signature is not a minisign signature");
  auto file = file_text(text);
  if (!file) return fail("the signature is not a minisign signature");
  auto lines = split_lines(*file);
  if (lines.size() != 4 || !starts_with(lines[2], kTrusted)) {
    return fail("the signature is not a minisign signature file (four lines expected)");
  }
  auto sig = from_base64(lines[1]);
  // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature.
  if (!sig || sig->size() != 74) return fail("the signature line is malformed");
  MinisignSignature out;
  // The case of the second letter decides what gets verified later: the message itself for "Ed",
  // its hash for "ED".
  if ((*sig)[0] == 'E' && (*sig)[1] == 'd') {
    out.prehashed = false;
  } else if ((*sig)[0] == 'E' && (*sig)[1] == 'D') {
    out.prehashed = true;
  } else {
    return fail("the signature uses an unknown algorithm");
  }
  std::copy_n(sig->begin() + 2, 8, out.key_id.begin());
  std::copy_n(sig->begin() + 10, 64, out.signature.begin());
  // Kept without its prefix, because the global signature covers only the text after it.
  out.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  auto global = from_base64(lines[3]);
  if (!global || global->size() != 64) return fail("the global signature is malformed");
  std::copy_n(global->begin(), 64, out.global_signature.begin());
  return out;
}

std::string minisign_key_id_text(const std::array<std::uint8_t, 8>& key_id) {
  std::string out;
  char hex[3];
  // Walks backwards, so the bytes 01 02 03 04 05 06 07 08 come out as "0807060504030201".
  for (auto it = key_id.rbegin(); it != key_id.rend(); ++it) {
    std::snprintf(hex, sizeof hex, "%02X", *it);
    out += hex;
  }
  return out;
}

namespace {

// `signed_bytes` is what the signature covers: the message, or its BLAKE2b-512 hash ("ED").
Result<void> verify_signed(const MinisignPublicKey& key, const MinisignSignature& signature,
                           std::span<const std::uint8_t> signed_bytes) {
  if (!sodium_ready()) return fail("the signature library could not start");
  // Compared first to give a clearer error. Equal ids prove nothing by themselves; the signature
  // checks below decide.
  if (signature.key_id != key.key_id) {
    return fail("signed with a different key (" + minisign_key_id_text(signature.key_id) + ", expected " +
                minisign_key_id_text(key.key_id) + ")");
  }
  if (crypto_sign_verify_detached(signature.signature.data(), signed_bytes.data(), signed_bytes.size(),
                                  key.key.data()) != 0)
    return fail("the signature does not match the file");
  // The second signed message is the 64 signature bytes followed directly by the comment, so a
  // 20-byte comment makes 84 bytes. This ties the comment to this one signature: it cannot be
  // moved to another.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) != 0) {
    return fail("the signature's trusted comment has been altered");
  }
  return {};
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

}  // namespace

Result<void> minisign_verify(const MinisignPublicKey& key, const MinisignSignature& signature,
                             std::span<const std::uint8_t> message) {
  if (!sodium_ready()) return fail("the signature library could not start");
  if (!signature.prehashed) return verify_signed(key, signature, message);
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  // Unkeyed and at the full 64 bytes, as in `minisign_verify_file`; another length would give a
  // different hash and no signature would match.
  crypto_generichash(hash.data(), hash.size(), message.data(), message.size(), nullptr, 0);
  return verify_signed(key, signature, hash);
}

Result<void> minisign_verify_file(const MinisignPublicKey& key, const MinisignSignature& signature,
                                  const std::string& path) {
  if (!sodium_ready()) return fail("the signature library could not start");
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return fail("cannot read " + path);
  std::vector<std::uint8_t> chunk(64 * 1024);
  if (!signature.prehashed) {
    std::vector<std::uint8_t> message;
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0;)
      message.insert(message.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    // fread() returns 0 both at the end and on an error. Without this test, a file that broke off
    // halfway would be reported as a bad signature instead of an unreadable file.
    if (std::ferror(file.get())) return fail("cannot read " + path);
    return verify_signed(key, signature, message);
  }
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  // Feeding the hash piece by piece gives the same result as hashing the whole message at once, so
  // the size of a piece does not matter.
  for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0;)
    crypto_generichash_update(&state, chunk.data(), n);
  if (std::ferror(file.get())) return fail("cannot read " + path);
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());
  return verify_signed(key, signature, hash);
}

}  // namespace kelto
