// The script player: plays a file of input commands into the machine, one
// step per input poll, as a user at the keyboard and mouse would.
//
//   key NAME            one key (names as in host/keymap.h)
//   break               Ctrl+Break (also `key CTRL+BREAK`)
//   type "TEXT"         each character as a key; literal up to the last quote
//   mouse-move DX DY    one motion report of DX, DY mickeys
//   mouse-to X Y        the pointer to screen pixel (X, Y)
//   mouse-down [right]  / mouse-up [right]
//   click X Y           mouse-to, mouse-down, mouse-up
//   wait N              N input polls with nothing new
//   clock "YYYY-MM-DD HH:MM:SS"   sets the virtual clock
//   advance N           the virtual clock on by N seconds, one per poll
//   save-screen FILE    PNG of the screen
//   save-pixels FILE    binary PGM of the adapter's colour indexes
//   save-text FILE      the 80 x 25 text screen as 25 lines
//
// `#` starts a comment; blank lines are skipped. Playing starts when the
// program first asks DOS for a key, so that start-up has drawn its screen
// before the first line runs. A key is queued when the
// player reaches it and the next line waits until the shell has read it; a
// mouse state waits until the shell has asked the driver (or a few polls
// pass, for a shell that is not reading the mouse just then). A break waits
// until DOS (or a started program's terminal) has taken it.
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class Machine;

// A script that cannot be played: "script:LINE: message".
struct ScriptError : std::runtime_error {
  ScriptError(int line, const std::string& message);
  int line;
};

class ScriptPlayer {
 public:
  enum class Op {
    Key, Break, MouseMove, MouseTo, MouseDown, MouseUp, Wait, SetClock, Advance,
    SaveScreen, SavePixels, SaveText,
  };
  struct Command {
    Op op;
    int line;
    int a = 0, b = 0;    // key (ch << 8 | scan), coordinates, counts, button bit
    std::string text;    // file name or clock text
  };

  // Parses a whole script, so that a bad line stops the run before it
  // starts. Throws ScriptError; line 0 when the file cannot be read.
  static std::unique_ptr<ScriptPlayer> load_file(const std::string& path);
  // The longest script file read: far beyond any real script.
  static constexpr long kMaxScriptBytes = 16L << 20;
  static std::unique_ptr<ScriptPlayer> parse(std::string_view text);

  // Plays on one input poll. Returns true when it did something new.
  bool step(Machine& machine);
  // Every command has been played and its effect seen by the shell.
  bool finished() const { return next_ == commands_.size() && !busy_; }
  // Beside a started program, how long a poll that found nothing new may
  // block before the script is played again: briefly while the program is
  // busy, not at all while a mouse state is played (the program is handed
  // each change as it is made), a little longer while polls are counted
  // (`wait`, `advance`), longest while a key waits for the program to read
  // it or nothing is left.
  int block_beside_program_ms(bool program_busy) const;
  // True when what is left could only have happened with the shell running
  // (commands not reached, or a key not read yet).
  bool has_unplayed_lines(Machine& machine) const;
  // The line of the command being played or next to play.
  int current_line() const;
  // The first line the shell did not get to (see has_unplayed_lines).
  int first_unplayed_line(Machine& machine) const;
  const std::vector<Command>& commands() const { return commands_; }

  // How many polls a mouse state waits for the shell to ask the driver.
  static constexpr int kMouseGracePolls = 200;

 private:
  bool start(Machine& machine, const Command& command);
  bool still_busy(Machine& machine);
  // The mouse state being played has been seen (see still_busy).
  bool mouse_state_seen(Machine& machine) const;
  static bool is_mouse_state(Op op);
  // The command being played is a key or break the machine has not taken.
  bool untaken(Machine& machine) const;

  std::vector<Command> commands_;
  size_t next_ = 0;
  bool busy_ = false;
  const Command* current_ = nullptr;
  uint64_t mark_ = 0;  // keys read or mouse reads when the command began
  int polls_left_ = 0;
};

}  // namespace host
