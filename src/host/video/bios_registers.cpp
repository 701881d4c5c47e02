#include "host/video/bios_registers.h"

namespace host::video {

namespace {

// Sequencer: 00h 03h (both resets off); 01h bit 0 the 8-dot character clock,
// bit 3 the halved dot clock; 02h the planes written; 04h bit 1 extended
// memory, bit 2 odd/even off, bit 3 chain-4.
// Graphics controller: 05h bit 4 odd/even addressing (text), bit 6 the
// 256-colour shift (13h); 06h bit 0 graphics, bit 1 chained odd/even, bits
// 2-3 the memory window (01 = A000h 64 KB, 10 = B000h, 11 = B800h 32 KB);
// 07h the planes colour compare looks at.
constexpr BiosRegisters kTable[] = {
    //       00    01    02    03    04       00 01 02 03 04  05    06    07    08
    {0x03, {0x03, 0x00, 0x03, 0x00, 0x02}, {0, 0, 0, 0, 0, 0x10, 0x0E, 0x00, 0xFF}},
    {0x06, {0x03, 0x01, 0x01, 0x00, 0x06}, {0, 0, 0, 0, 0, 0x00, 0x0D, 0x0F, 0xFF}},
    {0x0E, {0x03, 0x01, 0x0F, 0x00, 0x06}, {0, 0, 0, 0, 0, 0x00, 0x05, 0x0F, 0xFF}},
    {0x0F, {0x03, 0x01, 0x0F, 0x00, 0x06}, {0, 0, 0, 0, 0, 0x00, 0x05, 0x05, 0xFF}},
    {0x10, {0x03, 0x01, 0x0F, 0x00, 0x06}, {0, 0, 0, 0, 0, 0x00, 0x05, 0x0F, 0xFF}},
    {0x11, {0x03, 0x01, 0x0F, 0x00, 0x06}, {0, 0, 0, 0, 0, 0x00, 0x05, 0x0F, 0xFF}},
    {0x12, {0x03, 0x01, 0x0F, 0x00, 0x06}, {0, 0, 0, 0, 0, 0x00, 0x05, 0x0F, 0xFF}},
    {0x13, {0x03, 0x01, 0x0F, 0x00, 0x0E}, {0, 0, 0, 0, 0, 0x40, 0x05, 0x0F, 0xFF}},
};
constexpr const BiosRegisters& kUnknownMode = kTable[2];  // 0Eh

}  // namespace

const BiosRegisters& bios_registers(uint8_t mode) {
  for (const BiosRegisters& r : kTable)
    if (r.mode == mode) return r;
  return kUnknownMode;
}

}  // namespace host::video
