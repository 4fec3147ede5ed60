// The rendering path chosen before GTK starts: forced by KELTO_RENDERER, kept when the user set
// WebKit's own variable, otherwise DMA-BUF only where a GPU render node opens.
#include "renderer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace kelto {
namespace {

namespace fs = std::filesystem;

// The rows fix an order of precedence: a forced path in the first variable beats WebKit's
// variable, which beats the node list. The path and the change are checked apart because one path
// can need different changes: forced DMA-BUF needs none while WebKit's variable is unset, but
// kEnable when it holds "1".
TEST(RenderPath, DmaBufOnlyWhereARenderNodeOpensUnlessTheUserForcesAPath) {
  using P = RenderPath;
  using E = RenderEnvChange;
  const std::vector<RenderNode> none;
  const std::vector<RenderNode> gpu = {{"/dev/dri/renderD128", true}};
  const std::vector<RenderNode> locked = {{"/dev/dri/renderD128", false}};
  // The node that opens comes second, so looking at the first node alone would wrongly give the
  // fallback.
  const std::vector<RenderNode> one_of_two = {{"/dev/dri/renderD128", false}, {"/dev/dri/renderD129", true}};
  struct Case {
    std::string name;
    std::optional<std::string> kelto;
    std::optional<std::string> webkit;
    // This is a reference, so the vectors named above must outlive the table.
    const std::vector<RenderNode>& nodes;
    P path;
    E change;
  };
  const std::vector<Case> cases = {
      {"no render node", std::nullopt, std::nullopt, none, P::kFallback, E::kDisable},
      {"a render node that does not open", std::nullopt, std::nullopt, locked, P::kFallback, E::kDisable},
      {"a render node that opens", std::nullopt, std::nullopt, gpu, P::kDmaBuf, E::kNone},
      {"one of two nodes opens", std::nullopt, std::nullopt, one_of_two, P::kDmaBuf, E::kNone},
      {"auto is the default", "auto", std::nullopt, none, P::kFallback, E::kDisable},
      {"empty is the default", "", std::nullopt, gpu, P::kDmaBuf, E::kNone},
      {"an unknown value is the default", "gpu", std::nullopt, none, P::kFallback, E::kDisable},
      {"forced fallback on a GPU", "fallback", std::nullopt, gpu, P::kFallback, E::kDisable},
      {"forced DMA-BUF without a GPU", "dmabuf", std::nullopt, none, P::kDmaBuf, E::kNone},
      {"forced DMA-BUF over WebKit's variable", "dmabuf", "1", none, P::kDmaBuf, E::kEnable},
      {"forced fallback over WebKit's variable", "fallback", "0", gpu, P::kFallback, E::kDisable},
      {"the user's WebKit variable off", std::nullopt, "1", gpu, P::kFallback, E::kNone},
      {"the user's WebKit variable on", std::nullopt, "0", none, P::kDmaBuf, E::kNone},
      {"WebKit reads any value but 0 as off", std::nullopt, "", gpu, P::kFallback, E::kNone},
      {"the user's WebKit variable under auto", "auto", "0", none, P::kDmaBuf, E::kNone},
  };
  for (const auto& c : cases) {
    // Unset and empty must stay distinct, since an empty WebKit variable means off while an unset
    // one leaves the choice to the nodes. The view borrows the row's string, which outlives the
    // call.
    auto as_view = [](const std::optional<std::string>& v) {
      return v ? std::optional<std::string_view>(*v) : std::nullopt;
    };
    RenderChoice choice = choose_render_path(as_view(c.kelto), as_view(c.webkit), c.nodes);
    EXPECT_EQ(choice.path, c.path) << c.name;
    EXPECT_EQ(choice.change, c.change) << c.name;
    EXPECT_FALSE(choice.reason.empty()) << c.name;
  }
}

TEST(RenderPath, RenderNodesAreFoundAndTriedForOpening) {
  char tmpl[] = "/tmp/kelto-dri-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  fs::path dir = tmpl;
  // Plain files are enough here, because the test looks at the name and whether it opens. card0
  // must be left out of the result.
  std::ofstream(dir / "renderD128") << "";
  std::ofstream(dir / "card0") << "";
  // A dangling link fails to open even for root, which removed permissions would not ensure.
  fs::create_symlink(dir / "gone", dir / "renderD129");  // listed, but it cannot be opened
  auto nodes = find_render_nodes(dir.string());
  // This must stop the test on failure, because the lines below index both entries. They also
  // expect name order, which directory iteration does not promise.
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].path, (dir / "renderD128").string());
  EXPECT_TRUE(nodes[0].opens);
  EXPECT_EQ(nodes[1].path, (dir / "renderD129").string());
  EXPECT_FALSE(nodes[1].opens);
  // A directory that does not exist gives an empty list, not an exception.
  EXPECT_TRUE(find_render_nodes((dir / "absent").string()).empty());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kelto
