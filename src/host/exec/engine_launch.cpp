/*
 * Encodes what the launcher needs to start a program and decodes the three bytes it leaves behind.
 * The run file holds four NUL-ended strings, in the order drives, result file, directory, program,
 * and then the tail behind a length byte; the launcher reads by position, so the order must not
 * change.
 */
#include "host/exec/engine_launch.h"

namespace host {

namespace {

// DOS takes paths of up to 80 characters with their drive (4B00h, 3Bh).
constexpr size_t kMaxPath = 80;

// A NUL inside a field would end it early and shift all that follow, so such a field is refused
// before anything is appended.
bool asciiz(std::string& out, const std::string& field) {
  if (field.find('\0') != std::string::npos || field.size() > kMaxPath) return false;
  out += field;
  out += '\0';
  return true;
}

bool has_drive(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

}  // namespace

std::optional<std::string> engine_run_file(const EngineLaunch& launch) {
  if (launch.tail.size() > kMaxEngineTail || !has_drive(launch.directory) ||
      !has_drive(launch.result_file))
    return std::nullopt;
  std::string out;
  if (!asciiz(out, launch.drives) || !asciiz(out, launch.result_file) ||
      !asciiz(out, launch.directory) || !asciiz(out, launch.program))
    return std::nullopt;
  // The length fits in one byte because longer tails were refused above; the tail " /A" is written
  // as 3 and its three characters.
  out += static_cast<char>(launch.tail.size());
  out += launch.tail;
  return out;
}

std::optional<EngineLaunchResult> parse_engine_result(std::string_view bytes) {
  if (bytes.size() != 3) return std::nullopt;
  // The word is stored low byte first: 'E', 2, 0 means that the start failed with DOS error 2. The
  // casts to uint8_t keep bytes from 80h up from being sign-extended.
  const uint16_t word = static_cast<uint16_t>(static_cast<uint8_t>(bytes[1]) |
                                              static_cast<uint8_t>(bytes[2]) << 8);
  using Kind = EngineLaunchResult::Kind;
  switch (bytes[0]) {
    case 'R': return EngineLaunchResult{Kind::kRan, word};
    case 'E': return EngineLaunchResult{Kind::kStartFailed, word};
    case 'D': return EngineLaunchResult{Kind::kNoDirectory, word};
    case 'M': return EngineLaunchResult{Kind::kDriveMissing, word};
    case 'F': return EngineLaunchResult{Kind::kBadRunFile, word};
    case 'S': return EngineLaunchResult{Kind::kStarted, word};
    default: return std::nullopt;
  }
}

}  // namespace host
