#include "renderer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kelto {

namespace {

constexpr const char* kWebKitVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";

std::optional<std::string_view> env_value(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

RenderChoice choose_render_path(std::optional<std::string_view> kelto_renderer,
                                std::optional<std::string_view> webkit_disable_dmabuf,
                                std::span<const RenderNode> nodes) {
  const std::string variable(kRendererVariable);
  std::string note;
  if (kelto_renderer && *kelto_renderer == "dmabuf") {
    return {RenderPath::kDmaBuf, webkit_disable_dmabuf ? RenderEnvChange::kEnable : RenderEnvChange::kNone,
            variable + "=dmabuf: WebKit's DMA-BUF renderer is on"};
  }
  if (kelto_renderer && *kelto_renderer == "fallback") {
    return {RenderPath::kFallback, RenderEnvChange::kDisable,
            variable + "=fallback: WebKit's DMA-BUF renderer is off"};
  }
  if (kelto_renderer && !kelto_renderer->empty() && *kelto_renderer != "auto") {
    note = variable + "=" + std::string(*kelto_renderer) + " is not auto, dmabuf or fallback; ";
  }
  // WebKit reads its own variable as "off" for any value but "0".
  if (webkit_disable_dmabuf) {
    bool off = *webkit_disable_dmabuf != "0";
    return {off ? RenderPath::kFallback : RenderPath::kDmaBuf, RenderEnvChange::kNone,
            note + kWebKitVariable + "=" + std::string(*webkit_disable_dmabuf) + " is kept"};
  }
  // Workaround: WebKitGTK's DMA-BUF renderer (the default since 2.42, seen with 2.50) leaves the
  // window black for many seconds, page running and transitions stalled, when no GPU render node is
  // usable (Xvfb, most VMs, remote desktops): https://bugs.webkit.org/show_bug.cgi?id=261874.
  // Remove this fallback once the WebKitGTK we build on paints at once there (run
  // tests/desktop/render.test.js with KELTO_RENDERER=dmabuf on a machine without /dev/dri).
  bool usable = std::any_of(nodes.begin(), nodes.end(), [](const RenderNode& n) { return n.opens; });
  if (usable) return {RenderPath::kDmaBuf, RenderEnvChange::kNone, note + "a GPU render node opens"};
  return {RenderPath::kFallback, RenderEnvChange::kDisable,
          note + (nodes.empty() ? "no GPU render node" : "no GPU render node opens") +
              ": WebKit's DMA-BUF renderer is off"};
}

std::vector<RenderNode> find_render_nodes(const std::string& dri_dir) {
  std::vector<RenderNode> nodes;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dri_dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.rfind("renderD", 0) != 0) continue;
    RenderNode node{it->path().string(), false};
    int fd = ::open(node.path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      node.opens = true;
      ::close(fd);
    }
    nodes.push_back(std::move(node));
  }
  std::sort(nodes.begin(), nodes.end(),
            [](const RenderNode& a, const RenderNode& b) { return a.path < b.path; });
  return nodes;
}

RenderChoice apply_render_path() {
  auto nodes = find_render_nodes();
  auto forced = env_value(std::string(kRendererVariable).c_str());
  RenderChoice choice = choose_render_path(forced, env_value(kWebKitVariable), nodes);
  switch (choice.change) {
    case RenderEnvChange::kNone:
      break;
    case RenderEnvChange::kDisable:
      ::setenv(kWebKitVariable, "1", 1);
      break;
    case RenderEnvChange::kEnable:
      ::unsetenv(kWebKitVariable);
      break;
  }
  if (forced || choice.change != RenderEnvChange::kNone) {
    std::fprintf(stderr, "[Renderer] %s\n", choice.reason.c_str());
  }
  return choice;
}

}  // namespace kelto
