#include "host/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// In AddressSanitizer builds the heaps are visible to the sanitizer: every
// byte of a heap range is poisoned except the bytes each live block's caller
// asked for, so a read or write past a block's end, into a header or into a
// freed block is reported where it happens. The allocator itself walks
// headers and free-list links in poisoned memory, so its own functions are
// left uninstrumented (ORVANDEL_ALLOCATOR_ACCESS).
#if defined(__SANITIZE_ADDRESS__)
#define ORVANDEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANDEL_ASAN 1
#endif
#endif
#ifdef ORVANDEL_ASAN
#include <sanitizer/asan_interface.h>
#define ORVANDEL_ALLOCATOR_ACCESS __attribute__((no_sanitize("address")))
#else
#define ORVANDEL_ALLOCATOR_ACCESS
#endif

namespace host {

namespace {

#ifdef ORVANDEL_ASAN
void poison(const void* p, size_t n) { __asan_poison_memory_region(p, n); }
void unpoison(const void* p, size_t n) { __asan_unpoison_memory_region(p, n); }
#else
void poison(const void*, size_t) {}
void unpoison(const void*, size_t) {}
#endif

constexpr uint32_t kAlign = Memory::kBlockAlign;
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kStateMask = kAlign - 1;
// The state nibble of a header's size word; anything else is a corrupt
// header (or not a block at all).
constexpr uint32_t kStateUsed = 0x9;
constexpr uint32_t kStateFree = 0x6;

unsigned g_fail_countdown = 0;

[[noreturn]] void heap_fault(const char* what, const void* block) {
  std::fprintf(stderr, "orvandel: heap fault: %s (%p)\n", what, block);
  std::abort();
}

}  // namespace

// One heap range over [start, start + size) of the address space. Every
// block, used or free, starts with a Header; blocks tile the range without
// gaps. Free blocks keep the offsets of their free-list neighbours in the
// first bytes of their data.
struct Memory::Arena {
  struct Header {
    uint32_t size_state;  // the block's bytes, header included | its state
    uint32_t prev_slack;  // the size of the block in front (0 for the first) |
                          // the bytes of this used block that nobody asked for
    ORVANDEL_ALLOCATOR_ACCESS uint32_t size() const { return size_state & ~kStateMask; }
    ORVANDEL_ALLOCATOR_ACCESS uint32_t state() const { return size_state & kStateMask; }
    ORVANDEL_ALLOCATOR_ACCESS uint32_t prev_size() const { return prev_slack & ~kStateMask; }
    ORVANDEL_ALLOCATOR_ACCESS uint32_t requested() const {
      return state() == kStateUsed ? size() - kHeaderBytes - (prev_slack & kStateMask) : 0;
    }
    ORVANDEL_ALLOCATOR_ACCESS void set(uint32_t size, uint32_t state) { size_state = size | state; }
    ORVANDEL_ALLOCATOR_ACCESS void set_prev_size(uint32_t prev) { prev_slack = prev | (prev_slack & kStateMask); }
    // A zero-byte block still takes one byte, so its slack stays below 16.
    ORVANDEL_ALLOCATOR_ACCESS void set_requested(size_t asked) {
      prev_slack = prev_size() | static_cast<uint32_t>(size() - kHeaderBytes - asked);
    }
  };
  static_assert(sizeof(Header) == kHeaderBytes);
  struct Links {
    uint32_t prev, next;  // offsets within the arena, kNone at the ends
  };
  static_assert(sizeof(Links) <= kAlign - kHeaderBytes);

  uint8_t* start = nullptr;
  uint32_t size = 0;
  uint32_t free_head = kNone;
  size_t blocks = 0;
  size_t bytes = 0;

  ORVANDEL_ALLOCATOR_ACCESS Header* at(uint32_t offset) const { return reinterpret_cast<Header*>(start + offset); }
  ORVANDEL_ALLOCATOR_ACCESS uint32_t offset_of(const Header* h) const {
    return static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(h) - start);
  }
  ORVANDEL_ALLOCATOR_ACCESS Links* links(Header* h) const { return reinterpret_cast<Links*>(h + 1); }
  ORVANDEL_ALLOCATOR_ACCESS Header* next_of(Header* h) const {
    uint32_t next = offset_of(h) + h->size();
    return next < size ? at(next) : nullptr;
  }
  ORVANDEL_ALLOCATOR_ACCESS Header* prev_of(Header* h) const {
    return h->prev_size() ? at(offset_of(h) - h->prev_size()) : nullptr;
  }

  ORVANDEL_ALLOCATOR_ACCESS void init(uint8_t* s, size_t n) {
    start = s;
    size = static_cast<uint32_t>(n & ~size_t{kAlign - 1});
    free_head = kNone;
    poison(start, size);
    if (size >= kAlign) {
      Header* h = at(0);
      h->set(size, kStateFree);
      h->prev_slack = 0;
      push_free(h);
    }
  }

  ORVANDEL_ALLOCATOR_ACCESS void push_free(Header* h) {
    h->set(h->size(), kStateFree);
    h->prev_slack = h->prev_size();
    Links* l = links(h);
    l->prev = kNone;
    l->next = free_head;
    if (free_head != kNone) links(at(free_head))->prev = offset_of(h);
    free_head = offset_of(h);
  }

  ORVANDEL_ALLOCATOR_ACCESS void unlink_free(Header* h) {
    Links* l = links(h);
    if (l->prev != kNone) links(at(l->prev))->next = l->next;
    else free_head = l->next;
    if (l->next != kNone) links(at(l->next))->prev = l->prev;
  }

  ORVANDEL_ALLOCATOR_ACCESS void set_size(Header* h, uint32_t new_size) {
    h->set(new_size, h->state());
    if (Header* n = next_of(h)) n->set_prev_size(new_size);
  }

  // Cuts `h` to `need` bytes when there is a rest (every size is a multiple
  // of the smallest block, so any rest can hold one); the rest is freed and
  // merged with a free block after it.
  ORVANDEL_ALLOCATOR_ACCESS void split(Header* h, uint32_t need) {
    if (h->size() <= need) return;
    uint32_t rest_size = h->size() - need;
    h->set(need, h->state());
    Header* rest = at(offset_of(h) + need);
    rest->set(rest_size, kStateFree);
    rest->prev_slack = need;
    if (Header* after = next_of(rest)) after->set_prev_size(rest_size);
    release(rest);
  }

  // Puts a block that is not on the free list back, merging neighbours.
  ORVANDEL_ALLOCATOR_ACCESS void release(Header* h) {
    Header* after = next_of(h);
    if (after && after->state() == kStateFree) {
      unlink_free(after);
      set_size(h, h->size() + after->size());
    }
    Header* before = prev_of(h);
    if (before && before->state() == kStateFree) {
      unlink_free(before);
      set_size(before, before->size() + h->size());
      h = before;
    }
    push_free(h);
  }

  ORVANDEL_ALLOCATOR_ACCESS void* alloc(size_t wanted) {
    if (wanted > size) return nullptr;
    uint32_t need = static_cast<uint32_t>(block_cost(wanted));
    for (uint32_t o = free_head; o != kNone; o = links(at(o))->next) {
      Header* h = at(o);
      if (h->size() < need) continue;
      unlink_free(h);
      h->set(h->size(), kStateUsed);
      split(h, need);
      h->set_requested(wanted);
      unpoison(h + 1, wanted);
      ++blocks;
      bytes += wanted;
      return h + 1;
    }
    return nullptr;
  }

  ORVANDEL_ALLOCATOR_ACCESS Header* header_of(void* block) const {
    auto* p = static_cast<uint8_t*>(block);
    if (p < start + kHeaderBytes || p >= start + size ||
        (static_cast<size_t>(p - start) % kAlign) != kHeaderBytes)
      heap_fault("not a heap block", block);
    Header* h = reinterpret_cast<Header*>(p) - 1;
    if (h->state() != kStateUsed)
      heap_fault(h->state() == kStateFree ? "freed twice" : "corrupt header", block);
    return h;
  }

  ORVANDEL_ALLOCATOR_ACCESS bool owns(const void* block) const {
    auto* p = static_cast<const uint8_t*>(block);
    return p >= start && p < start + size;
  }

  ORVANDEL_ALLOCATOR_ACCESS void free(void* block) {
    Header* h = header_of(block);
    --blocks;
    bytes -= h->requested();
    poison(block, h->size() - kHeaderBytes);
    release(h);
  }

  // Grows or shrinks in place when the block after is free and big enough.
  ORVANDEL_ALLOCATOR_ACCESS bool resize_in_place(Header* h, size_t bytes_wanted) {
    uint32_t need = static_cast<uint32_t>(block_cost(bytes_wanted));
    const size_t had = h->requested();
    const uint32_t had_size = h->size();
    if (need > h->size()) {
      Header* after = next_of(h);
      if (!after || after->state() != kStateFree || h->size() + after->size() < need) return false;
      unlink_free(after);
      set_size(h, h->size() + after->size());
    }
    split(h, need);
    h->set_requested(bytes_wanted);
    poison(h + 1, std::max(had_size, h->size()) - kHeaderBytes);
    unpoison(h + 1, bytes_wanted);
    bytes += bytes_wanted;
    bytes -= had;
    return true;
  }

  ORVANDEL_ALLOCATOR_ACCESS size_t largest_free() const {
    size_t best = 0;
    for (uint32_t o = free_head; o != kNone; o = links(at(o))->next)
      best = std::max<size_t>(best, at(o)->size() - kHeaderBytes);
    return best;
  }
};

void Memory::Release::operator()(uint8_t* bytes) const { std::free(bytes); }

Memory::Memory(size_t near_budget, size_t far_budget)
    : near_(new Arena), far_(new Arena), far_extended_(new Arena) {
  if (near_budget == 0) near_budget = kDefaultNearHeap;
  if (far_budget == 0) far_budget = kDefaultFarHeap;
  near_budget = std::min(near_budget, kMaxNearHeap);
  far_budget = std::min(far_budget, kMaxFarHeap);
  size_t near_start = size_t{kDataSegment} << 4;
  size_t near_size = near_budget & ~size_t{kAlign - 1};
  size_t far_start = near_start + near_size;
  size_t conventional = std::min(far_budget, kConventionalTop - far_start);
  size_t extended = std::min(far_budget - conventional, kAddressTop - kConventionalSpace);
  size_ = kConventionalSpace + extended;
  // calloc leaves untouched pages to the host, so a large budget costs only
  // what is used.
  bytes_.reset(static_cast<uint8_t*>(std::calloc(size_, 1)));
  if (!bytes_) heap_fault("no host memory for the address space", nullptr);
  near_->init(base() + near_start, near_size);
  far_->init(base() + far_start, conventional);
  far_extended_->init(base() + kConventionalSpace, extended);
}

// The address space goes back to the host allocator readable again.
Memory::~Memory() { unpoison(base(), size_); }

Memory::Arena& Memory::arena(Heap heap) const { return heap == Heap::Near ? *near_ : *far_; }

void Memory::fail_after(unsigned n) { g_fail_countdown = n; }

bool Memory::failure_pending() { return g_fail_countdown != 0; }

bool Memory::consume_failure() {
  if (g_fail_countdown == 0) return false;
  return --g_fail_countdown == 0;
}

void* Memory::take(Heap heap, size_t bytes) {
  if (heap == Heap::Far) {
    if (void* block = far_extended_->alloc(bytes)) return block;
  }
  return arena(heap).alloc(bytes);
}

void* Memory::alloc(Heap heap, size_t bytes) {
  if (consume_failure()) return nullptr;
  return take(heap, bytes);
}

void* Memory::calloc(Heap heap, size_t bytes) {
  void* block = alloc(heap, bytes);
  if (block) std::memset(block, 0, bytes);
  return block;
}

void* Memory::alloc_conventional(size_t bytes) {
  if (consume_failure()) return nullptr;
  return far_->alloc(bytes);
}

void* Memory::realloc(Heap heap, void* block, size_t bytes) {
  if (!block) return alloc(heap, bytes);
  Arena& a = heap == Heap::Far && far_extended_->owns(block) ? *far_extended_ : arena(heap);
  Arena::Header* h = a.header_of(block);
  if (consume_failure()) return nullptr;
  if (a.resize_in_place(h, bytes)) return block;
  void* moved = take(heap, bytes);
  if (!moved) return nullptr;
  std::memcpy(moved, block, std::min<size_t>(bytes, h->requested()));
  a.free(block);
  return moved;
}

void Memory::free(Heap heap, void* block) {
  if (!block) return;
  if (heap == Heap::Far && far_extended_->owns(block)) {
    far_extended_->free(block);
    return;
  }
  Arena& a = arena(heap);
  if (!a.owns(block))
    heap_fault(heap == Heap::Near ? "near free of a block not on the near heap"
                                  : "far free of a block not on the far heap",
               block);
  a.free(block);
}

size_t Memory::live_blocks(Heap heap) const {
  return arena(heap).blocks + (heap == Heap::Far ? far_extended_->blocks : 0);
}
size_t Memory::live_bytes(Heap heap) const {
  return arena(heap).bytes + (heap == Heap::Far ? far_extended_->bytes : 0);
}
size_t Memory::budget(Heap heap) const {
  return arena(heap).size + (heap == Heap::Far ? far_extended_->size : 0);
}
size_t Memory::largest_free(Heap heap) const {
  size_t best = arena(heap).largest_free();
  return heap == Heap::Far ? std::max(best, far_extended_->largest_free()) : best;
}

bool Memory::contains(const void* pointer) const {
  auto* p = static_cast<const uint8_t*>(pointer);
  return p >= bytes_.get() && p < bytes_.get() + size_;
}

FarAddress Memory::address_of(const void* pointer) const {
  uint32_t linear = linear_of(pointer);
  if (linear >= kConventionalSpace || !contains(pointer)) return {0, 0};
  size_t data = size_t{kDataSegment} << 4;
  if (near_->owns(pointer) && linear < data + 0x10000)
    return {static_cast<uint16_t>(linear - data), kDataSegment};
  return {static_cast<uint16_t>(linear & 0xF), static_cast<uint16_t>(linear >> 4)};
}

void* Memory::pointer_to(FarAddress address) {
  if (address.segment == 0 && address.offset == 0) return nullptr;
  size_t linear = (size_t{address.segment} << 4) + address.offset;
  if (linear >= kConventionalSpace) return nullptr;
  return bytes_.get() + linear;
}

uint32_t Memory::linear_of(const void* pointer) const {
  if (!contains(pointer)) return 0;
  return static_cast<uint32_t>(static_cast<const uint8_t*>(pointer) - bytes_.get());
}

void* Memory::pointer_at(uint32_t linear) {
  if (linear == 0 || linear >= size_) return nullptr;
  return bytes_.get() + linear;
}

}  // namespace host
