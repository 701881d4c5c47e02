#include "host/options.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/clock.h"
#include "host/memory.h"

namespace host {

namespace {

constexpr const char* kUsage =
    "usage: orvandel [options]\n"
    "  --headless             run without a window\n"
    "  --script FILE          play FILE's input commands, then end\n"
    "  --scale N              integer prescale of the picture (1-16)\n"
    "  --fullscreen           start in full screen\n"
    "  --no-mouse             no mouse driver (keyboard only)\n"
    "  --capture-mouse        captured mouse with relative motion\n"
    "  --drive X=HOSTDIR[:ro] map drive X: to a host directory (read-only with :ro)\n"
    "  --path DOSPATH         the PATH of the DOS environment (';'-separated)\n"
    "  --clock \"YYYY-MM-DD HH:MM:SS\"  start a virtual clock at that time\n"
    "  --near-heap BYTES      near heap budget (1024-262144)\n"
    "  --far-heap BYTES       far heap budget (0-16777216; 524288 as on DOS)\n"
    "  --help                 show this help\n"
    "  --version              show the version\n";

struct BadOption {
  std::string message;
};

bool parse_size(std::string_view text, size_t low, size_t high, size_t& out) {
  size_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return false;
  out = value;
  return true;
}

DriveOption parse_drive(std::string_view text) {
  if (text.size() < 3 || !std::isalpha(static_cast<unsigned char>(text[0])) || text[1] != '=')
    throw BadOption{"--drive wants X=HOSTDIR, not '" + std::string(text) + "'"};
  DriveOption drive;
  drive.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  std::string_view dir = text.substr(2);
  if (dir.size() > 3 && dir.substr(dir.size() - 3) == ":ro") {
    drive.read_only = true;
    dir.remove_suffix(3);
  }
  if (dir.empty()) throw BadOption{"--drive " + std::string(1, drive.letter) + "= needs a host directory"};
  drive.host_dir = std::string(dir);
  return drive;
}

}  // namespace

ParseResult parse_options(int argc, char** argv) {
  ParseResult result;
  Options& o = result.options;
  try {
    for (int i = 1; i < argc; ++i) {
      std::string_view arg = argv[i];
      auto value = [&]() -> std::string_view {
        if (i + 1 >= argc) throw BadOption{std::string(arg) + " needs a value"};
        return argv[++i];
      };
      if (arg == "--help") {
        std::fputs(kUsage, stdout);
        result.exit_status = 0;
        return result;
      } else if (arg == "--version") {
        std::printf("orvandel %s\n", ORVANDEL_VERSION);
        result.exit_status = 0;
        return result;
      } else if (arg == "--headless") {
        o.headless = true;
      } else if (arg == "--fullscreen") {
        o.fullscreen = true;
      } else if (arg == "--no-mouse") {
        o.no_mouse = true;
      } else if (arg == "--capture-mouse") {
        o.capture_mouse = true;
      } else if (arg == "--script") {
        o.script = std::string(value());
        if (o.script.empty()) throw BadOption{"--script needs a file name"};
      } else if (arg == "--scale") {
        std::string_view v = value();
        size_t n = 0;
        if (!parse_size(v, 1, 16, n)) throw BadOption{"--scale wants 1 to 16, not '" + std::string(v) + "'"};
        o.scale = static_cast<int>(n);
      } else if (arg == "--drive") {
        DriveOption drive = parse_drive(value());
        for (auto& d : o.drives)
          if (d.letter == drive.letter)
            throw BadOption{std::string("drive ") + drive.letter + ": is mapped twice"};
        o.drives.push_back(drive);
      } else if (arg == "--path") {
        o.path = std::string(value());
      } else if (arg == "--clock") {
        std::string_view v = value();
        if (!Clock::parse(v))
          throw BadOption{"--clock wants \"YYYY-MM-DD HH:MM:SS\" (1980-2107), not '" + std::string(v) + "'"};
        o.clock = std::string(v);
      } else if (arg == "--near-heap") {
        std::string_view v = value();
        if (!parse_size(v, 1024, Memory::kMaxNearHeap, o.near_heap))
          throw BadOption{"--near-heap wants 1024 to 262144 bytes, not '" + std::string(v) + "'"};
      } else if (arg == "--far-heap") {
        std::string_view v = value();
        if (!parse_size(v, 0, Memory::kMaxFarHeap, o.far_heap))
          throw BadOption{"--far-heap wants 0 to 16777216 bytes, not '" + std::string(v) + "'"};
        if (o.far_heap == 0) o.far_heap = 1;  // 0 asks for no far memory at all
      } else {
        throw BadOption{"unknown option '" + std::string(arg) + "'"};
      }
    }
  } catch (const BadOption& bad) {
    std::fprintf(stderr, "orvandel: %s\n%s", bad.message.c_str(), kUsage);
    result.exit_status = 2;
  }
  return result;
}

}  // namespace host
