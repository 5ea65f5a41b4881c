/*
 * Builds a palette by passing every surface pixel through an octree whose nodes live in one vector
 * and point to each other by index. Each Add walks down one bit of red, green and blue per level
 * and sums the pixel into the leaf it reaches. It then folds the deepest inner nodes into leaves
 * until the leaf count is back within the limit. Freed child slots go to a free list that NewNode
 * reuses first, and Colours reads each leaf's rounded mean in child order.
 */
#include "colour_quantiser.h"

#include <array>

namespace velmora::editor {

namespace {

constexpr std::int32_t kDepth = 8;
constexpr std::int32_t kNone = -1;

// Channel sums and the pixel count are 64-bit, so a leaf that gathers a whole surface cannot
// overflow them; nodes at level 8 start as leaves.
struct Node {
  std::array<std::int32_t, 8> children;
  std::uint64_t red, green, blue, count;
  std::int32_t level;
  bool leaf;
};

class Octree {
 public:
  // A limit of 0 is taken as 1, so the reduction loop in Add can end: the root folded into a
  // single leaf still counts as one leaf.
  explicit Octree(std::size_t maxLeaves) : maxLeaves_(maxLeaves == 0 ? 1 : maxLeaves) {
    root_ = NewNode(0);
  }

  void Add(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    std::int32_t at = root_;
    // The walk stops at the first leaf, so once a branch has been folded, later pixels of that
    // branch add straight into the folded node.
    while (!nodes_[static_cast<std::size_t>(at)].leaf) {
      const std::int32_t level = nodes_[static_cast<std::size_t>(at)].level;
      const std::int32_t shift = 7 - level;
      // Example: at level 0 (shift 7), red 0x80, green 0x00 and blue 0x80 give bits 1, 0, 1 and so
      // branch 5.
      const std::size_t branch = static_cast<std::size_t>(
          ((red >> shift) & 1) << 2 | ((green >> shift) & 1) << 1 | ((blue >> shift) & 1));
      std::int32_t child = nodes_[static_cast<std::size_t>(at)].children[branch];
      if (child == kNone) {
        child = NewNode(level + 1);
        nodes_[static_cast<std::size_t>(at)].children[branch] = child;
      }
      at = child;
    }
    Node& leaf = nodes_[static_cast<std::size_t>(at)];
    leaf.red += red;
    leaf.green += green;
    leaf.blue += blue;
    ++leaf.count;
    while (leaves_ > maxLeaves_) Reduce();
  }

  std::vector<PaletteColour> Colours() const {
    std::vector<PaletteColour> colours;
    Collect(root_, colours);
    return colours;
  }

 private:
  std::int32_t NewNode(std::int32_t level) {
    Node node{};
    node.children.fill(kNone);
    node.level = level;
    node.leaf = level == kDepth;
    std::int32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
      nodes_[static_cast<std::size_t>(index)] = node;
    } else {
      index = static_cast<std::int32_t>(nodes_.size());
      nodes_.push_back(node);
    }
    // Only inner nodes are listed for reduction, by level; a new leaf just raises the leaf count.
    if (node.leaf)
      ++leaves_;
    else
      reducible_[static_cast<std::size_t>(level)].push_back(index);
    return index;
  }

  // Folds the children of one of the deepest inner nodes into it. The
  // deepest inner nodes have only leaves below them, so the folded node's
  // sums are those of all its pixels.
  void Reduce() {
    // Searches from level 7 upward for a level that still has inner nodes, so the root at level 0
    // is the last choice.
    std::int32_t level = kDepth - 1;
    while (level > 0 && reducible_[static_cast<std::size_t>(level)].empty()) --level;
    auto& list = reducible_[static_cast<std::size_t>(level)];
    if (list.empty()) return;
    const std::int32_t at = list.back();
    list.pop_back();
    Node& node = nodes_[static_cast<std::size_t>(at)];
    for (std::int32_t& child : node.children) {
      if (child == kNone) continue;
      const Node& c = nodes_[static_cast<std::size_t>(child)];
      node.red += c.red;
      node.green += c.green;
      node.blue += c.blue;
      node.count += c.count;
      --leaves_;
      free_.push_back(child);
      child = kNone;
    }
    node.leaf = true;
    ++leaves_;
  }

  void Collect(std::int32_t at, std::vector<PaletteColour>& colours) const {
    const Node& node = nodes_[static_cast<std::size_t>(at)];
    if (node.leaf) {
      if (node.count == 0) return;
      // Rounds the mean to nearest: a red sum of 255 over 2 pixels gives (255 + 1) / 2 = 128.
      const std::uint64_t half = node.count / 2;
      colours.push_back({static_cast<std::uint8_t>((node.red + half) / node.count),
                         static_cast<std::uint8_t>((node.green + half) / node.count),
                         static_cast<std::uint8_t>((node.blue + half) / node.count)});
      return;
    }
    for (const std::int32_t child : node.children)
      if (child != kNone) Collect(child, colours);
  }

  std::size_t maxLeaves_;
  std::vector<Node> nodes_;
  std::vector<std::int32_t> free_;
  std::array<std::vector<std::int32_t>, kDepth> reducible_;
  std::size_t leaves_ = 0;
  std::int32_t root_ = 0;
};

}  // namespace

std::vector<PaletteColour> QuantiseColours(const EditorSurface& surface, std::size_t maxColours) {
  Octree tree(maxColours);
  for (std::int32_t y = 0; y < surface.Height(); ++y) {
    for (std::int32_t x = 0; x < surface.Width(); ++x) {
      const std::uint8_t* p = surface.Pixel(x, y);
      // Surface bytes are blue, green, red, so they are passed in reverse to match Add's red,
      // green, blue order.
      tree.Add(p[2], p[1], p[0]);
    }
  }
  return tree.Colours();
}

}  // namespace velmora::editor
