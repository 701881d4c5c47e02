/*
 * Lays out a command tail and a parameter block in DOS memory, starts the program through
 * dos_exec, and frees both once it returns.
 */
#include "support/exec_call.h"

#include <cstring>

#include "platform/dos.h"
#include "platform/memory.h"

namespace testing_support {

uint16_t exec_with_tail(const char* path, const char* args) {
  auto* tail = static_cast<uint8_t*>(far_alloc_dos(128));
  auto* block = static_cast<uint8_t*>(far_calloc_dos(16));
  size_t n = std::strlen(args);
  // Length byte, 126 characters and the closing 0Dh fill the 128 bytes exactly; the length leaves
  // out the 0Dh.
  if (n > 126) n = 126;
  tail[0] = static_cast<uint8_t>(n);
  std::memcpy(tail + 1, args, n);
  tail[1 + n] = 0x0D;
  FarAddress address = far_address(tail);
  // The tail's far pointer belongs at offset 2; the zeroed word before it passes on the caller's
  // environment.
  std::memcpy(block + 2, &address, sizeof address);
  uint16_t code = dos_exec(path, block);
  far_free(tail);
  far_free(block);
  return code;
}

}  // namespace testing_support
