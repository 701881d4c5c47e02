// The two heaps of the virtual PC: budgets, reuse and coalescing, failure
// injection, and real-mode addresses.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/memory.h"
#include "support/machine_fixture.h"

#if defined(__has_include)
#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#endif
#endif

using host::Heap;
using host::Memory;

namespace {

constexpr size_t kHeader = Memory::kHeaderBytes;

TEST(Memory, BudgetBoundsWhatFits) {
  Memory m(4096, 8192);
  EXPECT_EQ(m.budget(Heap::Near), 4096u);
  // One block of everything but its header fits; one byte more does not.
  EXPECT_EQ(m.alloc(Heap::Near, 4096 - kHeader + 1), nullptr);
  void* all = m.alloc(Heap::Near, 4096 - kHeader);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(m.alloc(Heap::Near, 1), nullptr);
  // The far heap is separate.
  EXPECT_NE(m.alloc(Heap::Far, 1000), nullptr);
  m.free(Heap::Near, all);
  EXPECT_NE(m.alloc(Heap::Near, 4096 - kHeader), nullptr);
}

// A block costs its size plus the 8-byte header, rounded up to 16 bytes;
// its data is 8-byte aligned.
TEST(Memory, BlocksCostTheirSizeAndAHeaderRoundedToSixteen) {
  struct Row {
    size_t bytes, cost;
  };
  for (Row row : {Row{0, 16}, Row{1, 16}, Row{8, 16}, Row{9, 32}, Row{24, 32}, Row{25, 48}}) {
    SCOPED_TRACE(row.bytes);
    EXPECT_EQ(Memory::block_cost(row.bytes), row.cost);
    Memory m(0, 4096);
    size_t before = m.largest_free(Heap::Far);
    void* block = m.alloc(Heap::Far, row.bytes);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
    EXPECT_EQ(m.largest_free(Heap::Far), before - row.cost);
  }
  // The viewer's smallest lines: 16 000 empty lines and the line table of
  // 16 001 four-byte entries fit a DOS-sized far heap.
  Memory dos(0, 512 * 1024);
  std::vector<void*> lines;
  for (int i = 0; i < 16001; ++i) lines.push_back(dos.alloc(Heap::Far, 1));
  EXPECT_NE(lines.back(), nullptr);
  EXPECT_NE(dos.alloc(Heap::Far, 16001 * 4), nullptr);
}

TEST(Memory, FarHeapGoesOnInExtendedMemory) {
  const size_t far_start = (size_t{Memory::kDataSegment} << 4) + Memory::kDefaultNearHeap;
  const size_t conventional = Memory::kConventionalTop - far_start;
  Memory m(0, 10 * 1024 * 1024);
  EXPECT_EQ(m.budget(Heap::Near), Memory::kDefaultNearHeap);
  EXPECT_EQ(m.budget(Heap::Far), 10u * 1024 * 1024);
  EXPECT_EQ(m.size(), Memory::kConventionalSpace + 10 * 1024 * 1024 - conventional);
  // Past 16 MB there is nothing to address.
  Memory top(0, Memory::kMaxFarHeap);
  EXPECT_EQ(top.size(), Memory::kAddressTop);
  EXPECT_EQ(top.budget(Heap::Far), conventional + Memory::kAddressTop - Memory::kConventionalSpace);
  // A DOS-sized budget stays below 640 KB, and one larger than what is left
  // there is cut.
  EXPECT_EQ(Memory(0, 512 * 1024).size(), Memory::kConventionalSpace);
  EXPECT_EQ(Memory(0, 512 * 1024).budget(Heap::Far), 512u * 1024);
}

// Ordinary far blocks come from extended memory while it lasts, so that
// conventional memory stays for the blocks DOS calls are handed; those
// always get a real-mode address, and extended ones only a linear one.
TEST(Memory, ExtendedBlocksFirstAndDosBlocksBelowOneMegabyte) {
  Memory m(0, 1024 * 1024);
  void* ordinary = m.alloc(Heap::Far, 100);
  void* dos = m.alloc_conventional(100);
  ASSERT_TRUE(ordinary && dos);
  EXPECT_GE(m.linear_of(ordinary), Memory::kConventionalSpace);
  EXPECT_EQ(m.address_of(ordinary).segment, 0);
  EXPECT_EQ(m.pointer_at(m.linear_of(ordinary)), ordinary);
  FarAddress a = m.address_of(dos);
  EXPECT_NE(a.segment, 0);
  EXPECT_EQ(m.pointer_to(a), dos);
  EXPECT_EQ(m.pointer_at(m.linear_of(dos)), dos);
  EXPECT_EQ(m.pointer_at(0), nullptr);
  EXPECT_EQ(m.pointer_at(static_cast<uint32_t>(m.size())), nullptr);
  // Extended memory full: ordinary blocks go on below 1 MB; realloc and
  // free find each block's range.
  void* low;
  int extended_blocks = 0;
  while ((low = m.alloc(Heap::Far, 4096)) && m.linear_of(low) >= Memory::kConventionalSpace)
    ++extended_blocks;
  ASSERT_NE(low, nullptr);
  EXPECT_GT(extended_blocks, 100);
  void* grown = m.realloc(Heap::Far, ordinary, 2000);
  ASSERT_NE(grown, nullptr);
  m.free(Heap::Far, grown);
  m.free(Heap::Far, low);
  m.free(Heap::Far, dos);
}

TEST(Memory, FreedNeighboursCoalesce) {
  Memory m(4096, 4096);
  void* a = m.alloc(Heap::Near, 1000);
  void* b = m.alloc(Heap::Near, 1000);
  void* c = m.alloc(Heap::Near, 1000);
  ASSERT_TRUE(a && b && c);
  // Free the outer ones first, then the middle: all three must merge with
  // each other and with the free rest, whatever the order.
  m.free(Heap::Near, a);
  m.free(Heap::Near, c);
  EXPECT_LT(m.largest_free(Heap::Near), 3000u);
  m.free(Heap::Near, b);
  EXPECT_EQ(m.largest_free(Heap::Near), 4096 - kHeader);
  EXPECT_EQ(m.live_blocks(Heap::Near), 0u);
  EXPECT_EQ(m.live_bytes(Heap::Near), 0u);
}

TEST(Memory, ManyBlocksFreedInMixedOrderLeaveOneFreeBlock) {
  Memory m(0, 512 * 1024);
  std::vector<void*> blocks;
  for (int i = 0; i < 500; ++i) blocks.push_back(m.alloc(Heap::Far, 1 + (i * 37) % 300));
  for (size_t i = 0; i < blocks.size(); i += 2) m.free(Heap::Far, blocks[i]);
  for (size_t i = 1; i < blocks.size(); i += 2) m.free(Heap::Far, blocks[i]);
  EXPECT_EQ(m.largest_free(Heap::Far), m.budget(Heap::Far) - kHeader);
}

TEST(Memory, CountsLiveBlocksAndRequestedBytes) {
  Memory m(0, 0);
  void* a = m.alloc(Heap::Near, 10);
  void* b = m.calloc(Heap::Far, 33);
  EXPECT_EQ(m.live_blocks(Heap::Near), 1u);
  EXPECT_EQ(m.live_bytes(Heap::Near), 10u);
  EXPECT_EQ(m.live_bytes(Heap::Far), 33u);
  a = m.realloc(Heap::Near, a, 50);
  EXPECT_EQ(m.live_bytes(Heap::Near), 50u);
  m.free(Heap::Near, a);
  m.free(Heap::Far, b);
  m.free(Heap::Far, nullptr);
  EXPECT_EQ(m.live_blocks(Heap::Near) + m.live_blocks(Heap::Far), 0u);
}

TEST(Memory, ReallocKeepsContentsAndKeepsBlockOnFailure) {
  Memory m(2048, 0);
  auto* a = static_cast<char*>(m.alloc(Heap::Near, 16));
  std::memcpy(a, "fifteen chars..", 16);
  auto* fence = m.alloc(Heap::Near, 16);  // a used neighbour forces a move
  auto* grown = static_cast<char*>(m.realloc(Heap::Near, a, 600));
  ASSERT_NE(grown, nullptr);
  EXPECT_STREQ(grown, "fifteen chars..");
  // Too big: null, and the old block is still live and intact.
  EXPECT_EQ(m.realloc(Heap::Near, grown, 4000), nullptr);
  EXPECT_STREQ(grown, "fifteen chars..");
  EXPECT_EQ(m.live_blocks(Heap::Near), 2u);
  // Shrinking stays in place.
  EXPECT_EQ(m.realloc(Heap::Near, grown, 20), grown);
  m.free(Heap::Near, fence);
  m.free(Heap::Near, grown);
  EXPECT_EQ(m.largest_free(Heap::Near), 2048 - kHeader);
}

TEST(Memory, CallocZeroesReusedMemory) {
  Memory m(1024, 0);
  auto* a = static_cast<uint8_t*>(m.alloc(Heap::Near, 100));
  std::memset(a, 0xAA, 100);
  m.free(Heap::Near, a);
  auto* b = static_cast<uint8_t*>(m.calloc(Heap::Near, 100));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(b[i], 0) << i;
}

TEST(Memory, FailAfterFailsExactlyTheNthAllocationOnEitherHeap) {
  Memory m(0, 0);
  Memory::fail_after(3);
  EXPECT_NE(m.alloc(Heap::Near, 8), nullptr);
  void* b = m.alloc(Heap::Far, 8);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(m.realloc(Heap::Far, b, 64), nullptr);  // the third
  EXPECT_NE(m.alloc(Heap::Near, 8), nullptr);        // only that one
  Memory::fail_after(1);
  Memory::fail_after(0);  // disarmed
  EXPECT_NE(m.alloc(Heap::Near, 8), nullptr);
}

TEST(Memory, AddressesRoundTrip) {
  Memory m(0, 512 * 1024);
  void* near_block = m.alloc(Heap::Near, 8);
  void* far_block = m.alloc(Heap::Far, 8);
  FarAddress n = m.address_of(near_block);
  EXPECT_EQ(n.segment, Memory::kDataSegment);
  EXPECT_EQ(m.pointer_to(n), near_block);
  FarAddress f = m.address_of(far_block);
  EXPECT_LT(f.offset, 16);
  EXPECT_GE(f.segment, Memory::kDataSegment + Memory::kDefaultNearHeap / 16);
  EXPECT_EQ(m.pointer_to(f), far_block);
  // Denormalised forms of the same linear address reach the same byte.
  FarAddress other{static_cast<uint16_t>(f.offset + 0x20), static_cast<uint16_t>(f.segment - 2)};
  EXPECT_EQ(m.pointer_to(other), far_block);
  int outside = 0;
  EXPECT_EQ(m.address_of(&outside).segment, 0);
  EXPECT_EQ(m.pointer_to({0, 0}), nullptr);
  EXPECT_EQ(m.pointer_to({0x10, 0xFFFF}), nullptr);  // past 1 MB
}

TEST(Memory, RequestedBytesSurviveSplitsAndInPlaceResizes) {
  Memory m(4096, 0);
  void* a = m.alloc(Heap::Near, 7);
  void* b = m.alloc(Heap::Near, 100);
  EXPECT_EQ(m.live_bytes(Heap::Near), 107u);
  m.free(Heap::Near, b);
  EXPECT_EQ(m.realloc(Heap::Near, a, 1000), a);  // grows into the freed space
  EXPECT_EQ(m.live_bytes(Heap::Near), 1000u);
  EXPECT_EQ(m.realloc(Heap::Near, a, 0), a);
  EXPECT_EQ(m.live_bytes(Heap::Near), 0u);
  EXPECT_EQ(m.live_blocks(Heap::Near), 1u);
  m.free(Heap::Near, a);
  EXPECT_EQ(m.largest_free(Heap::Near), 4096 - kHeader);
}

using MemoryDeathTest = ::testing::Test;

TEST(MemoryDeathTest, DoubleFreeAndWrongHeapAbort) {
  EXPECT_DEATH(
      {
        Memory m(0, 0);
        void* a = m.alloc(Heap::Near, 8);
        m.free(Heap::Near, a);
        m.free(Heap::Near, a);
      },
      "freed twice");
  EXPECT_DEATH(
      {
        Memory m(0, 0);
        m.free(Heap::Near, m.alloc(Heap::Far, 8));
      },
      "not on the near heap");
}

#if defined(__SANITIZE_ADDRESS__)
#define HEAPS_POISONED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAPS_POISONED 1
#endif
#endif

// In AddressSanitizer builds every heap byte but those the live blocks asked
// for is poisoned, so a stray access is reported where it happens.
TEST(MemoryDeathTest, StrayAccessesToTheHeapsAreReported) {
#ifndef HEAPS_POISONED
  GTEST_SKIP() << "the heaps are poisoned in AddressSanitizer builds only";
#else
  enum class Before { kNothing, kFree, kShrink };
  struct Row {
    const char* what;
    Heap heap;
    size_t far_budget;  // past 640 KB: the block comes from extended memory
    size_t bytes;
    Before before;
    ptrdiff_t at;  // from the block's start
  };
  const Row rows[] = {
      {"one byte past a near block", Heap::Near, 0, 13, Before::kNothing, 13},
      {"a near block's header", Heap::Near, 0, 13, Before::kNothing, -1},
      {"a freed near block", Heap::Near, 0, 32, Before::kFree, 0},
      {"past a near block shrunk in place", Heap::Near, 0, 64, Before::kShrink, 20},
      {"one byte past a far block", Heap::Far, 0, 100, Before::kNothing, 100},
      {"a freed far block", Heap::Far, 0, 100, Before::kFree, 50},
      {"one byte past an extended block", Heap::Far, 2 << 20, 40, Before::kNothing, 40},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_DEATH(
        {
          // The report goes to stderr for the death test to read, not to
          // the sanitizer stage's log files.
          __sanitizer_set_report_fd(reinterpret_cast<void*>(2));
          Memory m(0, row.far_budget);
          auto* p = static_cast<uint8_t*>(m.alloc(row.heap, row.bytes));
          if (row.before == Before::kFree) m.free(row.heap, p);
          if (row.before == Before::kShrink) p = static_cast<uint8_t*>(m.realloc(row.heap, p, 20));
          volatile uint8_t* stray = p + row.at;
          *stray = 1;
        },
        "use-after-poison");
  }
#endif
}

// Every byte a block was asked for stays usable through moves and resizes
// (under AddressSanitizer a poisoned one would end the test).
TEST(Memory, EveryRequestedByteIsUsable) {
  Memory m(0, 2 << 20);
  for (Heap heap : {Heap::Near, Heap::Far}) {
    auto* p = static_cast<uint8_t*>(m.alloc(heap, 13));
    ASSERT_TRUE(p);
    std::memset(p, 1, 13);
    auto* in_the_way = m.alloc(heap, 8);
    for (size_t n : {size_t{40}, size_t{3}, size_t{200}, size_t{0}, size_t{77}}) {
      p = static_cast<uint8_t*>(m.realloc(heap, p, n));
      ASSERT_TRUE(p);
      std::memset(p, 2, n);
    }
    auto* zeroed = static_cast<uint8_t*>(m.calloc(heap, 31));
    ASSERT_TRUE(zeroed);
    EXPECT_EQ(zeroed[30], 0);
    m.free(heap, p);
    m.free(heap, in_the_way);
    m.free(heap, zeroed);
  }
  auto* dos_block = static_cast<uint8_t*>(m.alloc_conventional(129));
  ASSERT_TRUE(dos_block);
  std::memset(dos_block, 3, 129);
  m.free(Heap::Far, dos_block);
}

// Through the platform functions the shell calls.
class PlatformMemoryTest : public MachineTest {
  void configure(host::Options& o) override {
    o.near_heap = 2048;
    o.far_heap = 4096;
  }
};

TEST_F(PlatformMemoryTest, OptionsSetBudgetsAndStrdupCopies) {
  EXPECT_EQ(memory().budget(Heap::Near), 2048u);
  EXPECT_EQ(memory().budget(Heap::Far), 4096u);
  char* copy = mem_strdup("DESKTOP");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "DESKTOP");
  EXPECT_EQ(far_address(copy).segment, Memory::kDataSegment);
  fail_allocation_after(1);
  EXPECT_EQ(mem_strdup("x"), nullptr);
  mem_free(copy);
  EXPECT_EQ(live_blocks(), 0u);
  EXPECT_NE(dos_get_psp(), 0);
}

}  // namespace
