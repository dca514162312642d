// Kept blocks: a block given back serves the next request of its size class and no other, and
// objects and components deleted during play hand their memory to the next ones made.
#include <gtest/gtest.h>

#include <set>

#include "platform/core/block_pool.h"
#include "platform/core/world.h"

namespace sr {
namespace {

TEST(Blocks, AGivenBlockServesItsOwnSizeClassOnly) {
  if (!blocks::kKeepsBlocks) GTEST_SKIP() << "blocks are not kept under AddressSanitizer";
  struct Case {
    size_t given, asked;
    bool same;
  };
  // Classes are 16 bytes wide up to 2 KB, then double up to 64 KB.
  for (Case c : {Case{40, 48, true}, Case{40, 33, true}, Case{40, 32, false}, Case{40, 200, false},
                 Case{3000, 4096, true}, Case{3000, 2049, true}, Case{3000, 2048, false}, Case{3000, 4097, false},
                 Case{40000, 65536, true}, Case{40000, 32768, false}}) {
    void* a = blocks::Take(c.given);
    blocks::Give(a, c.given);
    void* b = blocks::Take(c.asked);
    EXPECT_EQ(a == b, c.same) << c.given << " given, " << c.asked << " asked";
    blocks::Give(b, c.asked);
  }
}

TEST(Blocks, StockedRoomServesNewBlocksOneAfterAnother) {
  if (!blocks::kKeepsBlocks) GTEST_SKIP() << "blocks are not kept under AddressSanitizer";
  // A class nothing else in this program asks for, so no kept block of it is waiting.
  constexpr size_t kOdd = 1990;  // its class is 2000 bytes wide
  blocks::Stock(8 * 2048);
  auto* a = static_cast<unsigned char*>(blocks::Take(kOdd));
  auto* b = static_cast<unsigned char*>(blocks::Take(kOdd));
  auto* c = static_cast<unsigned char*>(blocks::Take(kOdd));
  EXPECT_EQ(b - a, 2000);
  EXPECT_EQ(c - b, b - a);
  blocks::Give(a, kOdd);
  EXPECT_EQ(blocks::Take(kOdd), a);
  for (void* p : {static_cast<void*>(a), static_cast<void*>(b), static_cast<void*>(c)}) blocks::Give(p, kOdd);
}

class Piece : public Component {
 public:
  float weight[12] = {};
};

TEST(Blocks, PiecesMadeAfterOthersWereDeletedReuseTheirMemory) {
  if (!blocks::kKeepsBlocks) GTEST_SKIP() << "blocks are not kept under AddressSanitizer";
  World world;
  std::set<const void*> first;
  for (int i = 0; i < 20; ++i) {
    GameObject& o = world.CreateObject("Shard");
    first.insert(&o);
    first.insert(&o.AddComponent<Piece>());
    world.Destroy(o);
  }
  world.Frame(0.02f);
  ASSERT_EQ(world.objectCount(), 0u);
  int reused = 0;
  for (int i = 0; i < 20; ++i) {
    GameObject& o = world.CreateObject("Shard");
    reused += int(first.count(&o) + first.count(&o.AddComponent<Piece>()));
  }
  EXPECT_EQ(reused, 40);
}

}  // namespace
}  // namespace sr
