// Memory of the virtual PC as the shell sees it: two heaps with byte budgets.
//
// The near heap is what fits the 64 KB data segment beside static data and
// the stack; the far heap is the rest of conventional memory and, with a
// budget larger than that, extended memory above 1 MB. Blocks below 1 MB
// have real segment:offset addresses; a block that a DOS or BIOS call is
// handed (the launcher's, a sector buffer) comes from `far_alloc_dos`, which
// keeps it there.
//
// Records and strings come from `mem_alloc`: the near heap in the near-data
// build (`orvandel`), the far heap in the far-data build (`orvandelf`).
// Large data that the shell keeps far on purpose uses `far_alloc` directly.
// Every allocation can fail; callers handle a null result.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

void* near_alloc(size_t bytes);
void* near_calloc(size_t bytes);
void* near_realloc(void* block, size_t bytes);  // null on failure, block kept
void near_free(void* block);

void* far_alloc(size_t bytes);
void* far_calloc(size_t bytes);
void* far_realloc(void* block, size_t bytes);  // null on failure, block kept
void far_free(void* block);
// A far block below 1 MB, for DOS and BIOS calls; freed with far_free.
void* far_alloc_dos(size_t bytes);
void* far_calloc_dos(size_t bytes);

// A real-mode address: offset first, as it is stored in memory.
struct FarAddress {
  uint16_t offset;
  uint16_t segment;
};
static_assert(sizeof(FarAddress) == 4);

// The segment:offset of a block in emulated memory (any heap), and back.
// `far_address` of memory outside the first megabyte gives {0, 0}.
FarAddress far_address(const void* pointer);
void* far_pointer(FarAddress address);

// A far pointer in the 4 bytes a table in far memory gives it: the 32-bit
// linear address of the block (extended memory included), 0 for none.
using LinearAddress = uint32_t;
LinearAddress linear_address(const void* pointer);
void* linear_pointer(LinearAddress address);

#ifdef ORVANDEL_FAR_DATA
inline void* mem_alloc(size_t bytes) { return far_alloc(bytes); }
inline void* mem_calloc(size_t bytes) { return far_calloc(bytes); }
inline void* mem_realloc(void* block, size_t bytes) { return far_realloc(block, bytes); }
inline void mem_free(void* block) { far_free(block); }
#else
inline void* mem_alloc(size_t bytes) { return near_alloc(bytes); }
inline void* mem_calloc(size_t bytes) { return near_calloc(bytes); }
inline void* mem_realloc(void* block, size_t bytes) { return near_realloc(block, bytes); }
inline void mem_free(void* block) { near_free(block); }
#endif

// A heap copy of a terminated string, or null when memory is short. Inline,
// so that each build copies onto its own heap.
inline char* mem_strdup(const char* text) {
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(mem_alloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}
