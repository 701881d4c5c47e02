// 4B00h load and execute, 4Dh return code: the machine's program runner
// does the work.
#include "host/exec/runner.h"
#include "host/machine.h"
#include "platform/dos.h"

uint16_t dos_exec(const char* path, const void* parameter_block) {
  if (!path) return DOSERR_FILE_NOT_FOUND;
  return host::machine().runner().exec(path, parameter_block);
}

uint16_t dos_get_return_code() { return host::machine().runner().return_code(); }
