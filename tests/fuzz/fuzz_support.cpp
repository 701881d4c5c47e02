/*
 * Gives each fuzz target its surroundings: input split into lines, files under one temporary
 * directory per process, and a headless machine built anew for each input. Broken properties, and
 * setup steps that cannot be skipped, end in fail(), which aborts. The drive directory is filled
 * once and then shared by later machines, so files written there stay until they are overwritten.
 */
#include "fuzz_support.h"

#include "core/reset.h"
#include "core/settings.h"
#include "host/machine.h"
#include "host/memory.h"
#include "host/options.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace fuzz {

std::vector<std::string> lines(const uint8_t* data, size_t size, size_t max_lines) {
  std::vector<std::string> out;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (!text.empty() && out.size() < max_lines) {
    // Empty lines are kept, but a final '\n' adds none: "a\n\nb\n" gives "a", "" and "b". Without
    // a '\n', end is npos and the rest of the text is the last line.
    size_t end = text.find('\n');
    out.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return out;
}

void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "fuzz property failed: %s\n  on: \"", what);
  for (unsigned char c : detail) {
    // The backslash is escaped too, so a printed \x0A can only mean the byte 0Ah.
    if (c >= 0x20 && c < 0x7F && c != '\\') std::fputc(c, stderr);
    else std::fprintf(stderr, "\\x%02X", c);
  }
  std::fputs("\"\n", stderr);
  std::abort();
}

namespace {

struct Scratch {
  fs::path path;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "orvandel-fuzz-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) fail("cannot make a scratch directory", pattern);
    path = pattern;
  }
  ~Scratch() {
    // The error code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

}  // namespace

const fs::path& scratch_dir() {
  static Scratch scratch;
  return scratch.path;
}

void write_file(const fs::path& path, std::string_view content) {
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Also catches a failed open, including one caused by a directory that could not be created
  // above.
  if (!out) fail("cannot write a scratch file", path.string());
}

void check_options(const host::ParseResult& result, std::string_view input) {
  // With an exit status set, the options are not examined.
  if (result.exit_status) {
    if (*result.exit_status != 0 && *result.exit_status != 2) fail("an unknown exit status", input);
    return;
  }
  const host::Options& o = result.options;
  if (o.scale < 0 || o.scale > 16) fail("a scale out of range", input);
  // 0 passes as a special value; 1 to 1023 fail.
  if (o.near_heap != 0 && (o.near_heap < 1024 || o.near_heap > host::Memory::kMaxNearHeap))
    fail("a near heap out of range", input);
  if (o.far_heap > host::Memory::kMaxFarHeap) fail("a far heap out of range", input);
  std::set<char> letters;
  for (const host::DriveOption& drive : o.drives) {
    if (drive.letter < 'A' || drive.letter > 'Z') fail("a drive letter out of range", input);
    if (!letters.insert(drive.letter).second) fail("a drive mapped twice", input);
    if (drive.host_dir.empty()) fail("a drive without a directory", input);
  }
}

const fs::path& ShellMachine::drive_dir() {
  static const fs::path dir = [] {
    fs::path c = scratch_dir() / "shell";
    fs::create_directories(c);
    const fs::path runtime = ORVANDEL_RUNTIME_DIR;
    for (const char* part : {"FONTS", "ICONS", "normal.cur", "setup.ini", "fileassc.dat"}) {
      std::error_code ignored;
      fs::copy(runtime / part, c / part, fs::copy_options::recursive, ignored);
    }
    return c;
  }();
  return dir;
}

ShellMachine::ShellMachine() {
  host::Options options;
  options.headless = true;
  options.clock = "1994-06-15 09:30:00";
  options.drives.push_back({'C', drive_dir().string()});
  options.host_cwd = drive_dir().string();
  host::Memory::fail_after(0);
  machine_ = std::make_unique<host::Machine>(options);
  // Attached before the two calls below, so that they run with this machine in place.
  host::attach(machine_.get());
  shell_reset();
  settings_defaults();
}

ShellMachine::~ShellMachine() {
  // Detached first, so the attached pointer never refers to a destroyed machine.
  host::attach(nullptr);
  machine_.reset();
}

size_t ShellMachine::live_blocks() {
  return machine_->memory().live_blocks(host::Heap::Near) +
         machine_->memory().live_blocks(host::Heap::Far);
}

}  // namespace fuzz
