// The virtual PC's memory: the first megabyte (conventional memory) and
// extended memory above it, with the shell's two heaps inside.
//
// Layout (segment:offset, linear):
//   0000:0000  interrupt vector table and BIOS data (unused by the host)
//   0FF0:0000  the program's PSP (256 bytes)
//   1000:0000  the data segment: the near heap starts here
//   after it   the far heap, up to A000:0000 at most
//   100000h    the rest of a far heap larger than conventional memory, in
//              extended memory (up to the 16 MB a 286 addresses)
//
// Each heap range is a first-fit allocator: an 8-byte header in front of
// every block (its size with a state nibble, the size of the block before it
// with the bytes left unused at its end), a free list threaded through the
// free blocks, and coalescing with both neighbours on every free. Blocks
// start on 16-byte boundaries and cost their size plus the header rounded up
// to 16 bytes, so their data is 8-byte aligned and a block below 1 MB is
// always addressable as segment:0008.
//
// A far heap that reaches into extended memory serves ordinary blocks from
// there first, so conventional memory stays free for the blocks that DOS and
// BIOS calls address, which `alloc_conventional` takes from below 1 MB only.
// An extended block has no real-mode address; its linear address (32 bits)
// names it instead.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/memory.h"

namespace host {

enum class Heap { Near, Far };

class Memory {
 public:
  static constexpr size_t kConventionalSpace = 0x100000;  // 1 MB
  static constexpr size_t kAddressTop = 0x1000000;        // 16 MB
  static constexpr uint16_t kPspSegment = 0x0FF0;
  static constexpr uint16_t kDataSegment = 0x1000;
  static constexpr size_t kConventionalTop = 0xA0000;  // 640 KB
  // The data segment is 64 KB; 8 KB of it stand for the shell's static data
  // and stack. The host's records are larger than 16-bit ones (pointers are
  // 8 bytes), so the whole rest of the segment is the near heap's default.
  static constexpr size_t kDefaultNearHeap = 56 * 1024;
  // Enough for the text viewer's 16 000 lines of 80 columns, a block each,
  // with room for everything else. A DOS machine's 512 KB (kDosFarHeap,
  // --far-heap 524288) is what the out-of-memory tests use.
  static constexpr size_t kDefaultFarHeap = 4 * 1024 * 1024;
  static constexpr size_t kDosFarHeap = 512 * 1024;
  static constexpr size_t kMaxFarHeap = 16 * 1024 * 1024;
  static constexpr size_t kMaxNearHeap = 256 * 1024;
  static constexpr size_t kHeaderBytes = 8;
  static constexpr size_t kBlockAlign = 16;
  // What a block of `bytes` takes of its heap, header included.
  static constexpr size_t block_cost(size_t bytes) {
    return (kHeaderBytes + (bytes ? bytes : 1) + kBlockAlign - 1) & ~(kBlockAlign - 1);
  }

  // 0 = the default budget. The far heap fills conventional memory up to
  // 640 KB and goes on in extended memory, up to 16 MB.
  Memory(size_t near_budget, size_t far_budget);
  ~Memory();
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  void* alloc(Heap heap, size_t bytes);
  void* calloc(Heap heap, size_t bytes);
  // A far block below 1 MB, with a real segment:offset (what DOS and BIOS
  // calls are handed); freed with free(Heap::Far, ...).
  void* alloc_conventional(size_t bytes);
  // Null on failure; the block is then untouched. A null block allocates.
  void* realloc(Heap heap, void* block, size_t bytes);
  // Frees a block of `heap`; a null block is ignored. A pointer that is not
  // a live block of that heap is a program fault: reported and aborted.
  void free(Heap heap, void* block);

  // Failure injection for tests: the n-th allocation from now (alloc, calloc
  // or a realloc, on either heap, of any Memory) fails; 0 disarms. Only that
  // one allocation fails; those after it succeed again.
  static void fail_after(unsigned n);
  // True while the failure armed by fail_after has not happened yet (the
  // run made fewer allocations than that).
  static bool failure_pending();

  // What is in use: live blocks and the bytes their callers asked for.
  size_t live_blocks(Heap heap) const;
  size_t live_bytes(Heap heap) const;
  // The heap's budget and the largest block that could be allocated now.
  size_t budget(Heap heap) const;
  size_t largest_free(Heap heap) const;

  // The emulated address space: conventional memory, then the extended
  // memory the far heap reaches into (none with a DOS-sized budget).
  uint8_t* base() { return bytes_.get(); }
  size_t size() const { return size_; }
  bool contains(const void* pointer) const;
  // Near blocks get the data segment as their segment (as long as they lie
  // in its 64 KB); anything else in the first megabyte is normalised
  // (offset below 16). {0, 0} outside it, extended memory included.
  FarAddress address_of(const void* pointer) const;
  // Null for 0000:0000 and for addresses past 1 MB.
  void* pointer_to(FarAddress address);
  // Linear addresses, extended memory included; 0 outside the address
  // space, and null for 0 or an address past its end.
  uint32_t linear_of(const void* pointer) const;
  void* pointer_at(uint32_t linear);
  uint16_t psp_segment() const { return kPspSegment; }

 private:
  struct Arena;
  Arena& arena(Heap heap) const;
  // An allocation without failure injection: extended memory first for far
  // blocks.
  void* take(Heap heap, size_t bytes);
  static bool consume_failure();

  struct Release {
    void operator()(uint8_t* bytes) const;
  };
  std::unique_ptr<uint8_t[], Release> bytes_;
  size_t size_ = 0;
  std::unique_ptr<Arena> near_;
  std::unique_ptr<Arena> far_;           // conventional memory
  std::unique_ptr<Arena> far_extended_;  // empty unless the budget reaches past 640 KB
};

}  // namespace host
