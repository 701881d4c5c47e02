#include "host/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

constexpr uint32_t kTagUsed = 0x55534544;  // "USED"
constexpr uint32_t kTagFree = 0x46524545;  // "FREE"
constexpr size_t kAlign = 16;
constexpr uint32_t kNone = 0xFFFFFFFF;

size_t round_up(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }

unsigned g_fail_countdown = 0;

[[noreturn]] void heap_fault(const char* what, const void* block) {
  std::fprintf(stderr, "orvandel: heap fault: %s (%p)\n", what, block);
  std::abort();
}

}  // namespace

// One heap over [start, start + size) of the address space. Every block,
// used or free, starts with a Header; blocks tile the range without gaps.
// Free blocks keep the offsets of their free-list neighbours in the first
// bytes of their payload.
struct Memory::Arena {
  struct Header {
    uint32_t size;       // the block's bytes, header included
    uint32_t prev_size;  // the size of the block in front (0 for the first)
    uint32_t tag;        // kTagUsed or kTagFree
    uint32_t requested;  // bytes the caller asked for (used blocks)
  };
  static_assert(sizeof(Header) == kHeaderBytes);
  struct Links {
    uint32_t prev, next;  // offsets within the arena, kNone at the ends
  };

  uint8_t* start = nullptr;
  uint32_t size = 0;
  uint32_t free_head = kNone;
  size_t blocks = 0;
  size_t bytes = 0;

  Header* at(uint32_t offset) const { return reinterpret_cast<Header*>(start + offset); }
  uint32_t offset_of(const Header* h) const {
    return static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(h) - start);
  }
  Links* links(Header* h) const { return reinterpret_cast<Links*>(h + 1); }
  Header* next_of(Header* h) const {
    uint32_t next = offset_of(h) + h->size;
    return next < size ? at(next) : nullptr;
  }
  Header* prev_of(Header* h) const {
    return h->prev_size ? at(offset_of(h) - h->prev_size) : nullptr;
  }

  void init(uint8_t* s, size_t n) {
    start = s;
    size = static_cast<uint32_t>(n & ~(kAlign - 1));
    free_head = kNone;
    if (size >= 2 * kHeaderBytes) {
      Header* h = at(0);
      *h = {size, 0, kTagFree, 0};
      push_free(h);
    }
  }

  void push_free(Header* h) {
    h->tag = kTagFree;
    Links* l = links(h);
    l->prev = kNone;
    l->next = free_head;
    if (free_head != kNone) links(at(free_head))->prev = offset_of(h);
    free_head = offset_of(h);
  }

  void unlink_free(Header* h) {
    Links* l = links(h);
    if (l->prev != kNone) links(at(l->prev))->next = l->next;
    else free_head = l->next;
    if (l->next != kNone) links(at(l->next))->prev = l->prev;
  }

  // Cuts `h` to `need` bytes when the rest can hold a block; the rest is
  // freed (and merged with a free block after it).
  void split(Header* h, uint32_t need) {
    if (h->size - need < 2 * kHeaderBytes) return;
    uint32_t rest_size = h->size - need;
    h->size = need;
    Header* rest = at(offset_of(h) + need);
    *rest = {rest_size, need, kTagFree, 0};
    if (Header* after = next_of(rest)) after->prev_size = rest_size;
    release(rest);
  }

  // Puts a block that is not on the free list back, merging neighbours.
  void release(Header* h) {
    Header* after = next_of(h);
    if (after && after->tag == kTagFree) {
      unlink_free(after);
      h->size += after->size;
      if (Header* n = next_of(h)) n->prev_size = h->size;
    }
    Header* before = prev_of(h);
    if (before && before->tag == kTagFree) {
      unlink_free(before);
      before->size += h->size;
      if (Header* n = next_of(before)) n->prev_size = before->size;
      h = before;
    }
    push_free(h);
  }

  static size_t block_size(size_t bytes) { return kHeaderBytes + round_up(std::max<size_t>(bytes, 1)); }

  void* alloc(size_t wanted) {
    if (wanted > size) return nullptr;
    uint32_t need = static_cast<uint32_t>(block_size(wanted));
    for (uint32_t o = free_head; o != kNone; o = links(at(o))->next) {
      Header* h = at(o);
      if (h->size < need) continue;
      unlink_free(h);
      h->tag = kTagUsed;
      split(h, need);
      h->requested = static_cast<uint32_t>(wanted);
      ++blocks;
      bytes += wanted;
      return h + 1;
    }
    return nullptr;
  }

  Header* header_of(void* block) const {
    auto* p = static_cast<uint8_t*>(block);
    if (p < start + kHeaderBytes || p >= start + size ||
        (static_cast<size_t>(p - start) % kAlign) != 0)
      heap_fault("not a heap block", block);
    Header* h = reinterpret_cast<Header*>(p) - 1;
    if (h->tag != kTagUsed) heap_fault(h->tag == kTagFree ? "freed twice" : "corrupt header", block);
    return h;
  }

  bool owns(const void* block) const {
    auto* p = static_cast<const uint8_t*>(block);
    return p >= start && p < start + size;
  }

  void free(void* block) {
    Header* h = header_of(block);
    --blocks;
    bytes -= h->requested;
    h->requested = 0;
    release(h);
  }

  // Grows or shrinks in place when the block after is free and big enough.
  bool resize_in_place(Header* h, size_t bytes_wanted) {
    uint32_t need = static_cast<uint32_t>(block_size(bytes_wanted));
    if (need > h->size) {
      Header* after = next_of(h);
      if (!after || after->tag != kTagFree || h->size + after->size < need) return false;
      unlink_free(after);
      h->size += after->size;
      if (Header* n = next_of(h)) n->prev_size = h->size;
    }
    split(h, need);
    bytes += bytes_wanted;
    bytes -= h->requested;
    h->requested = static_cast<uint32_t>(bytes_wanted);
    return true;
  }

  size_t largest_free() const {
    size_t best = 0;
    for (uint32_t o = free_head; o != kNone; o = links(at(o))->next)
      best = std::max<size_t>(best, at(o)->size - kHeaderBytes);
    return best;
  }
};

Memory::Memory(size_t near_budget, size_t far_budget)
    : bytes_(new uint8_t[kAddressSpace]()), near_(new Arena), far_(new Arena) {
  if (near_budget == 0) near_budget = kDefaultNearHeap;
  if (far_budget == 0) far_budget = kDefaultFarHeap;
  near_budget = std::min(near_budget, kMaxNearHeap);
  size_t near_start = size_t{kDataSegment} << 4;
  near_->init(base() + near_start, near_budget);
  size_t far_start = round_up(near_start + near_->size);
  far_budget = std::min(far_budget, kConventionalTop - far_start);
  far_->init(base() + far_start, far_budget);
}

Memory::~Memory() = default;

Memory::Arena& Memory::arena(Heap heap) const { return heap == Heap::Near ? *near_ : *far_; }

void Memory::fail_after(unsigned n) { g_fail_countdown = n; }

bool Memory::consume_failure() {
  if (g_fail_countdown == 0) return false;
  return --g_fail_countdown == 0;
}

void* Memory::alloc(Heap heap, size_t bytes) {
  if (consume_failure()) return nullptr;
  return arena(heap).alloc(bytes);
}

void* Memory::calloc(Heap heap, size_t bytes) {
  void* block = alloc(heap, bytes);
  if (block) std::memset(block, 0, bytes);
  return block;
}

void* Memory::realloc(Heap heap, void* block, size_t bytes) {
  if (!block) return alloc(heap, bytes);
  Arena& a = arena(heap);
  Arena::Header* h = a.header_of(block);
  if (consume_failure()) return nullptr;
  if (a.resize_in_place(h, bytes)) return block;
  void* moved = a.alloc(bytes);
  if (!moved) return nullptr;
  std::memcpy(moved, block, std::min<size_t>(bytes, h->requested));
  a.free(block);
  return moved;
}

void Memory::free(Heap heap, void* block) {
  if (!block) return;
  Arena& a = arena(heap);
  if (!a.owns(block))
    heap_fault(heap == Heap::Near ? "near free of a block not on the near heap"
                                  : "far free of a block not on the far heap",
               block);
  a.free(block);
}

size_t Memory::live_blocks(Heap heap) const { return arena(heap).blocks; }
size_t Memory::live_bytes(Heap heap) const { return arena(heap).bytes; }
size_t Memory::budget(Heap heap) const { return arena(heap).size; }
size_t Memory::largest_free(Heap heap) const { return arena(heap).largest_free(); }

bool Memory::contains(const void* pointer) const {
  auto* p = static_cast<const uint8_t*>(pointer);
  return p >= bytes_.get() && p < bytes_.get() + kAddressSpace;
}

FarAddress Memory::address_of(const void* pointer) const {
  if (!contains(pointer)) return {0, 0};
  size_t linear = static_cast<size_t>(static_cast<const uint8_t*>(pointer) - bytes_.get());
  size_t data = size_t{kDataSegment} << 4;
  if (near_->owns(pointer) && linear < data + 0x10000)
    return {static_cast<uint16_t>(linear - data), kDataSegment};
  return {static_cast<uint16_t>(linear & 0xF), static_cast<uint16_t>(linear >> 4)};
}

void* Memory::pointer_to(FarAddress address) {
  if (address.segment == 0 && address.offset == 0) return nullptr;
  size_t linear = (size_t{address.segment} << 4) + address.offset;
  if (linear >= kAddressSpace) return nullptr;
  return bytes_.get() + linear;
}

}  // namespace host
