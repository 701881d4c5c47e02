// The shell's settings, read from setup.ini at start-up and after the
// configuration program has run.
#pragma once
#include <cstdint>

struct Settings {
  uint8_t mode_setting;
  uint8_t title_active_colour;
  uint8_t title_inactive_colour;
  uint8_t title_text_colour;
  uint8_t window_colour;
  uint8_t menu_colour;
  uint8_t menu_selected_colour;
  uint8_t menu_line_colour;
  uint8_t menu_selected_text_colour;
  uint8_t text_colour;
  uint8_t frame_light_colour;
  uint8_t frame_dark_colour;
  uint8_t desktop_colour;
  uint8_t icon_selected_colour;
  uint8_t icon_label_colour;
  uint8_t field_colour;
  uint8_t field_focus_colour;
  uint8_t field_text_colour;
  uint8_t list_selected_text_colour;
  uint8_t scroll_track_colour;
  uint8_t list_selected_colour;
  uint16_t idle_limit;
  char saver_name[13];
};

extern Settings settings;
extern uint8_t char_height;          // 8 in CGA modes, 16 in VGA modes
extern char normal_font_name[];      // "FONTS/CGA.FON" or FONTS/VGA.FON
extern char monospace_font_name[];   // "FONTS/CGAMON.FON" or FONTS/VGAMON.FON
extern const char* path_env;         // the value of PATH, or null

// Restores the built-in defaults (start-up state before setup.ini is read).
void settings_defaults();
void read_settings();
// char_height, the font letter and the mode from the mode line as read (a
// value of 20 or more selects VGA fonts and is lowered by 32 on the byte).
void derive_mode_settings();
void reload_settings();
void start_screensaver();
