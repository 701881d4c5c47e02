// setup.ini: 23 lines, one value each, no keys and no comments. Lines 1 to
// 22 are decimal numbers (line 1 the video-mode setting, 2 to 21 colours,
// 22 the idle limit in seconds), line 23 the screensaver's file name in
// SCRNSVRS. The shell keeps at most 12 characters of a line.
#pragma once
#include <array>
#include <optional>
#include <string>

namespace companion {

enum { SETUP_VALUES = 23, SETUP_LINE_CHARS = 12, SETUP_IDLE_LINE = 22, SETUP_SAVER_LINE = 23 };

struct SetupLine {
  const char* name;  // what the form shows
  long minimum;
  long maximum;
  long fallback;     // the shell's value when the file is missing
};
// The 23 lines in file order (index 0 is line 1); the saver line has no range.
const std::array<SetupLine, SETUP_VALUES>& setup_lines();

// The values as text, one per line.
using SetupValues = std::array<std::string, SETUP_VALUES>;

// The shell's defaults (no setup.ini): mode 6, the default colours, no
// screensaver.
SetupValues default_setup();
// The values the shell takes from the file's text: CR dropped, Ctrl-Z ends
// it, a line cut after 12 characters (the 13th dropped, the rest read as the
// next line), missing lines empty; numbers as the shell converts them (so
// "300" on a colour line reads 44, "-1" on the idle line 65535).
SetupValues parse_setup(const std::string& text);
// "" when value `index` is acceptable, else a message naming the line.
std::string check_setup_value(int index, const std::string& value);
// What a colour byte means in a video mode: a bit pattern of the two-colour
// modes (0 black, any other white; the desktop fill repeats it across eight
// pixels), or a colour number of the 16- and 256-colour modes.
enum class ColourFamily { TwoColour, Indexed };
enum { SETUP_FIRST_COLOUR = 1, SETUP_COLOURS = 20 };  // indices 1..20: lines 2..21
// The family of the mode a line-1 value selects (values of 20 and more are
// the mode + 32 with the 16-pixel fonts); nothing for a mode the shell does
// not draw in (text mode 3, for one).
std::optional<ColourFamily> mode_family(const std::string& mode_line);
// The colour set that reads well in a family: the shell's own defaults for
// the two-colour modes, the sample setup.ini's for the others.
const std::array<long, SETUP_COLOURS>& colour_set(ColourFamily family);
// When line 1 names a mode of another family than the one the colours were
// made for, that family's colour set goes into lines 2 to 21 and
// `colours_for` follows. Returns the family switched to, or nothing.
std::optional<ColourFamily> follow_mode_family(SetupValues& values,
                                               std::optional<ColourFamily>& colours_for);

// The file's text: 23 lines with CR LF. Values must have been checked.
std::string format_setup(const SetupValues& values);

}  // namespace companion
