// The main loop: one pass polls the idle timer, the mouse and the keyboard,
// turns what happened into one EventCode, hands it to the active window's
// handler (which may replace it), gives every other visible window an idle
// call, and carries out the window-manager command of the final code.
#pragma once
#include <cstdint>

#include "core/events.h"
#include "core/window.h"

// Changes of the seconds value seen since the last user activity, and the
// seconds value seen last (start-up sets it from the time of day).
extern uint16_t idle_seconds;
extern uint8_t idle_last_second;
// When set, the whole screen is repainted after the next dispatch.
extern bool redraw_requested;

// The clock windows' handler, which Alt+F2, tiling and cascading recognise
// clock windows by. The clock sets it when it starts; null until then.
extern WindowHandler clock_window_handler;
bool is_clock_window(const Window* w);

// True when a pushed-back key is pending, else DOS 0Bh. Never waits.
bool key_waiting();
// The pushed-back key if any, else DOS 08h (waits, no echo, 0 then the scan
// code for an extended key).
uint8_t read_key();
// One slot: false (and nothing stored) when a key is already pushed back.
bool push_back_key(uint8_t key);

// Empties the push-back slot and clears the loop's state (start-up).
void main_loop_init();

// Runs passes until the user answers [Yes] to "Exit to dos?".
void main_loop();
// One pass; false when the user confirmed the exit.
bool main_loop_pass();
// Carries out the window-manager command of a pass's final code (the last
// step of a pass).
void carry_out_command(EventCode code);
