/*
 * Checks an address and hands it to the desktop's default application. `url_to_open` is the gate:
 * it returns the text to open or a refusal, and both `is_openable_url` and `open_url` rely on it,
 * so the test and the launch agree. Web addresses pass unchanged, while mail addresses are taken
 * apart and rebuilt from the parts that are allowed. The bridge command adds only the argument
 * check and the reply.
 */
#include "opener.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "bridge.h"
#include "percent.h"

namespace kelto {

namespace {

// Every byte outside `keep` (and outside letters and digits) as %XX.
std::string percent_encode(std::string_view text, std::string_view keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Read as unsigned, because std::isalnum() is undefined for negative values and the shifts below
  // need 0 to 255. A space, 0x20, becomes "%20".
  for (unsigned char c : text) {
    if (std::isalnum(c) || (c < 0x80 && keep.find(static_cast<char>(c)) != std::string_view::npos)) {
      out.push_back(static_cast<char>(c));
    } else {
      out += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return out;
}

constexpr std::string_view kLocalPartSigns = ".!$'*+/=^_`{|}~-";

// One plain address: local@domain, with no separator a mail program could read as a second
// recipient or a field. Letters beyond ASCII are allowed on both sides.
bool is_single_address(std::string_view address) {
  auto at = address.find('@');
  // Neither side of the '@' may be empty, and the next test refuses a second '@'.
  if (at == std::string_view::npos || at == 0 || at + 1 == address.size()) return false;
  if (address.find('@', at + 1) != std::string_view::npos) return false;
  for (std::size_t i = 0; i < address.size(); ++i) {
    auto c = static_cast<unsigned char>(address[i]);
    if (i == at || c >= 0x80 || std::isalnum(c)) continue;
    // The domain side takes only dots and hyphens besides letters and digits; the longer list of
    // signs applies before the '@'.
    bool allowed =
        i < at ? kLocalPartSigns.find(static_cast<char>(c)) != std::string_view::npos : c == '.' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

Result<std::string> mailto_to_open(std::string_view rest) {
  rest = rest.substr(0, rest.find('#'));
  auto question = rest.find('?');
  std::string address = percent_decode(rest.substr(0, question));
  if (!address.empty() && !is_single_address(address)) return fail("not one plain address");
  std::string out = "mailto:" + percent_encode(address, std::string(kLocalPartSigns) + "@");
  if (question == std::string_view::npos) return out;
  std::string_view query = rest.substr(question + 1);
  std::string fields;
  bool subject = false, body = false;
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view field = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    auto eq = field.find('=');
    std::string name = percent_decode(field.substr(0, eq));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // For other names this refers to `body`, but the next line skips them before the flag is set.
    // The first of two equal fields wins: "Subject=a&cc=x&subject=b" leaves "subject=a".
    bool& seen = name == "subject" ? subject : body;
    if ((name != "subject" && name != "body") || seen) continue;
    seen = true;
    std::string value = eq == std::string_view::npos ? std::string() : percent_decode(field.substr(eq + 1));
    // Encoded again after decoding, so a '&' or '=' inside the value cannot start another field
    // and a line break goes out as "%0A".
    fields += (fields.empty() ? "" : "&") + name + "=" + percent_encode(value, "-._~");
  }
  if (!fields.empty()) out += "?" + fields;
  return out;
}

}  // namespace

Result<std::string> url_to_open(std::string_view url) {
  auto refused = [&] { return fail("not allowed to open: " + std::string(url)); };
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return refused();
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7f) return refused();  // no control characters or line breaks
  }
  std::string_view rest = url.substr(colon + 1);
  if (scheme == "http" || scheme == "https") {
    if (rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/') return std::string(url);
    return refused();
  }
  if (scheme == "mailto") {
    auto mail = mailto_to_open(rest);
    // The caller gets the general refusal with the whole address, not the narrower reason from
    // `mailto_to_open`.
    if (!mail) return refused();
    return mail;
  }
  return refused();
}

bool is_openable_url(std::string_view url) { return url_to_open(url).ok(); }

Result<void> open_url(std::string_view url) {
  auto target = url_to_open(url);
  if (!target) return fail(target.error());
  g_autoptr(GError) error = nullptr;
  // Launches the rebuilt text, not the `url` passed in, so dropped mail fields do not reach the
  // mail program.
  const std::string& text = target.value();
  if (!g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error)) {
    return fail(std::string("could not open ") + text + ": " + (error ? error->message : "unknown error"));
  }
  return {};
}

void register_opener_commands(Bridge& bridge) {
  bridge.add_command("opener_open", [](const Json& args, const Reply& reply) {
    // Each path through the handler answers exactly once; success is a JSON null.
    auto path = args.find("path");
    if (path == args.end() || !path->is_string()) {
      return reply(fail("invalid args `path` for command `opener_open`: expected a text"));
    }
    auto opened = open_url(path->get_ref<const std::string&>());
    if (!opened) return reply(fail(opened.error()));
    reply(Json(nullptr));
  });
}

}  // namespace kelto
