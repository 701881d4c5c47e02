// The virtual PC's conventional memory: 1 MB of emulated address space with
// the shell's two heaps inside it.
//
// Layout (segment:offset, linear):
//   0000:0000  interrupt vector table and BIOS data (unused by the host)
//   0FF0:0000  the program's PSP (256 bytes)
//   1000:0000  the data segment: the near heap starts here
//   after it   the far heap, up to A000:0000 at most
//
// Each heap is a first-fit allocator over its own range: a 16-byte header in
// front of every block (its size, the size of the block before it, and a
// tag), a free list threaded through the free blocks, and coalescing with
// both neighbours on every free. Blocks are 16-byte aligned, so a far block
// is always addressable as segment:0000 plus a small offset.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/memory.h"

namespace host {

enum class Heap { Near, Far };

class Memory {
 public:
  static constexpr size_t kAddressSpace = 0x100000;   // 1 MB
  static constexpr uint16_t kPspSegment = 0x0FF0;
  static constexpr uint16_t kDataSegment = 0x1000;
  static constexpr size_t kConventionalTop = 0xA0000;  // 640 KB
  // The data segment is 64 KB; 8 KB of it stand for the shell's static data
  // and stack. The host's records are larger than 16-bit ones (pointers are
  // 8 bytes), so the whole rest of the segment is the near heap's default.
  static constexpr size_t kDefaultNearHeap = 56 * 1024;
  static constexpr size_t kDefaultFarHeap = 512 * 1024;
  static constexpr size_t kMaxNearHeap = 256 * 1024;
  static constexpr size_t kHeaderBytes = 16;

  // 0 = the default budget. The far heap is cut to what remains below 640 KB.
  Memory(size_t near_budget, size_t far_budget);
  ~Memory();
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  void* alloc(Heap heap, size_t bytes);
  void* calloc(Heap heap, size_t bytes);
  // Null on failure; the block is then untouched. A null block allocates.
  void* realloc(Heap heap, void* block, size_t bytes);
  // Frees a block of `heap`; a null block is ignored. A pointer that is not
  // a live block of that heap is a program fault: reported and aborted.
  void free(Heap heap, void* block);

  // Failure injection for tests: the n-th allocation from now (alloc, calloc
  // or a realloc, on either heap, of any Memory) fails; 0 disarms. Only that
  // one allocation fails; those after it succeed again.
  static void fail_after(unsigned n);

  // What is in use: live blocks and the bytes their callers asked for.
  size_t live_blocks(Heap heap) const;
  size_t live_bytes(Heap heap) const;
  // The heap's budget and the largest block that could be allocated now.
  size_t budget(Heap heap) const;
  size_t largest_free(Heap heap) const;

  // The emulated address space.
  uint8_t* base() { return bytes_.get(); }
  bool contains(const void* pointer) const;
  // Near blocks get the data segment as their segment (as long as they lie
  // in its 64 KB); anything else in the address space is normalised (offset
  // below 16). {0, 0} outside it.
  FarAddress address_of(const void* pointer) const;
  // Null for 0000:0000 and for addresses past 1 MB.
  void* pointer_to(FarAddress address);
  uint16_t psp_segment() const { return kPspSegment; }

 private:
  struct Arena;
  Arena& arena(Heap heap) const;
  static bool consume_failure();

  std::unique_ptr<uint8_t[]> bytes_;
  std::unique_ptr<Arena> near_;
  std::unique_ptr<Arena> far_;
};

}  // namespace host
