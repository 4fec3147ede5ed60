// The web view's rendering path, chosen before GTK starts: WebKit's DMA-BUF renderer where a GPU
// render node can serve it, otherwise the shared-memory path that paints everywhere.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

enum class RenderPath { kDmaBuf, kFallback };

/// What the shell does to WEBKIT_DISABLE_DMABUF_RENDERER before GTK starts.
enum class RenderEnvChange {
  kNone,     // leave the environment as it is
  kDisable,  // set it to "1"
  kEnable,   // remove it
};

struct RenderNode {
  std::string path;    // e.g. /dev/dri/renderD128
  bool opens = false;  // whether this process could open it for reading and writing
};

struct RenderChoice {
  RenderPath path = RenderPath::kDmaBuf;
  RenderEnvChange change = RenderEnvChange::kNone;
  std::string reason;  // one line for the log
};

/// The environment variable that forces a path: "dmabuf", "fallback" or "auto" (the default).
inline constexpr std::string_view kRendererVariable = "KELTO_RENDERER";

/// Decides the rendering path from KELTO_RENDERER, the user's own WEBKIT_DISABLE_DMABUF_RENDERER
/// (both std::nullopt when unset) and the GPU render nodes of this machine.
/// KELTO_RENDERER=dmabuf|fallback forces that path; otherwise a WEBKIT_DISABLE_DMABUF_RENDERER the
/// user set is left alone; otherwise the DMA-BUF renderer stays on only when a render node opens.
RenderChoice choose_render_path(std::optional<std::string_view> kelto_renderer,
                                std::optional<std::string_view> webkit_disable_dmabuf,
                                std::span<const RenderNode> nodes);

/// The render nodes under `dri_dir` (renderD*), each tried once for opening.
std::vector<RenderNode> find_render_nodes(const std::string& dri_dir = "/dev/dri");

/// Reads the environment and this machine's render nodes, applies the choice to the process
/// environment and returns it. Call before GTK or WebKit start, while the process has one thread.
RenderChoice apply_render_path();

}  // namespace kelto
