// The shell's settings and the values derived from the video mode. The
// reading of setup.ini itself is in setup_ini.cpp.
#include "core/settings.h"

#include <cstring>

Settings settings;
uint8_t char_height = 8;
char normal_font_name[] = "FONTS/CGA.FON";
char monospace_font_name[] = "FONTS/CGAMON.FON";
const char* path_env = nullptr;

// The letter that picks the CGA or the VGA fonts is the seventh character
// of both names ("FONTS/C..." or "FONTS/V...").
enum { FONT_LETTER_INDEX = 6 };

void settings_defaults() {
  settings = Settings{};
  settings.mode_setting = 6;
  settings.title_active_colour = 0;
  settings.title_inactive_colour = 0;
  settings.title_text_colour = 1;
  settings.window_colour = 1;
  settings.menu_colour = 1;
  settings.menu_selected_colour = 0;
  settings.menu_line_colour = 0;
  settings.menu_selected_text_colour = 1;
  settings.text_colour = 0;
  settings.frame_light_colour = 0;
  settings.frame_dark_colour = 0;
  settings.desktop_colour = 255;
  settings.icon_selected_colour = 0;
  settings.icon_label_colour = 0;
  settings.field_colour = 1;
  settings.field_focus_colour = 1;
  settings.field_text_colour = 0;
  settings.list_selected_text_colour = 1;
  settings.scroll_track_colour = 0;
  settings.list_selected_colour = 0;
  settings.idle_limit = 0;
  settings.saver_name[0] = '\0';
  char_height = 8;
  std::strcpy(normal_font_name, "FONTS/CGA.FON");
  std::strcpy(monospace_font_name, "FONTS/CGAMON.FON");
  path_env = nullptr;
}

void derive_mode_settings() {
  char letter;
  if (settings.mode_setting >= 20) {
    char_height = 16;
    letter = 'V';
    settings.mode_setting = static_cast<uint8_t>(settings.mode_setting - 32);
  } else {
    char_height = 8;
    letter = 'C';
  }
  normal_font_name[FONT_LETTER_INDEX] = letter;
  monospace_font_name[FONT_LETTER_INDEX] = letter;
}
