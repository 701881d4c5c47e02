// The key table (script names to PC codes) and DOS keyboard input on the
// BIOS buffer, with Ctrl+C and Ctrl+Break.
#include <gtest/gtest.h>

#include "host/keymap.h"
#include "platform/dos.h"
#include "support/machine_fixture.h"

namespace {

using host::PcKey;

// One row of the name table. A ch of 0 marks a key that types no character, and the scan byte
// alone then tells such keys apart.
struct NameCase {
  const char* name;
  uint8_t ch, scan;
};

// Upper and lower case of a letter share a scan code and differ in ch only, while names such as
// ESC are accepted in either case. Ctrl with a letter gives its place in the alphabet: V is the
// 22nd, so 16h. A modifier can also change the scan code: F1 is 3Bh plain, 54h with Shift, 5Eh
// with Ctrl and 68h with Alt.
const NameCase kNames[] = {
    {"a", 'a', 0x1E},        {"A", 'A', 0x1E},        {"SHIFT+a", 'A', 0x1E},
    {"z", 'z', 0x2C},        {"3", '3', 0x04},        {"!", '!', 0x02},
    {"?", '?', 0x35},        {"+", '+', 0x0D},        {"ESC", 0x1B, 0x01},
    {"esc", 0x1B, 0x01},     {"ENTER", 0x0D, 0x1C},   {"TAB", 0x09, 0x0F},
    {"SHIFT+TAB", 0, 0x0F},  {"ALT+TAB", 0, 0xA5},    {"BACKSPACE", 0x08, 0x0E},
    {"SPACE", ' ', 0x39},    {"CTRL+A", 0x01, 0x1E},  {"CTRL+a", 0x01, 0x1E},
    {"CTRL+C", 0x03, 0x2E},  {"CTRL+V", 0x16, 0x2F},  {"CTRL+X", 0x18, 0x2D},
    {"CTRL+Z", 0x1A, 0x2C},  {"ALT+X", 0, 0x2D},      {"ALT+m", 0, 0x32},
    {"ALT+1", 0, 0x78},      {"ALT+0", 0, 0x81},      {"F1", 0, 0x3B},
    {"F10", 0, 0x44},        {"SHIFT+F1", 0, 0x54},   {"CTRL+F1", 0, 0x5E},
    {"ALT+F1", 0, 0x68},     {"ALT+F4", 0, 0x6B},     {"ALT+F10", 0, 0x71},
    {"UP", 0, 0x48},         {"DOWN", 0, 0x50},       {"LEFT", 0, 0x4B},
    {"RIGHT", 0, 0x4D},      {"ALT+UP", 0, 0x98},     {"ALT+LEFT", 0, 0x9B},
    {"ALT+RIGHT", 0, 0x9D},  {"ALT+DOWN", 0, 0xA0},   {"HOME", 0, 0x47},
    {"END", 0, 0x4F},        {"PGUP", 0, 0x49},       {"PGDN", 0, 0x51},
    {"INS", 0, 0x52},        {"DEL", 0, 0x53},        {"CTRL+ENTER", 0x0A, 0x1C},
};

TEST(Keymap, NamesGiveBiosCodes) {
  for (const NameCase& c : kNames) {
    auto key = host::pc_key_from_name(c.name);
    // Stops the test here, because reading an empty optional on the next line is undefined.
    ASSERT_TRUE(key.has_value()) << c.name;
    EXPECT_EQ(*key, (PcKey{c.ch, c.scan})) << c.name;
  }
}

// A name fails as a whole when one part of it is unknown or absent. "CTRL+3" fails although "3" is
// a key by itself, because that combination has no entry.
TEST(Keymap, UnknownNamesAndMissingCombinations) {
  for (const char* name : {"", "ALT+", "F13", "ENTRE", "CTRL+ALT+DEL", "CTRL+3", "ab", "HYPER+A"})
    EXPECT_FALSE(host::pc_key_from_name(name).has_value()) << name;
}

TEST(Keymap, EveryPrintableCharacterTypes) {
  // Runs from the space to '~' (7Eh) and leaves out the control code 7Fh.
  for (int c = 0x20; c < 0x7F; ++c) {
    PcKey key = host::pc_key_for_char(static_cast<uint8_t>(c));
    EXPECT_EQ(key.ch, c);
    EXPECT_NE(key.scan, 0) << static_cast<char>(c);
  }
  EXPECT_EQ(host::pc_key_for_char(0xE1), (PcKey{0xE1, 0}));  // no key: as is
}

class DosKeyboardTest : public MachineTest {};

// An extended key takes two reads, and the zero tells the caller that a scan code follows. The 'x'
// behind it must not slip in between the two.
TEST_F(DosKeyboardTest, ExtendedKeyGivesZeroThenScanCode) {
  press("ALT+F4");
  press("x");
  EXPECT_TRUE(dos_key_waiting());
  EXPECT_EQ(dos_read_key(), 0);
  EXPECT_TRUE(dos_key_waiting());  // the scan code is still owed
  EXPECT_EQ(dos_read_key(), 0x6B);
  EXPECT_EQ(dos_read_key(), 'x');
  EXPECT_FALSE(dos_key_waiting());
}

// The scan byte decides how E0h is read: with 48h it gives the two reads 0 and 48h, with 0 it is
// one ordinary character.
TEST_F(DosKeyboardTest, EnhancedE0PrefixIsExtendedButE0CharacterIsNot) {
  keyboard().push(0xE0, 0x48);  // gray Up on an enhanced keyboard
  keyboard().push(0xE0, 0x00);  // the character E0h typed on the keypad
  EXPECT_EQ(dos_read_key(), 0);
  EXPECT_EQ(dos_read_key(), 0x48);
  EXPECT_EQ(dos_read_key(), 0xE0);
}

TEST_F(DosKeyboardTest, BufferHoldsFifteenKeysAndTypeaheadWaitsBehindIt) {
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(keyboard().push('a', 0x1E));
  // A full buffer refuses the key and drops it, so no 'b' turns up in the text read below.
  EXPECT_FALSE(keyboard().push('b', 0x30));
  EXPECT_EQ(keyboard().size(), 15u);
  // Typed text is held back while the buffer is full and moves in as reads make room, so it comes
  // out after the fifteen keys.
  type("xyz");
  EXPECT_EQ(keyboard().size(), 15u);
  std::string read;
  while (dos_key_waiting()) read += static_cast<char>(dos_read_key());
  EXPECT_EQ(read, std::string(15, 'a') + "xyz");
}

// Global because the interrupt handler is a plain function without state of its own; the test sets
// it to zero first.
int g_breaks = 0;
// Returns normally, which lets the interrupted DOS read carry on to the next key.
void counting_break(InterruptFrame&) { ++g_breaks; }

TEST_F(DosKeyboardTest, CtrlCAndCtrlBreakRaiseInt23AndAreNotReturned) {
  g_breaks = 0;
  dos_set_vector(0x23, counting_break);
  press("CTRL+C");
  EXPECT_FALSE(dos_key_waiting());  // consumed by the check
  EXPECT_EQ(g_breaks, 1);
  keyboard().press_break();
  press("CTRL+C");
  press("q");
  // Both breaks are raised while 08h waits; then it goes on to the key.
  EXPECT_EQ(dos_read_key(), 'q');
  EXPECT_EQ(g_breaks, 3);
}

TEST_F(DosKeyboardTest, DefaultBreakVectorEndsTheProgram) {
  press("CTRL+C");
  try {
    // No vector is set here, so the break raised inside the read leaves it as an exception and no
    // key is returned.
    dos_read_key();
    FAIL() << "Ctrl+C did not end the program";
  } catch (const host::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 3);
  }
}

}  // namespace
