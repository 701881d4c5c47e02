// 4B00h load and execute, 4Dh return code: the machine's program runner
// does the work.
#include "host/dos/kernel.h"
#include "host/exec/runner.h"
#include "host/machine.h"
#include "platform/dos.h"

uint16_t dos_exec(const char* path, const void* parameter_block) {
  if (!path) return DOSERR_FILE_NOT_FOUND;
  host::Machine& m = host::machine();
  struct Running {
    host::Machine& m;
    explicit Running(host::Machine& machine) : m(machine) { m.set_program_running(true); }
    ~Running() { m.set_program_running(false); }
  } running(m);
  const uint16_t result = m.runner().exec(path, parameter_block);
  m.dos().note_outside_writes();  // the program may have changed any file
  return result;
}

uint16_t dos_get_return_code() { return host::machine().runner().return_code(); }
