// The program launcher: the only way the shell starts another program.
//
// run_program finds the program (along the PATH for a bare name: every
// directory for NAME.COM before any for NAME.EXE, then NAME.BAT), enters
// the working directory, hands the screen back to text mode and DOS its own
// interrupt handlers, runs the program with 4B00h, and then puts the
// directory, drive, vectors and video mode back and repaints the shell.
#pragma once
#include <cstdint>

#include "platform/memory.h"

// Buffer sizes, terminator or carriage return included.
enum : uint16_t {
  LAUNCH_MESSAGE_SIZE = 100,    // "Cannot find %s"
  LAUNCH_CANDIDATE_SIZE = 14,   // a bare name with an extension: 9 characters + 4
  LAUNCH_PATH_SIZE = 81,        // a candidate path: 80 characters
  COMMAND_TAIL_SIZE = 127,      // length byte, arguments, space, CR
  PARAMETER_BLOCK_SIZE = 16,
  COMMAND_LINE_SIZE = 127,      // "/C %s": a command of 123 characters
};
enum : uint16_t {
  LAUNCH_MAX_BARE_NAME = LAUNCH_CANDIDATE_SIZE - 5,
  LAUNCH_MAX_PATH = LAUNCH_PATH_SIZE - 1,
  LAUNCH_MAX_ARGUMENTS = COMMAND_TAIL_SIZE - 3,
  LAUNCH_MAX_COMMAND = COMMAND_LINE_SIZE - 4,
};

// The drive (1 = A) select_drive remembered.
extern uint8_t saved_drive;

// Runs `program` (a bare name is searched for; a name with a backslash is
// used as it is) in working directory `dir` (none or empty: the current
// one) with `args` (none: no arguments). key_wait LAUNCH_KEY_WAIT pauses
// with "Press any key to return to shell." afterwards (every other value
// does not). Failures are shown to the user. Returns the start code: 0
// when the program started (and has ended; 4Dh then tells how), else the
// DOS error that kept it from starting.
enum : uint8_t { LAUNCH_NO_WAIT = 0, LAUNCH_KEY_WAIT = 1 };
uint16_t run_program(const char* dir, const char* program, const char* args, uint8_t key_wait);
// COMMAND.COM /C command, with the key wait. 0 when the command line could
// not be made (a message was shown), else 1.
uint8_t run_command(const char* dir, const char* command);
// A new path string for the program, or none: a name with a '.' as it is,
// else NAME.COM, NAME.EXE, NAME.BAT in that order, each along the PATH.
char* find_program(const char* name);
// A new path string: the name in the current directory, else in the first
// directory of the PATH that holds it; none when not found.
char* find_file(const char* name);
// 4B00h with a command tail and parameter block: 0 when the program ran,
// else the DOS error code (8 when the blocks cannot be allocated).
uint16_t exec_program(const char* path, const char* args);
// Makes drive `letter` (either case) current, remembering the old one.
void select_drive(char letter);
void restore_drive();

// The DOS command tail for `args` (none: no arguments; given, even empty:
// the characters and one space). False, with nothing written, when the
// arguments are longer than 124 characters.
bool build_command_tail(uint8_t tail[COMMAND_TAIL_SIZE], const char* args);
// The 4B00h parameter block: environment 0, the tail, the FCBs at PSP:5Ch
// and PSP:6Ch, the last two bytes 0.
void build_parameter_block(uint8_t block[PARAMETER_BLOCK_SIZE], FarAddress tail, uint16_t psp);
