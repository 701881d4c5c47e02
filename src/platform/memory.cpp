// The shell's allocator: the two heaps of the attached machine's memory.
#include "platform/memory.h"

#include <cstring>

#include "host/machine.h"
#include "host/memory.h"

using host::Heap;

namespace {
// Passes allocations, frees and address conversions on to the memory object of the current
// machine, which is looked up again at each call, so no heap state is kept here. The near and far
// families differ only in the heap they name, so a block is resized and freed through the family
// that allocated it.
host::Memory& mem() { return host::machine().memory(); }
}  // namespace

void* near_alloc(size_t bytes) { return mem().alloc(Heap::Near, bytes); }
void* near_calloc(size_t bytes) { return mem().calloc(Heap::Near, bytes); }
void* near_realloc(void* block, size_t bytes) { return mem().realloc(Heap::Near, block, bytes); }
void near_free(void* block) { mem().free(Heap::Near, block); }

void* far_alloc(size_t bytes) { return mem().alloc(Heap::Far, bytes); }
void* far_calloc(size_t bytes) { return mem().calloc(Heap::Far, bytes); }
void* far_realloc(void* block, size_t bytes) { return mem().realloc(Heap::Far, block, bytes); }
void far_free(void* block) { mem().free(Heap::Far, block); }
void* far_alloc_dos(size_t bytes) { return mem().alloc_conventional(bytes); }
void* far_calloc_dos(size_t bytes) {
  void* block = mem().alloc_conventional(bytes);
  // Cleared here because this block comes from alloc_conventional rather than a heap's calloc; a
  // null result must skip the memset and reach the caller.
  if (block) std::memset(block, 0, bytes);
  return block;
}

FarAddress far_address(const void* pointer) { return mem().address_of(pointer); }
void* far_pointer(FarAddress address) { return mem().pointer_to(address); }
LinearAddress linear_address(const void* pointer) { return mem().linear_of(pointer); }
void* linear_pointer(LinearAddress address) { return mem().pointer_at(address); }
