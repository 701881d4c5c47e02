// Message boxes, the fixed error messages, the speaker beep, and the DOS
// critical-error (24h) and Ctrl-Break (23h) handlers that use them.
#pragma once
#include <cstdint>

#include "platform/dos.h"

// Button sets; any larger number gives a box without answer buttons.
enum : uint16_t { MB_OK = 0, MB_OK_CANCEL = 1, MB_YES_NO = 2, MB_YES_NO_CANCEL = 3 };

// Results besides 0, 1, 2 (the first, second and third button; Enter is 0).
enum : int16_t {
  MB_ESC = -73,         // Esc
  MB_CLOSED = -98,      // "Close window" from the box's system menu
  MB_NOT_SHOWN = -100,  // out of memory for a button or the window list
  MB_FAILED = -200,     // out of memory for the menu or the message
};

// message_box's help and beep arguments.
enum : uint8_t { MB_NO_HELP = 0, MB_HELP = 1 };
enum : uint8_t { MB_SILENT = 0, MB_BEEP = 1 };

// A modal box with one line of text, its buttons and, when `help` is
// MB_HELP, a "Help [F1]" button that shows `help_text`. `beep` MB_BEEP
// sounds the speaker (every other value is silent). The title is not copied. Returns when the user
// answers; the screen is repainted and the top-most window activated.
int16_t message_box(int16_t x, int16_t y, int16_t width, int16_t height, uint16_t buttons,
                    uint8_t help, uint8_t beep, const char* message, const char* title,
                    const char* help_text);

// "Not enough memory." in an "Error" box.
void show_out_of_memory();
void show_error(const char* message);
// "Error code: %u" with help and a beep.
void show_error_code(uint16_t code);
// 500 Hz on the PC speaker for 12 ms.
void beep();

// The texts of the critical-error codes; a code the table lacks gets a
// neutral text.
const char* critical_error_text(uint8_t code);
// The message for AH (error information), AL (drive) and the error code, in
// a static buffer of 100 characters.
const char* critical_error_message(uint8_t ah, uint8_t al, uint8_t code);

// Interrupt 24h: shows the error and fails the DOS call (AL = 3).
void critical_error_handler(InterruptFrame& frame);
// Interrupt 23h: repaints the screen and hands the key 3 to the shell.
void break_handler(InterruptFrame& frame);

// The vectors found before the shell's handlers went in.
extern InterruptHandler saved_int24_vector;
extern InterruptHandler saved_int23_vector;
// Saves the current 24h and 23h vectors and installs the two handlers.
void install_interrupt_handlers();
// Puts the saved 23h, then 24h vectors back.
void restore_interrupt_vectors();
