// 4B00h load and execute, 4Dh return code: the machine's program runner
// does the work.
#include "host/dos/kernel.h"
#include "host/exec/runner.h"
#include "host/machine.h"
#include "platform/dos.h"

uint16_t dos_exec(const char* path, const void* parameter_block) {
  if (!path) return DOSERR_FILE_NOT_FOUND;
  const uint16_t result = host::machine().runner().exec(path, parameter_block);
  host::machine().dos().note_outside_writes();  // the program may have changed any file
  return result;
}

uint16_t dos_get_return_code() { return host::machine().runner().return_code(); }
