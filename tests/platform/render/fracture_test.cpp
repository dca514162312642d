// The pane fracture gives the same pieces for the same arguments, whatever the heap held before:
// a broken pane that came out differently in another run moved every shard after it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/render/fracture.h"

namespace sr::test {
namespace {

// Every bit of what a piece becomes: its place, its area and its hull.
std::vector<uint32_t> Bits(const std::vector<ShardPiece>& pieces) {
  std::vector<uint32_t> out;
  auto put = [&](float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    out.push_back(u);
  };
  for (const ShardPiece& p : pieces) {
    put(p.center.x), put(p.center.y), put(p.center.z), put(p.area);
    for (Vec3 h : p.hull) put(h.x), put(h.y), put(h.z);
  }
  return out;
}

// Leaves freed blocks full of `fill` behind, so that memory handed out next starts with it.
void SoilHeap(unsigned char fill, size_t smallest, size_t count) {
  std::vector<std::unique_ptr<unsigned char[]>> blocks;
  for (size_t i = 0; i < count; ++i) {
    size_t n = smallest + i * 24;
    blocks.emplace_back(new unsigned char[n]);
    std::memset(blocks.back().get(), fill, n);
  }
  while (!blocks.empty()) blocks.pop_back();
}

TEST(FractureDeterminism, SamePiecesWhateverTheHeapHeld) {
  struct Case {
    Vec3 size;
    int pieces;
    uint32_t seed;
    int cell;
  };
  // Panes that make more sites than pieces, so the farthest sites are dropped: the middle of a
  // course pane, a corner tap, a small pane, a wide one.
  const Case cases[] = {
      {{2.4f, 2.4f, 0.04f}, 40, 7u, 12},
      {{2.4f, 2.4f, 0.04f}, 40, 7u, 0},
      {{1.2f, 0.8f, 0.02f}, 20, 3u, 7},
      {{4.f, 1.5f, 0.05f}, 64, 11u, 14},
  };
  // Fill bytes that read as zero, as NaN, as ordinary floats (0x3f3f3f3f is about 0.75) and as
  // huge ones; block sizes around those of the fracture's own scratch vectors.
  const unsigned char fills[] = {0x00, 0xff, 0x3f, 0x41, 0xbe, 0x7f};
  const size_t smallest[] = {48, 96, 160, 200};
  for (const Case& c : cases) {
    const Vec2 impact = PaneTapCellCenter(c.size, c.cell);
    const std::vector<uint32_t> first = Bits(FracturePane(c.size, c.pieces, c.seed, impact));
    ASSERT_FALSE(first.empty());
    for (unsigned char fill : fills)
      for (size_t from : smallest) {
        SoilHeap(fill, from, 40);
        auto pieces = FracturePane(c.size, c.pieces, c.seed, impact);
        EXPECT_TRUE(Bits(pieces) == first)
            << "size " << c.size.x << "x" << c.size.y << " pieces " << c.pieces << " cell " << c.cell
            << " after a heap of 0x" << std::hex << int(fill) << std::dec << " blocks from " << from << " bytes";
      }
  }
}

}  // namespace
}  // namespace sr::test
