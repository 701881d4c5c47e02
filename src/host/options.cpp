// Host options: one table of rows serves the command line and the
// configuration file, so an option and its configuration key are parsed and
// checked by the same code. The file is read first; the command line goes
// over it (a --drive there replaces the file's mapping of that letter).
#include "host/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "host/clock.h"
#include "host/memory.h"
#include "host/places.h"
#include "host/small_file.h"

namespace host {

namespace {

// This text goes to stdout for --help and to stderr after a command-line mistake. Its ranges are
// plain words, so a limit changed in kRows has to be changed here by hand.
constexpr const char* kUsage =
    "usage: orvandel [options]\n"
    "  --headless             run without a window\n"
    "  --script FILE          play FILE's input commands, then end\n"
    "  --scale N              integer prescale of the picture (1-16)\n"
    "  --fullscreen           start in full screen\n"
    "  --opengl               draw the window through OpenGL (default: in software)\n"
    "  --mouse MODE           seamless, captured or none\n"
    "  --no-mouse             no mouse driver (keyboard only)\n"
    "  --capture-mouse        captured mouse with relative motion\n"
    "  --drive X=HOSTDIR[:ro] map drive X: to a host directory (read-only with :ro)\n"
    "  --path DOSPATH         the PATH of the DOS environment (';'-separated)\n"
    "  --clock \"YYYY-MM-DD HH:MM:SS\"  start a virtual clock at that time\n"
    "  --dos-engine PATH      the DOSBox-compatible engine for DOS programs (default dosbox)\n"
    "  --dos-engine-limit S   end a DOS program that runs longer than S seconds\n"
    "                         (scripted runs: 60 unless given)\n"
    "  --near-heap BYTES      near heap budget (1024-262144)\n"
    "  --far-heap BYTES       far heap budget (0-16777216; 524288 as on DOS)\n"
    "  --runtime DIR          run in DIR instead of the usual runtime directory\n"
    "  --conf FILE            read host options from FILE\n"
    "  --trash yes|no         whether the file manager's deletes go to the Trash (yes)\n"
    "  --help                 show this help\n"
    "  --version              show the version\n";

// A configuration file is a few hundred bytes; a bigger one is not one.
constexpr size_t kMaxConfigBytes = 64 * 1024;

// The message carries no program name: read_config puts FILE:LINE in front of an error found on a
// line, and parse_options adds "orvandel: " and turns the exception into exit status 2.
struct BadOption {
  std::string message;
};

// What a row's parser writes to, and in whose name it reports.
struct Setting {
  Options& o;
  std::string name;        // "--scale" on the command line, "scale" in the file
  bool from_file = false;
  std::vector<char>& file_drives;  // letters the file mapped (the command line may replace them)
  std::string where;       // "FILE:LINE" of the file's line being read
};

using Apply = void (*)(Setting& s, std::string_view value);

// The lambdas in kRows capture nothing, which is what lets them convert to the plain function
// pointer Apply; what they need reaches them through Setting.
struct Row {
  const char* option;   // the command-line name
  const char* key;      // the configuration file's key, or nullptr
  bool takes_value;     // flags take yes/no in the file and nothing on the command line
  Apply apply;
};

// Being noreturn lets flag_value and file_drive_dir end a branch with this call and return nothing
// there.
[[noreturn]] void bad_value(const Setting& s, const char* wants, std::string_view value) {
  throw BadOption{s.name + " wants " + wants + ", not '" + std::string(value) + "'"};
}

// The whole text must be decimal digits within low to high. from_chars skips no blanks and takes
// no plus sign, and "12k" fails because parsing stops at the k, before the end of the text. An
// empty or overflowing number sets ec. On failure `out` keeps its old value, so callers may pass
// an option field directly.
bool parse_size(std::string_view text, size_t low, size_t high, size_t& out) {
  size_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return false;
  out = value;
  return true;
}

// The words are matched exactly, in lower case. A flag on the command line arrives here as "yes",
// which parse_options supplies.
bool flag_value(const Setting& s, std::string_view v) {
  if (v == "yes" || v == "true" || v == "on" || v == "1") return true;
  if (v == "no" || v == "false" || v == "off" || v == "0") return false;
  bad_value(s, "yes or no", v);
}

// Takes "d=/srv/dos:ro" apart into letter D, host_dir "/srv/dos" and read_only true. The
// directory's existence is not checked here; main calls check_drive_directories for the drives
// later.
DriveOption parse_drive(std::string_view text) {
  if (text.size() < 3 || !std::isalpha(static_cast<unsigned char>(text[0])) || text[1] != '=')
    throw BadOption{"--drive wants X=HOSTDIR, not '" + std::string(text) + "'"};
  DriveOption drive;
  drive.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  std::string_view dir = text.substr(2);
  // The suffix is cut only when something stands before it, so "D=:ro" names a directory called
  // ":ro".
  if (dir.size() > 3 && dir.substr(dir.size() - 3) == ":ro") {
    drive.read_only = true;
    dir.remove_suffix(3);
  }
  if (dir.empty()) throw BadOption{"--drive " + std::string(1, drive.letter) + "= needs a host directory"};
  drive.host_dir = std::string(dir);
  return drive;
}

// A letter may be mapped once in the file and once on the command line, where the second replaces
// the first; twice within either source is an error. file_drives tells the two cases apart, since
// `drives` itself holds the mappings of both.
void add_drive(Setting& s, DriveOption drive) {
  if (s.from_file) drive.origin = s.where;
  auto& drives = s.o.drives;
  auto same = std::find_if(drives.begin(), drives.end(),
                           [&](const DriveOption& d) { return d.letter == drive.letter; });
  auto& from_file = s.file_drives;
  bool file_mapped = std::find(from_file.begin(), from_file.end(), drive.letter) != from_file.end();
  if (same != drives.end() && (s.from_file || !file_mapped))
    throw BadOption{std::string("drive ") + drive.letter + ": is mapped twice"};
  if (same != drives.end()) {
    *same = drive;  // the command line's mapping wins over the file's
    // Forgetting that the file mapped this letter makes a second --drive for it count as a
    // duplicate: with D in the file, the first --drive D= replaces it and the next one throws.
    from_file.erase(std::find(from_file.begin(), from_file.end(), drive.letter));
    return;
  }
  drives.push_back(drive);
  if (s.from_file) from_file.push_back(drive.letter);
}

// Both flags are written for each mode, so --mouse seamless on the command line also clears a
// "captured" or "none" that the file set.
void set_mouse(Setting& s, std::string_view v) {
  if (v != "seamless" && v != "captured" && v != "none") bad_value(s, "seamless, captured or none", v);
  s.o.no_mouse = v == "none";
  s.o.capture_mouse = v == "captured";
}

// A nullptr key keeps an option out of the file: find_row passes over such rows in a key search,
// so "script = x" there is reported as an unknown key.
const Row kRows[] = {
    {"--headless", nullptr, false, [](Setting& s, std::string_view v) { s.o.headless = flag_value(s, v); }},
    {"--fullscreen", "fullscreen", false,
     [](Setting& s, std::string_view v) { s.o.fullscreen = flag_value(s, v); }},
    {"--opengl", "opengl", false, [](Setting& s, std::string_view v) { s.o.opengl = flag_value(s, v); }},
    {"--no-mouse", nullptr, false, [](Setting& s, std::string_view) { s.o.no_mouse = true; }},
    {"--capture-mouse", nullptr, false, [](Setting& s, std::string_view) { s.o.capture_mouse = true; }},
    {"--mouse", "mouse", true, set_mouse},
    {"--script", nullptr, true,
     [](Setting& s, std::string_view v) {
       if (v.empty()) throw BadOption{"--script needs a file name"};
       s.o.script = std::string(v);
     }},
    {"--scale", "scale", true,
     [](Setting& s, std::string_view v) {
       size_t n = 0;
       if (!parse_size(v, 1, 16, n)) bad_value(s, "1 to 16", v);
       s.o.scale = static_cast<int>(n);
     }},
    {"--drive", nullptr, true, [](Setting& s, std::string_view v) { add_drive(s, parse_drive(v)); }},
    {"--path", "path", true, [](Setting& s, std::string_view v) { s.o.path = std::string(v); }},
    {"--clock", nullptr, true,
     [](Setting& s, std::string_view v) {
       // The parse serves only as a check here; the option keeps the text itself.
       if (!Clock::parse(v)) bad_value(s, "\"YYYY-MM-DD HH:MM:SS\" (1980-2107)", v);
       s.o.clock = std::string(v);
     }},
    {"--dos-engine", "dos-engine", true,
     [](Setting& s, std::string_view v) {
       if (v.empty()) throw BadOption{s.name + " needs a program"};
       s.o.dos_engine = std::string(v);
     }},
    {"--dos-engine-limit", "dos-engine-limit", true,
     [](Setting& s, std::string_view v) {
       size_t n = 0;
       if (!parse_size(v, 1, 86400, n)) bad_value(s, "1 to 86400 seconds", v);
       s.o.dos_engine_limit = static_cast<int>(n);
     }},
    {"--near-heap", "near-heap", true,
     [](Setting& s, std::string_view v) {
       // The lower limit also keeps 0 out, which Memory would read as a request for its default
       // budget.
       if (!parse_size(v, 1024, Memory::kMaxNearHeap, s.o.near_heap)) bad_value(s, "1024 to 262144 bytes", v);
     }},
    {"--far-heap", "far-heap", true,
     [](Setting& s, std::string_view v) {
       if (!parse_size(v, 0, Memory::kMaxFarHeap, s.o.far_heap)) bad_value(s, "0 to 16777216 bytes", v);
       // Memory takes a budget of 0 as its default of 4 MB. A budget of 1 is rounded down to a
       // multiple of 16, which leaves an arena of size 0 with no free block, so far allocations
       // fail as asked.
       if (s.o.far_heap == 0) s.o.far_heap = 1;  // 0 asks for no far memory at all
     }},
    {"--trash", "trash", true, [](Setting& s, std::string_view v) { s.o.trash = flag_value(s, v); }},
    {"--runtime", nullptr, true,
     [](Setting& s, std::string_view v) {
       if (v.empty()) throw BadOption{"--runtime needs a directory"};
       s.o.runtime_dir = std::string(v);
     }},
};

const Row* find_row(std::string_view name, bool key) {
  for (const Row& row : kRows) {
    const char* n = key ? row.key : row.option;
    // Rows without a key hold a null pointer, and comparing a string_view with one is undefined,
    // so it is tested first.
    if (n && name == n) return &row;
  }
  return nullptr;
}

// The result is a view into the caller's text and lives no longer than that text does.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// A value may be written in double quotes.
std::string_view unquote(std::string_view s) {
  // The length test keeps a lone quote from counting as both ends. One pair is removed and nothing
  // inside is unescaped; as the caller trims before this, blanks inside the quotes survive.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// A drive's directory in the file: absolute, or under the home directory.
std::string file_drive_dir(const Setting& s, std::string_view v) {
  std::string_view dir = v;
  bool read_only = dir.size() > 3 && dir.substr(dir.size() - 3) == ":ro";
  // The suffix comes off before the tests below so that "~:ro" is recognised as the home
  // directory, and it is put back at the end for parse_drive to read. With /home/u as home,
  // "~/dos:ro" becomes "/home/u/dos:ro".
  if (read_only) dir.remove_suffix(3);
  std::string out;
  if (dir == "~" || dir.substr(0, 2) == "~/") {
    std::string home = home_directory();
    if (home.empty()) throw BadOption{s.name + ": ~ needs a home directory, and none is known"};
    // Dropping just the ~ keeps the slash after it. Another user's "~name" does not match the test
    // above and ends in bad_value.
    out = home + std::string(dir.substr(1));
  } else if (!dir.empty() && dir.front() == '/') {
    out = std::string(dir);
  } else {
    bad_value(s, "an absolute directory or one under ~/", v);
  }
  return read_only ? out + ":ro" : out;
}

// Applies one KEY = VALUE line. In [drives] the key is a letter; elsewhere it is looked up in
// kRows. s.name is set before a value is parsed, because the error messages built further down
// start with it.
void apply_line(Setting& s, std::string_view section, std::string_view key, std::string_view value) {
  if (section == "drives") {
    if (key.size() == 2 && key[1] == ':') key.remove_suffix(1);  // "D: = ..." as well as "D = ..."
    if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0])))
      throw BadOption{"a drive is one letter, not '" + std::string(key) + "'"};
    s.name = "drive " + std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))));
    if (value.empty()) throw BadOption{s.name + " needs a host directory"};
    // The line is put back into the X=HOSTDIR form of --drive, so both sources share one parser
    // and one duplicate check.
    add_drive(s, parse_drive(std::string(key) + "=" + file_drive_dir(s, value)));
    return;
  }
  const Row* row = find_row(key, true);
  if (!row) throw BadOption{"unknown key '" + std::string(key) + "'"};
  s.name = row->key;
  // This also catches a quoted empty value, as the quotes are already gone. The command line
  // differs: --path "" is accepted there.
  if (value.empty()) throw BadOption{s.name + " needs a value"};
  row->apply(s, value);
}

// Reads the configuration file into `s.o`. Throws BadOption with the file
// and line in front of the message. Only a regular file is read (a FIFO
// would block the start for ever); /dev/null is an empty configuration.
void read_config(const std::string& path, Setting& s) {
  SmallFile file = read_small_file(path, kMaxConfigBytes, "a configuration file (over 64 KB)",
                                   DevNull::kEmpty);
  if (!file.error.empty()) throw BadOption{file.error};
  std::string& text = file.text;
  // Left in place, the mark would hide a # or [ at the start of the first line.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // an editor's UTF-8 mark

  // An empty section stands for [orvandel], so keys written before any heading belong to it.
  std::string section;
  std::vector<std::string> seen;  // keys set so far, with their section
  std::istringstream lines(text);
  std::string raw;
  for (int number = 1; std::getline(lines, raw); ++number) {
    const std::string where = path + ":" + std::to_string(number);
    try {
      // `line` points into `raw` and is valid until the next getline. Trimming also removes the
      // carriage return of a file with CRLF line ends.
      std::string_view line = trim(raw);
      // A comment takes a whole line; a # after a value is part of that value.
      if (line.empty() || line.front() == '#' || line.front() == ';') continue;
      if (line.front() == '[') {
        // A line holding only "[" fails here too, since its last character is not "]". That
        // guarantees two characters, so the size() - 2 below cannot wrap around.
        if (line.back() != ']') throw BadOption{"a section wants [NAME], not '" + std::string(line) + "'"};
        std::string name(trim(line.substr(1, line.size() - 2)));
        if (name != "orvandel" && name != "drives")
          throw BadOption{"unknown section [" + name + "]"};
        section = name == "orvandel" ? "" : name;
        continue;
      }
      // The split is at the first '=', so a value may contain more of them.
      size_t eq = line.find('=');
      if (eq == std::string_view::npos)
        throw BadOption{"expected KEY = VALUE, not '" + std::string(line) + "'"};
      std::string_view key = trim(line.substr(0, eq));
      std::string_view value = unquote(trim(line.substr(eq + 1)));
      std::string id = section + "/" + std::string(key);
      // Lower case is used for the duplicate test alone; find_row still compares the key as
      // written. Drive letters are exempt from the test because add_drive has its own.
      std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
      if (std::find(seen.begin(), seen.end(), id) != seen.end() && section != "drives")
        throw BadOption{std::string(key) + " is set twice"};
      seen.push_back(id);
      s.where = where;
      apply_line(s, section, key, value);
    } catch (const BadOption& bad) {
      throw BadOption{where + ": " + bad.message};
    }
  }
}

// The text goes to a neighbouring ".new" file that is then renamed to `path`, so a write that
// breaks off leaves no half-written configuration under the real name.
bool write_default_config(const std::string& path) {
  std::error_code ec;
  // The error code is not looked at: if the directory is missing, opening the file below fails and
  // reports it.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::string temp = path + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << kDefaultConfigText;
    // Closing flushes the buffer, so a full disk shows in the stream state tested next.
    out.close();
    if (!out) return false;
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) std::filesystem::remove(temp, ec);
  return !ec;
}

}  // namespace

// Each setting is commented out, so a freshly written file changes no option. The [drives] heading
// is live, however: a host setting has to stand above it, or its key is read as a drive letter.
const char* const kDefaultConfigText =
    "# Orvandel's host options: the settings of the virtual PC the shell runs\n"
    "# on (orvandel(1) describes each). Options given on the command line win\n"
    "# over these. A line starting with # or ; is a comment: remove the # in\n"
    "# front of a setting to use it.\n"
    "\n"
    "# Integer prescale of the picture, 1-16 (without it: fit the screen).\n"
    "#scale = 2\n"
    "\n"
    "# Start in full screen: yes or no.\n"
    "#fullscreen = no\n"
    "\n"
    "# Draw the window through OpenGL instead of in software: yes or no.\n"
    "#opengl = no\n"
    "\n"
    "# The mouse: seamless (follows the host pointer), captured (relative\n"
    "# motion) or none (keyboard only).\n"
    "#mouse = seamless\n"
    "\n"
    "# The DOS PATH, ;-separated (without it: the runtime directory).\n"
    "#path = C:\\DOS;D:\\\n"
    "\n"
    "# The engine that runs DOS programs: dosbox, or the path of another\n"
    "# program with DOSBox's command line.\n"
    "#dos-engine = dosbox\n"
    "\n"
    "# Whether the file manager's deletes (files, and the trees DELTREE\n"
    "# removes for it) go to your Trash, where a desktop file manager can\n"
    "# restore them: yes or no. Where no Trash can be made they are permanent.\n"
    "#trash = yes\n"
    "\n"
    "# Heap budgets in bytes.\n"
    "#near-heap = 57344\n"
    "#far-heap = 524288\n"
    "\n"
    "[drives]\n"
    "# Drive letters mapped to host directories: absolute, or under ~/ (your\n"
    "# home directory); :ro at the end makes a drive read-only, and a drive\n"
    "# mapped here (C: to / too) is writable without it. Without a C: line,\n"
    "# C: is the host's root directory, read-only except below your home, the\n"
    "# runtime directory and the temporary directory ($TMPDIR, else /tmp).\n"
    "#D = ~/dos\n"
    "#E = /media/cdrom:ro\n";

// Works in three steps: collect the command line without applying it, apply the configuration
// file, then apply the collected options over it. exit_status stays unset when the shell should
// start; otherwise it is 0 after --help or --version and 2 after an error, with the message in
// result.error.
ParseResult parse_options(int argc, char** argv, const ConfigFile& default_conf) {
  ParseResult result;
  Options& o = result.options;
  // Shared by the file's Setting and those of the command line, which is how add_drive learns that
  // a mapping came from the file.
  std::vector<char> file_drives;
  bool usage = true;
  try {
    // The command line first, so --help works whatever the file holds and
    // --conf is known before the file is read.
    std::vector<std::pair<const Row*, std::string_view>> given;
    std::optional<std::string> conf;
    for (int i = 1; i < argc; ++i) {
      std::string_view arg = argv[i];
      // Help is answered as soon as it is met, before any collected value is checked: "--scale 99
      // --help" prints the help, while an unknown option in front of it is reported first.
      if (arg == "--help") {
        std::fputs(kUsage, stdout);
        result.exit_status = 0;
        return result;
      } else if (arg == "--version") {
        std::printf("orvandel %s\n", ORVANDEL_VERSION);
        result.exit_status = 0;
        return result;
      }
      bool is_conf = arg == "--conf";
      const Row* row = is_conf ? nullptr : find_row(arg, false);
      if (!row && !is_conf) throw BadOption{"unknown option '" + std::string(arg) + "'"};
      // Flags take no argument, so they get the word that flag_value reads as on.
      std::string_view value = "yes";
      if (is_conf || row->takes_value) {
        if (i + 1 >= argc) throw BadOption{std::string(arg) + " needs a value"};
        // The next argument is taken whatever it looks like, even if it starts with dashes.
        value = argv[++i];
      }
      if (is_conf) {
        if (value.empty()) throw BadOption{"--conf needs a file name"};
        // A repeated --conf replaces the earlier one, so a single file is read.
        conf = std::string(value);
      } else {
        given.emplace_back(row, value);
      }
    }

    Setting file{o, "", true, file_drives};
    // A mistake in the file is reported without the usage text, which describes the command line.
    usage = false;
    // A file named with --conf is read instead of the default one, not in addition to it, and is
    // not created when missing.
    if (conf) {
      read_config(*conf, file);
      o.conf = *conf;
    } else if (!default_conf.path.empty()) {
      std::error_code ec;
      bool exists = std::filesystem::exists(default_conf.path, ec);
      if (!exists && default_conf.create && !write_default_config(default_conf.path))
        std::fprintf(stderr, "orvandel: cannot write %s; starting without it\n", default_conf.path.c_str());
      // Asked again because the default file may just have been written; if that failed, the start
      // goes on without a file.
      if (std::filesystem::exists(default_conf.path, ec)) {
        read_config(default_conf.path, file);
        o.conf = default_conf.path;
      }
    }
    usage = true;
    // Options apply in the order given, so the last --scale wins.
    for (auto& [row, value] : given) {
      Setting line{o, row->option, false, file_drives};
      row->apply(line, value);
    }
  } catch (const BadOption& bad) {
    std::fprintf(stderr, "orvandel: %s\n%s", bad.message.c_str(), usage ? kUsage : "");
    result.exit_status = 2;
    result.error = bad.message;
  }
  return result;
}

// main needs the answer before parse_options has run, because a parse that fails may not have
// reached --headless, and a refused start must still know whether it may open a message window.
bool headless_asked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--headless") return true;
  return false;
}

}  // namespace host
