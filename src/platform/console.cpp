// Console output, the PSP and program termination.
#include <cstdarg>
#include <cstdio>

#include "host/machine.h"
#include "host/memory.h"
#include "platform/dos.h"

void dos_write_console(const char* text) { host::machine().write_console(text); }

void dos_printf(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  dos_write_console(buffer);
}

uint16_t dos_get_psp() { return host::machine().memory().psp_segment(); }

// Unwinds to Machine::run, which returns the status.
void dos_terminate(uint8_t status) { throw host::ProgramExit{status}; }
