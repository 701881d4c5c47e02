// The BIOS video service, video memory and I/O ports of the attached machine.
#include "host/machine.h"
#include "host/speaker.h"
#include "host/video/adapter.h"
#include "platform/bios.h"

namespace {
// Looked up again on every call and never kept, so no wrapper below holds a reference to an
// adapter from an earlier call.
host::Adapter& adapter() { return host::machine().adapter(); }

// Timer channels 40h-43h and the speaker gate at 61h; every other port is
// the display adapter's.
bool is_speaker_port(uint16_t port) { return (port >= 0x40 && port <= 0x43) || port == 0x61; }
}  // namespace

// Goes through the machine, whereas the memory calls below go straight to its adapter.
void int10_set_mode(uint8_t mode) { host::machine().set_video_mode(mode); }

// Unlike the int 33h calls and the DOS time read, nothing at this layer polls for input.
uint8_t video_read(uint16_t segment, uint16_t offset) { return adapter().read(segment, offset); }

void video_write(uint16_t segment, uint16_t offset, uint8_t value) {
  adapter().write(segment, offset, value);
}

// The value comes before the count: swapped arguments still compile, and a count of 0x150 would be
// cut to 0x50.
void video_fill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) {
  adapter().fill(segment, offset, value, count);
}

void video_latch_write(uint16_t segment, uint16_t offset, uint8_t data, uint8_t value) {
  adapter().latch_write(segment, offset, data, value);
}

void video_update_bits(uint16_t segment, uint16_t offset, uint8_t mask, bool set) {
  adapter().update_bits(segment, offset, mask, set);
}

void video_column_write(uint16_t segment, uint16_t offset, uint16_t pitch, uint16_t count,
                        uint8_t value) {
  adapter().column_write(segment, offset, pitch, count, value);
}

void video_column_bits(uint16_t segment, uint16_t offset, uint16_t step_even, uint16_t step_odd,
                       uint16_t count, uint8_t mask, bool set) {
  adapter().column_bits(segment, offset, step_even, step_odd, count, mask, set);
}

// Here `rows` is a number; in the two functions below it is a pointer to bytes.
void video_fill_rows(uint16_t segment, uint16_t offset, uint16_t step_even, uint16_t step_odd,
                     uint16_t rows, uint8_t value, uint16_t count) {
  adapter().fill_rows(segment, offset, step_even, step_odd, rows, value, count);
}

// The array is passed on without a copy, so it must stay valid during the call.
void video_latch_rows(uint16_t segment, uint16_t offset, uint16_t step_even, uint16_t step_odd,
                      const uint8_t* rows, uint16_t count, uint8_t shift, uint8_t value) {
  adapter().latch_write_rows(segment, offset, step_even, step_odd, rows, count, shift, value);
}

void video_update_rows(uint16_t segment, uint16_t offset, uint16_t step_even, uint16_t step_odd,
                       const uint8_t* rows, uint16_t count, uint8_t shift, bool set) {
  adapter().update_bits_rows(segment, offset, step_even, step_odd, rows, count, shift, set);
}

// For example, 42h and 61h go to the speaker, while 60h and 3C4h go to the adapter.
void port_out(uint16_t port, uint8_t value) {
  if (is_speaker_port(port))
    host::machine().speaker().port_out(port, value);
  else
    adapter().port_out(port, value);
}

// Uses the same split as port_out, so reading 61h, changing bits and writing it back stays with
// one device.
uint8_t port_in(uint16_t port) {
  if (is_speaker_port(port)) return host::machine().speaker().port_in(port);
  return adapter().port_in(port);
}
