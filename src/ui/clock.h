// The clock: the readers of the system date and time, the date-time text,
// and the small window that shows it and updates itself once a second.
//
// A clock window also passes the desktop's navigation keys and Enter on to
// the desktop, so the desktop can be worked with the keyboard while a clock
// is the active window (as it is right after start-up). The window manager
// tells clock windows by their handler, clock_handler.
#pragma once
#include <cstdint>

struct Window;

// What DOS 2Ch returns (CH, CL, DH, DL).
struct TimeOfDay {
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint8_t hundredths;
};

// What DOS 2Ah returns (CX, DH, DL, AL); day_of_week 0 is Sunday.
struct CalendarDate {
  uint16_t year;
  uint8_t month;
  uint8_t day;
  uint8_t day_of_week;
};

// One static record each, overwritten by every call.
const TimeOfDay& get_time();
const CalendarDate& get_date();

// "sun 21. 12. 2003 - 9:05:07": 28 characters at most, so a buffer of
// DATE_TIME_SIZE bytes holds it with its terminator.
enum : uint16_t { DATE_TIME_SIZE = 29 };
// Reads the date, then the time, and writes the text. Values DOS reports
// are shown as they are; a day of the week past Saturday shows as "???".
void format_date_time(char buffer[DATE_TIME_SIZE]);
// The same text for given values (the decision apart from the clock read).
void format_date_time(char buffer[DATE_TIME_SIZE], const CalendarDate& date, const TimeOfDay& time);

// A new clock window in the bottom right corner, active. Its label is
// painted at its handler's first call. Null (and "Not enough memory." shown,
// nothing left behind) when it cannot be built.
Window* clock_open();
int16_t clock_handler(Window* window, int16_t code, int16_t* key);
