// The page's integration requests: `http_request`, the bridge side of integration_send.
#include <memory>
#include <utility>

#include "bridge.h"
#include "http.h"

namespace kelto {

void register_http_commands(Bridge& bridge, std::vector<std::string> origins) {
  auto allowed = std::make_shared<const std::vector<std::string>>(std::move(origins));
  bridge.add_command("http_request", [allowed](const Json& args, Reply reply) {
    auto request = parse_integration_request(args);
    if (!request) return reply(fail(request.error()));
    // Refused requests are answered at once, before any connection is made.
    if (auto checked = check_integration_request(*request, *allowed); !checked)
      return reply(fail(checked.error()));
    Bridge::run_in_thread(
        [allowed, request = std::move(request).value()]() -> Result<Json> {
          auto response = integration_send(request, *allowed);
          if (!response) return fail(response.error());
          return integration_reply(*response);
        },
        std::move(reply));
  });
}

}  // namespace kelto
