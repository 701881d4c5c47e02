// The kernel as the machine builds it: its options, and interrupt 24h
// through the machine's vector table.
#include "host/dos/kernel.h"
#include "host/machine.h"

namespace host {

DosKernel::DosKernel(Machine& machine)
    : DosKernel(machine.options(),
                [&machine](uint16_t ax, uint16_t di) { return machine.raise_critical_error(ax, di); }) {}

}  // namespace host
