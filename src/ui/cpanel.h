// The Control Panel and the New shortcut dialog: the shell's way to its
// companion programs (the configuration program, the file-types editor and
// the shortcut editor) and to the About box. The shell only starts the
// companions and reads again what they wrote: the settings after the
// configuration program, the desktop shortcuts after the shortcut editor.
#pragma once
#include <cstdint>

struct Window;

// The shell's version as the About box shows it.
#define ORVANDEL_SHELL_VERSION "1.2"

// Control codes of the Control Panel and of the New shortcut dialog.
enum : int16_t { CP_SETUP = 0, CP_FILE_TYPES = 1, CP_NEW_SHORTCUT = 2, CP_ABOUT = 3 };
enum : int16_t { NS_FILE_NAME = 0, NS_RUN_EDITOR = 1 };

// The companions, started by bare name (current directory, then PATH).
extern const char* const PREFTOOL_PROGRAM;
extern const char* const TYPEMAP_PROGRAM;
extern const char* const LINKMAKE_PROGRAM;

// Each returns the new window, active and drawn, or null when memory is
// short or an icon file cannot be read ("Not enough memory." shown).
Window* cpanel_open();
int16_t cpanel_handler(Window* window, int16_t code, int16_t* key);
Window* new_shortcut_open();
int16_t new_shortcut_handler(Window* window, int16_t code, int16_t* key);
// The modal About box.
void show_about_box();
