// DOS keyboard input (functions 0Bh and 08h) over the BIOS buffer. As DOS
// does, both check for Ctrl+C and Ctrl+Break and raise interrupt 23h; if
// the handler returns, the call goes on as if the key had not been there.
#include "host/keyboard.h"
#include "host/machine.h"
#include "platform/dos.h"

namespace {

constexpr uint8_t kCtrlC = 0x03;

// Ctrl+Break waiting, or Ctrl+C at the front of the buffer: takes it out
// and raises 23h. True when it did.
bool check_break(host::Machine& m) {
  host::Keyboard& kb = m.keyboard();
  bool hit = kb.take_break();
  if (!hit && kb.has_key() && kb.peek().first == kCtrlC) {
    kb.pop();
    hit = true;
  }
  if (hit) m.raise_break();
  return hit;
}

// An extended key: character 0, or E0h from the enhanced keys (a real E0h
// character, typed with Alt and the keypad, has scan code 0).
bool is_extended(uint8_t ch, uint8_t scan) { return ch == 0 || (ch == 0xE0 && scan != 0); }

}  // namespace

bool dos_key_waiting() {
  host::Machine& m = host::machine();
  m.keyboard().mark_asked();
  m.poll();
  while (check_break(m)) {
  }
  return m.keyboard().pending_scan().has_value() || m.keyboard().has_key();
}

uint8_t dos_read_key() {
  host::Machine& m = host::machine();
  host::Keyboard& kb = m.keyboard();
  kb.mark_asked();
  if (auto& owed = kb.pending_scan(); owed) {
    uint8_t scan = *owed;
    owed.reset();
    return scan;
  }
  for (;;) {
    if (check_break(m)) continue;
    if (kb.has_key()) break;
    m.wait_for_input();
  }
  auto [ch, scan] = kb.pop();
  if (is_extended(ch, scan)) {
    kb.pending_scan() = scan;
    return 0;
  }
  return ch;
}
