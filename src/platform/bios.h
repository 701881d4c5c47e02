// BIOS, display adapter, PC speaker and mouse driver services of the virtual PC.
#pragma once
#include <cstdint>

// int 10h, AH = 00h: set video mode. Clears the screen, selects the mode's
// default palette and puts the graphics controller in its power-on set-up.
void int10_set_mode(uint8_t mode);

// Video memory, reached through the adapter (so a read loads the EGA/VGA
// latches and writes obey the graphics controller's write mode), at segment
// A000h (graphics) or B800h (CGA graphics and text).
uint8_t video_read(uint16_t segment, uint16_t offset);
void video_write(uint16_t segment, uint16_t offset, uint8_t value);
// The same as `count` writes of `value` at successive offsets (rep stosb).
void video_fill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count);
// The pixel routines' two steps, each one call with the same effect as its
// plain sequence: port_out(3CFh, data) then a read (loading the latches) and
// a write of `value`; and a read of the byte written back with the bits of
// `mask` set or cleared.
void video_latch_write(uint16_t segment, uint16_t offset, uint8_t data, uint8_t value);
void video_update_bits(uint16_t segment, uint16_t offset, uint8_t mask, bool set);
// The same for `count` bytes `pitch` apart (offsets wrap at 64 KB): a read
// and a write of `value` each.
void video_column_write(uint16_t segment, uint16_t offset, uint16_t pitch, uint16_t count,
                        uint8_t value);
// For rows whose next is `step_even` bytes on after rows 0, 2, 4 ... and
// `step_odd` after rows 1, 3, 5 ... (the CGA banks alternate; elsewhere both
// are the pitch), row 0 at `offset`: the bit update of a byte in each of
// `count` rows, and a fill of `count` bytes in each of `rows` rows.
void video_column_bits(uint16_t segment, uint16_t offset, uint16_t step_even, uint16_t step_odd,
                       uint16_t count, uint8_t mask, bool set);
void video_fill_rows(uint16_t segment, uint16_t offset, uint16_t step_even, uint16_t step_odd,
                     uint16_t rows, uint8_t value, uint16_t count);
// And a glyph's rows in one call: the eight pixels rows[i] (bit 7 first)
// `shift` pixels into row i's byte make one or two byte masks, and each mask
// that is not 0 gets the latch write with `value` (the first byte's before
// the second's), or the bit update.
void video_latch_rows(uint16_t segment, uint16_t offset, uint16_t step_even, uint16_t step_odd,
                      const uint8_t* rows, uint16_t count, uint8_t shift, uint8_t value);
void video_update_rows(uint16_t segment, uint16_t offset, uint16_t step_even, uint16_t step_odd,
                       const uint8_t* rows, uint16_t count, uint8_t shift, bool set);

// I/O ports: 3CEh/3CFh graphics controller, 42h/43h timer, 61h speaker gate.
void port_out(uint16_t port, uint8_t value);
uint8_t port_in(uint16_t port);

// int 13h, AH = 02h: read one sector into `buffer` (512 bytes). `drive` is
// the BIOS drive number (0 = A, 1 = B). Returns AH: 0 on success.
uint8_t int13_read_sector(uint8_t drive, uint8_t head, uint8_t cylinder, uint8_t sector,
                          void* buffer);

// int 15h, AH = 86h: wait CX:DX microseconds.
void int15_wait(uint32_t microseconds);

// int 33h mouse driver.
// 0000h reset: returns AX (0 = no driver); *buttons = BX.
uint16_t int33_reset(uint16_t* buttons);
// 000Bh motion counters since the last call, in mickeys (CX, DX).
void int33_motion(int16_t* dx, int16_t* dy);
// 0003h button status: BX bit 0 = left, bit 1 = right.
uint16_t int33_buttons();
