/*
 * Turns script text into a list of commands and plays them against the machine, one poll at a
 * time. The whole text is parsed before anything is played, so a malformed line is reported before
 * the first key is pushed. Each call of step first asks still_busy about the command being waited
 * for, then starts further ones until one leaves something to wait for. start and still_busy share
 * `mark_`, a counter reading taken at the start, and `polls_left_`, the polls or seconds still to
 * go; `current_` points into the command list, which must not grow during play.
 */
#include "host/script.h"

#include <cctype>
#include <cstring>
#include <charconv>
#include <fstream>
#include <sstream>

#include "host/clock.h"
#include "host/dos/names.h"
#include "host/keyboard.h"
#include "host/keymap.h"
#include "host/machine.h"
#include "host/mouse.h"
#include "host/small_file.h"
#include "host/snapshot.h"

#include "host/video/adapter.h"

namespace host {

ScriptError::ScriptError(int line_number, const std::string& message)
    : std::runtime_error("script:" + std::to_string(line_number) + ": " + message),
      line(line_number) {}

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The words are views into `s` and last only as long as its text does.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    size_t start = i;
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// The whole word must be a number: "12x", "+5" and an empty word are refused, "-3" is accepted.
bool to_int(std::string_view s, int& value) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

// The text between the first and the last double quote of `rest`.
bool quoted(std::string_view rest, std::string& text) {
  // There are no escapes: quotes between the outer two are kept, so "say "hi"" gives say "hi". A
  // lone quote, or text after the closing one, fails.
  size_t open = rest.find('"');
  size_t close = rest.rfind('"');
  if (open != 0 || close == open) return false;
  text = std::string(rest.substr(1, close - 1));
  return trim(rest.substr(close + 1)).empty();
}

// A comment starts at a '#' outside quotes ("type "#1"" keeps its '#').
std::string_view strip_comment(std::string_view line) {
  // Every quote but the last one leaves the text open. In type "a#b" # note the first '#' is kept
  // and the second starts the comment.
  bool in_quotes = false;
  size_t last_quote = line.rfind('"');
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') in_quotes = i != last_quote;
    if (line[i] == '#' && !in_quotes) return line.substr(0, i);
  }
  return line;
}

using Op = ScriptPlayer::Op;
using Command = ScriptPlayer::Command;

// Appends no command, one or several for a line, all with its number. `fail` always throws, and
// the code after each check relies on that.
void parse_line(std::string_view line, int number, std::vector<Command>& out) {
  line = trim(strip_comment(line));
  if (line.empty()) return;
  size_t space = line.find_first_of(" \t");
  std::string_view name = line.substr(0, space);
  std::string_view rest = space == std::string_view::npos ? "" : trim(line.substr(space));
  auto args = words(rest);
  auto fail = [&](const std::string& message) { throw ScriptError(number, message); };
  auto want_args = [&](size_t n, const char* usage) {
    if (args.size() != n) fail(std::string("usage: ") + usage);
  };
  // Reads args[i] unchecked, so want_args has to come first.
  auto number_arg = [&](size_t i, const char* usage, bool allow_negative) {
    int v = 0;
    if (!to_int(args[i], v) || (!allow_negative && v < 0))
      fail("bad number '" + std::string(args[i]) + "' (usage: " + usage + ")");
    return v;
  };
  // Packs both bytes into one number, which start takes apart again: ch 0x61 with scan 0x1E
  // becomes 0x611E.
  auto key_command = [&](PcKey k) { out.push_back({Op::Key, number, k.ch << 8 | k.scan, 0, {}}); };

  // Tested before the plain key branch, because CTRL+BREAK becomes a break and not a key.
  if (name == "break" || (name == "key" && args.size() == 1 && upper_ascii(args[0]) == "CTRL+BREAK")) {
    if (name == "break" && !args.empty()) fail("usage: break");
    out.push_back({Op::Break, number, 0, 0, {}});
  } else if (name == "key") {
    want_args(1, "key NAME");
    auto k = pc_key_from_name(args[0]);
    if (!k) fail("unknown key '" + std::string(args[0]) + "'");
    key_command(*k);
  } else if (name == "type") {
    std::string text;
    if (!quoted(rest, text)) fail("usage: type \"TEXT\"");
    // One command per character, so each is pushed only after the one before it has been read; an
    // empty text adds nothing.
    for (unsigned char c : text) key_command(pc_key_for_char(c));
  } else if (name == "mouse-move" || name == "mouse-to" || name == "click") {
    const char* usage = name == "mouse-move" ? "mouse-move DX DY"
                        : name == "mouse-to" ? "mouse-to X Y" : "click X Y";
    want_args(2, usage);
    bool relative = name == "mouse-move";
    int a = number_arg(0, usage, relative), b = number_arg(1, usage, relative);
    out.push_back({relative ? Op::MouseMove : Op::MouseTo, number, a, b, {}});
    // Press and release are separate commands, each waited for, so that the shell has a chance to
    // see the button down before it goes up.
    if (name == "click") {
      out.push_back({Op::MouseDown, number, 1, 0, {}});
      out.push_back({Op::MouseUp, number, 1, 0, {}});
    }
  } else if (name == "mouse-down" || name == "mouse-up") {
    int bit = 1;
    if (args.size() == 1 && args[0] == "right") bit = 2;
    else if (!args.empty()) fail("usage: " + std::string(name) + " [right]");
    out.push_back({name == "mouse-down" ? Op::MouseDown : Op::MouseUp, number, bit, 0, {}});
  } else if (name == "wait" || name == "advance") {
    want_args(1, name == "wait" ? "wait N" : "advance N");
    out.push_back({name == "wait" ? Op::Wait : Op::Advance, number,
                   number_arg(0, name == "wait" ? "wait N" : "advance N", false), 0, {}});
  } else if (name == "clock") {
    std::string text;
    if (!quoted(rest, text)) fail("usage: clock \"YYYY-MM-DD HH:MM:SS\"");
    // Checked here because SetClock dereferences the parsed value at play time without testing it.
    if (!Clock::parse(text)) fail("bad date and time '" + text + "'");
    out.push_back({Op::SetClock, number, 0, 0, text});
  } else if (name == "save-screen" || name == "save-pixels" || name == "save-text") {
    if (rest.empty()) fail("usage: " + std::string(name) + " FILE");
    Op op = name == "save-screen" ? Op::SaveScreen : name == "save-pixels" ? Op::SavePixels : Op::SaveText;
    // Takes the rest of the line as it stands, so a file name may hold spaces.
    out.push_back({op, number, 0, 0, std::string(rest)});
  } else {
    fail("unknown command '" + std::string(name) + "'");
  }
}

// Anything but SaveScreen and SavePixels is saved as text, so only the save commands may come
// here. A failed save throws in the middle of play, with the command's line.
void save(Machine& machine, const Command& c) {
  std::string error;
  bool ok = false;
  Adapter& adapter = machine.adapter();
  int w = adapter.width(), h = adapter.height();
  switch (c.op) {
    case Op::SaveScreen:
      ok = save_screen_png(adapter, c.text, &error);
      break;
    case Op::SavePixels: {
      // One entry per pixel, row after row; the cast comes first so that the product is not
      // computed in int.
      std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = adapter.pixel_index(x, y);
      ok = save_pgm(c.text, w, h, adapter.max_index(), pixels, &error);
      break;
    }
    default: {
      std::vector<std::string> lines;
      for (int row = 0; row < Adapter::kTextRows; ++row) lines.push_back(adapter.text_line(row));
      ok = save_text(c.text, lines, &error);
      break;
    }
  }
  if (!ok) throw ScriptError(c.line, error);
}

}  // namespace

std::unique_ptr<ScriptPlayer> ScriptPlayer::parse(std::string_view text) {
  auto player = std::unique_ptr<ScriptPlayer>(new ScriptPlayer);
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Blank and comment lines count too, so the numbers match those an editor shows.
    ++number;
    parse_line(line, number, player->commands_);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return player;
}

std::unique_ptr<ScriptPlayer> ScriptPlayer::load_file(const std::string& path) {
  const SmallFile file = read_small_file(path, static_cast<size_t>(kMaxScriptBytes), "a script");
  if (!file.error.empty()) throw ScriptError(0, file.error);
  return parse(file.text);
}

bool ScriptPlayer::has_unplayed_lines(Machine& machine) const {
  if (next_ < commands_.size()) return true;
  // A key or break the shell has not taken is unplayed; other waits are not.
  return busy_ && untaken(machine);
}

// Passes over a wait, an advance or a mouse state under way and names the next command instead; 0
// means nothing is left.
int ScriptPlayer::first_unplayed_line(Machine& machine) const {
  if (busy_ && untaken(machine)) return current_->line;
  return next_ < commands_.size() ? commands_[next_].line : 0;
}

// Looks at `current_` unchecked, so callers test `busy_` first. A break has no counter and is
// judged by the pending flag alone.
bool ScriptPlayer::untaken(Machine& machine) const {
  if (current_->op == Op::Break) return machine.keyboard().break_pending();
  return current_->op == Op::Key && machine.keyboard().keys_read() == mark_;
}

bool ScriptPlayer::is_mouse_state(Op op) {
  return op == Op::MouseMove || op == Op::MouseTo || op == Op::MouseDown || op == Op::MouseUp;
}

// A busy program decides first, whatever the script is doing. Keys, breaks and an idle script get
// the longest time, waits and advances a shorter one, and mouse states none, so their few grace
// polls pass quickly.
int ScriptPlayer::block_beside_program_ms(bool program_busy) const {
  constexpr int kBusyMs = 5, kCountedPollMs = 30, kKeyWaitMs = 50;
  if (program_busy) return kBusyMs;
  if (!busy_ || !current_ || current_->op == Op::Key || current_->op == Op::Break) return kKeyWaitMs;
  return is_mouse_state(current_->op) ? 0 : kCountedPollMs;
}

// A mouse state is seen once the shell has asked the driver for it (the
// motion counters for motion, any call for buttons), or a few polls later
// for a shell that is not reading the mouse just then. A started program is
// handed each change as it is made (or has none of it), and nobody reads
// the counters meanwhile: no grace to wait.
bool ScriptPlayer::mouse_state_seen(Machine& machine) const {
  if (machine.program_running()) return true;
  const Op op = current_->op;
  const bool motion = op == Op::MouseMove || op == Op::MouseTo;
  return (motion ? machine.mouse().motion_reads() : machine.mouse().reads()) != mark_;
}

// Unlike first_unplayed_line, this names whatever command is being waited for, a plain wait
// included.
int ScriptPlayer::current_line() const {
  if (busy_ && current_) return current_->line;
  return next_ < commands_.size() ? commands_[next_].line : 0;
}

// Starts a command; returns true when it leaves something to wait for.
bool ScriptPlayer::start(Machine& machine, const Command& c) {
  switch (c.op) {
    case Op::Key:
      machine.keyboard().push(static_cast<uint8_t>(c.a >> 8), static_cast<uint8_t>(c.a & 0xFF));
      mark_ = machine.keyboard().keys_read();
      // A key has no limit: still_busy never counts it down, and only a read ends it.
      polls_left_ = -1;
      return true;
    case Op::Break:
      machine.keyboard().press_break();
      return true;
    case Op::MouseMove:
    case Op::MouseTo:
    case Op::MouseDown:
    case Op::MouseUp: {
      MouseDriver& mouse = machine.mouse();
      bool moves = c.op == Op::MouseMove || c.op == Op::MouseTo;
      // Buttons are changed bit by bit, so one held stays held: with 1 down, mouse-down right
      // gives 3, and a plain mouse-up then leaves 2.
      if (c.op == Op::MouseMove) mouse.move_relative(c.a, c.b);
      else if (c.op == Op::MouseTo) mouse.move_to(c.a, c.b);
      else if (c.op == Op::MouseDown) mouse.set_buttons(mouse.button_bits() | c.a);
      else mouse.set_buttons(mouse.button_bits() & ~c.a);
      // Taken after the change, so earlier reads do not count, and from the same counter that
      // mouse_state_seen compares with.
      mark_ = moves ? mouse.motion_reads() : mouse.reads();
      polls_left_ = kMouseGracePolls;
      return true;
    }
    case Op::Wait:
      polls_left_ = c.a;
      return c.a > 0;
    case Op::Advance:
      // One second now and one on each later poll; the command ends on the
      // poll after the last second, so the shell has seen it.
      if (c.a == 0) return false;
      machine.clock().advance(1);
      // "advance 3" moves the clock here and on the next two polls, then ends on the one after.
      polls_left_ = c.a - 1;
      return true;
    case Op::SetClock:
      machine.clock().set(*Clock::parse(c.text));
      return false;
    default:
      save(machine, c);
      return false;
  }
}

// Called once per poll while a command waits.
bool ScriptPlayer::still_busy(Machine& machine) {
  switch (current_->op) {
    case Op::Key:
      return machine.keyboard().keys_read() == mark_;
    case Op::Break:
      return machine.keyboard().break_pending();
    case Op::Wait:
      // "wait 3" counts 2, 1, 0 and ends on the third poll after its start; the next command
      // begins in that same poll.
      return --polls_left_ > 0;
    case Op::Advance:
      if (polls_left_ == 0) return false;
      machine.clock().advance(1);
      --polls_left_;
      return true;
    default:  // a mouse state
      // Being seen is tested first; otherwise the count ends the wait, so a shell that never reads
      // the mouse cannot hold up the script.
      return !mouse_state_seen(machine) && --polls_left_ > 0;
  }
}

bool ScriptPlayer::step(Machine& machine) {
  // Until the keyboard has been asked, nothing starts and no wait counts down.
  if (!machine.keyboard().asked()) return false;
  bool activity = false;
  if (busy_) {
    busy_ = still_busy(machine);
    // An advance counts as activity on its last poll too, when the clock no longer moves; other
    // waits report none.
    if (current_->op == Op::Advance) activity = true;
    if (busy_) return activity;
  }
  // Commands that leave nothing to wait for, such as clock and the saves, run on in the same call.
  while (next_ < commands_.size()) {
    // `next_` moves on before the start, so a command that throws is not tried again.
    current_ = &commands_[next_++];
    activity = true;
    if (start(machine, *current_)) {
      busy_ = true;
      return true;
    }
  }
  return activity;
}

}  // namespace host
