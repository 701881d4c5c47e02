// Reading setup.ini: 23 lines, one value each, no names, no comments.
//
// A value is at most 12 characters of its line: a 13th character before
// the line feed is read and dropped and ends the value, and the rest of the
// line is then the next value. Carriage returns are dropped, the end of the
// file (or Ctrl-Z, which the text stream reports as the end) ends a value
// without adding to it, and every value after the end reads as empty.
#include <cstdint>

#include "core/settings.h"
#include "platform/dos.h"

namespace {

enum { VALUE_BUFFER = 13, VALUE_CHARS = VALUE_BUFFER - 1, NUMBER_LINES = 22 };

// Collects one value into `buffer` (VALUE_BUFFER bytes, terminated).
void read_value(DosFile* file, char* buffer) {
  int length = 0;
  for (;;) {
    int c = dos_fgetc(file);
    if (c == DOS_EOF || c == '\n') break;
    if (c == '\r') continue;
    if (length == VALUE_CHARS) break;  // the 13th character: dropped
    buffer[length++] = static_cast<char>(c);
  }
  buffer[length] = '\0';
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Decimal with an optional sign, as a 16-bit integer: the arithmetic wraps
// as it does in 16 bits, so -1 is FFFFh and 65536 is 0.
uint16_t to_number(const char* text) {
  while (is_blank(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  uint16_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text)
    value = static_cast<uint16_t>(value * 10 + (*text - '0'));
  return negative ? static_cast<uint16_t>(0u - value) : value;
}

// Lines 1 to 21, in file order.
uint8_t* const kByteSettings[] = {
    &settings.mode_setting,
    &settings.title_active_colour,
    &settings.title_inactive_colour,
    &settings.title_text_colour,
    &settings.window_colour,
    &settings.menu_colour,
    &settings.menu_selected_colour,
    &settings.menu_line_colour,
    &settings.menu_selected_text_colour,
    &settings.text_colour,
    &settings.frame_light_colour,
    &settings.frame_dark_colour,
    &settings.desktop_colour,
    &settings.icon_selected_colour,
    &settings.icon_label_colour,
    &settings.field_colour,
    &settings.field_focus_colour,
    &settings.field_text_colour,
    &settings.list_selected_text_colour,
    &settings.scroll_track_colour,
    &settings.list_selected_colour,
};
static_assert(sizeof kByteSettings / sizeof kByteSettings[0] == 21);
static_assert(sizeof settings.saver_name == VALUE_BUFFER);

}  // namespace

void read_settings() {
  DosFile* file = dos_fopen("setup.ini", "r");
  if (!file) return;  // the settings in force stay
  char buffer[VALUE_BUFFER];
  for (uint8_t* slot : kByteSettings) {
    read_value(file, buffer);
    *slot = static_cast<uint8_t>(to_number(buffer));
  }
  read_value(file, buffer);
  settings.idle_limit = to_number(buffer);
  read_value(file, settings.saver_name);
  dos_fclose(file);
  derive_mode_settings();
}
