#include "host/exec/dos_engine.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/dos/kernel.h"
#include "host/dos/names.h"
#include "host/exec/runner.h"
#include "host/places.h"
#include "platform/dos.h"

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBatch = "ORVRUN.BAT";
constexpr const char* kHeadlessConfig = "HEADLESS.CFG";
constexpr const char* kLog = "ENGINE.LOG";

// mov ax, 4CFFh; int 21h: ends with return code 255.
constexpr unsigned char kPresetCode[] = {0xB8, 0xFF, 0x4C, 0xCD, 0x21};

constexpr const char* kHeadlessSettings =
    "[sdl]\n"
    "fullscreen=false\n"
    "output=surface\n"
    "[mixer]\n"
    "nosound=true\n"
    "[midi]\n"
    "mpu401=none\n"
    "mididevice=none\n"
    "[speaker]\n"
    "pcspeaker=false\n";

// Characters the engine's command line and shell take as they are.
bool plain_host_path(const std::string& path) {
  for (char c : path)
    if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("/._-", c)) return false;
  return !path.empty();
}

std::string normal(const std::string& host) {
  std::string s = fs::path(host).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The components of `host` below `root`; false when it is not below it.
bool components_below(const std::string& root, const std::string& host,
                      std::vector<std::string>* out) {
  std::string rest;
  if (root == "/") {
    rest = host.substr(1);
  } else if (host == root) {
    rest.clear();
  } else if (host.size() > root.size() && host.compare(0, root.size(), root) == 0 &&
             host[root.size()] == '/') {
    rest = host.substr(root.size() + 1);
  } else {
    return false;
  }
  out->clear();
  std::stringstream parts(rest);
  for (std::string part; std::getline(parts, part, '/');)
    if (!part.empty()) out->push_back(part);
  return true;
}

// True when the engine names the host entry `name` of `parent` as we do:
// a valid 8.3 name that no other entry there shares up to case. Anything
// else has one of our aliases, which the engine's own need not match.
bool same_name_in_engine(const std::string& parent, const std::string& name) {
  if (!is_valid_83(name)) return false;
  const std::string upper = upper_ascii(name);
  DIR* dir = ::opendir(parent.empty() ? "/" : parent.c_str());
  if (!dir) return true;
  bool shared = false;
  while (dirent* e = ::readdir(dir))
    if (name != e->d_name && upper_ascii(e->d_name) == upper) shared = true;
  ::closedir(dir);
  return !shared;
}

std::string last_component(const std::string& dos_path) {
  size_t cut = dos_path.find_last_of("\\:");
  return cut == std::string::npos ? dos_path : dos_path.substr(cut + 1);
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out.flush());
}

}  // namespace

EngineRun::~EngineRun() {
  if (scratch_.empty()) return;
  std::error_code ec;
  fs::remove_all(scratch_, ec);  // removes the links, never what they point at
}

bool EngineRun::letter_used(char letter) const {
  bool used = letter == scratch_letter_;
  for (const Mount& m : mounts_) used = used || m.letter == letter;
  return used;
}

char EngineRun::free_letter() const {
  // From Y: down, past our drives; Z: is the engine's own.
  for (char letter = 'Y'; letter >= 'D'; --letter)
    if (!letter_used(letter)) return letter;
  return 0;
}

// DOSBox takes several CD-ROM drives only under letters in one run (C: to
// E:, say): a further one goes just after or before those there are.
bool EngineRun::cdrom_letter_fits(char letter) const {
  char low = 0, high = 0;
  for (const Mount& m : mounts_) {
    if (!m.read_only) continue;
    if (!low || m.letter < low) low = m.letter;
    if (!high || m.letter > high) high = m.letter;
  }
  return !low || letter == high + 1 || letter == low - 1;
}

char EngineRun::free_cdrom_letter() const {
  for (char letter = 'Y'; letter >= 'D'; --letter)
    if (!letter_used(letter) && cdrom_letter_fits(letter)) return letter;
  return 0;
}

std::string EngineRun::mount_new(const std::string& host) {
  const bool read_only = in_read_only(host) || reaches_read_only(host);
  char letter = read_only ? free_cdrom_letter() : free_letter();
  if (!letter) return "";
  mounts_.push_back({letter, host, read_only});
  return std::string(1, letter) + ":\\";
}

bool EngineRun::in_read_only(const std::string& host) const {
  std::error_code ec;
  const std::string path = fs::weakly_canonical(host, ec).string();
  std::vector<std::string> parts;
  for (const std::string& root : read_only_roots_)
    if (components_below(root, path, &parts)) return true;
  return false;
}

bool EngineRun::reaches_read_only(const std::string& host) const {
  std::error_code ec;
  const std::string path = fs::weakly_canonical(host, ec).string();
  std::vector<std::string> parts;
  for (const std::string& root : read_only_roots_)
    if (components_below(path, root, &parts)) return true;
  return false;
}

std::string EngineRun::link_in_scratch(const std::string& host, const std::string& dos_name) {
  std::string name = dos_name;
  // Our alias, unless the scratch directory holds that name already.
  if (!is_valid_83(name) || fs::exists(fs::symlink_status(scratch_ + "/" + name)) ||
      fs::exists(fs::symlink_status(scratch_ + "/R/" + name))) {
    size_t dot = dos_name.rfind('.');
    name = "ORVL" + std::to_string(++links_) + (dot == std::string::npos ? "" : dos_name.substr(dot));
  }
  // A link to a read-only file goes where the engine cannot write through it.
  std::string dir = scratch_;
  char letter = scratch_letter_;
  if (in_read_only(host)) {
    dir = scratch_ + "/R";
    if (!read_only_links_letter_) {
      read_only_links_letter_ = free_cdrom_letter();
      if (!read_only_links_letter_) return "";
      std::error_code made;
      fs::create_directory(dir, made);
      mounts_.push_back({read_only_links_letter_, dir, true});
    }
    letter = read_only_links_letter_;
  }
  std::error_code ec;
  fs::create_symlink(host, dir + "/" + name, ec);
  if (ec) return "";
  return std::string(1, letter) + ":\\" + name;
}

std::string EngineRun::engine_path(const std::string& host_raw, bool is_dir) {
  const std::string host = normal(host_raw);
  // The mount whose root holds it most closely first, as our own DOS
  // paths have it.
  std::vector<const Mount*> order;
  for (const Mount& m : mounts_) order.push_back(&m);
  std::stable_sort(order.begin(), order.end(), [](const Mount* a, const Mount* b) {
    return (a->host == "/" ? 0 : a->host.size()) > (b->host == "/" ? 0 : b->host.size());
  });
  std::vector<std::string> parts;
  for (const Mount* mount : order) {
    const Mount& m = *mount;
    if (!components_below(m.host, host, &parts)) continue;
    std::string parent = m.host, path(1, m.letter);
    path += ":\\";
    bool same = true;
    for (size_t i = 0; same && i < parts.size(); ++i) {
      same = same_name_in_engine(parent, parts[i]);
      parent = parent == "/" ? "/" + parts[i] : parent + "/" + parts[i];
      path += (i ? "\\" : "") + upper_ascii(parts[i]);
    }
    // A drive mounted read-only for a read-only directory it holds is no
    // way to reach a writable place: that place gets a mount of its own.
    const std::string dir = is_dir ? host : fs::path(host).parent_path().string();
    if (same && m.read_only && !in_read_only(host) && !reaches_read_only(dir)) continue;
    if (same) return path;
  }
  if (is_dir) return mount_new(host);
  const std::string parent = fs::path(host).parent_path().string();
  const std::string name = fs::path(host).filename().string();
  if (same_name_in_engine(parent, name)) {
    std::string dir = engine_path(parent, true);
    if (dir.empty()) return "";
    return dir + (dir.back() == '\\' ? "" : "\\") + upper_ascii(name);
  }
  return link_in_scratch(host, last_component(dos_->dos_path(host)));
}

std::string EngineRun::rewrite_tail(const std::string& tail, bool cwd_moved) {
  // Blanks are kept as they are; only path words change.
  std::string out;
  size_t i = 0;
  while (i < tail.size()) {
    if (tail[i] == ' ' || tail[i] == '\t') {
      out += tail[i++];
      continue;
    }
    size_t end = tail.find_first_of(" \t", i);
    if (end == std::string::npos) end = tail.size();
    std::string word = tail.substr(i, end - i);
    i = end;
    if (!looks_like_dos_path(word) || word.find('"') != std::string::npos) {
      out += word;
      continue;
    }
    uint16_t error = 0;
    bool exists = true;
    auto host = dos_->host_path(word.c_str(), &error);
    if (!host) {
      exists = false;
      host = dos_->host_path(word.c_str(), &error, false);
    }
    if (!host) {
      out += word;
      continue;
    }
    struct stat st {};
    const bool is_dir = exists && ::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const size_t mounts_before = mounts_.size();
    const int links_before = links_;
    std::string seen = engine_path(*host, is_dir);
    const bool moved = mounts_.size() != mounts_before || links_ != links_before ||
                       upper_ascii(seen) != upper_ascii(dos_->dos_path(*host));
    const bool relative = !(word.size() >= 2 && word[1] == ':');
    // A word the engine reads as we do stays as the user wrote it.
    out += seen.empty() || (!moved && !(relative && cwd_moved)) ? word : seen;
  }
  return out;
}

uint16_t EngineRun::make_scratch(std::string* why) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && plain_host_path(tmp) ? tmp : "/tmp";
  std::string pattern = base + "/orvandel-dos-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    *why = "Cannot make a scratch directory in " + base + ": " + std::strerror(errno);
    return DOSERR_NO_MEMORY;
  }
  scratch_ = pattern;
  return DOSERR_NONE;
}

std::string EngineRun::plan_drive_mounts() {
  const std::vector<DriveOption> drives = parse_drive_map(dos_->drive_map_environment());
  for (const DriveOption& d : drives) {
    std::error_code ec;
    if (d.read_only) read_only_roots_.push_back(fs::weakly_canonical(normal(d.host_dir), ec).string());
  }
  std::string left_out;
  for (const DriveOption& d : drives) {
    struct stat st {};
    const std::string root = normal(d.host_dir.empty() ? "/" : d.host_dir);
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;  // no disk in it
    // A drive that holds a read-only drive's directory (C:, the host root,
    // holds them all) is not mounted whole: what the program needs of it is
    // mounted on its own below.
    if (!d.read_only && reaches_read_only(root)) continue;
    if (d.read_only && !cdrom_letter_fits(d.letter)) {
      left_out += std::string(left_out.empty() ? "" : ", ") + d.letter + ":";
      continue;
    }
    mounts_.push_back({d.letter, root, d.read_only, d.letter == 'A' || d.letter == 'B'});
  }
  drive_count_ = mounts_.size();
  return left_out;
}

uint16_t EngineRun::write_files(const std::string& directory, const std::string& program,
                                const std::string& tail, std::string* why) {
  EngineBatchInput batch{{}, directory, program, tail, scratch_letter_};
  int extra = 0;
  for (const Mount& m : mounts_) {
    // Each mount goes through a link whose path the engine's command line
    // takes as it is. Drives keep their letter as the link's name; further
    // mounts are M1...
    const bool drive = static_cast<size_t>(&m - mounts_.data()) < drive_count_;
    const std::string link =
        scratch_ + "/" + (drive ? std::string(1, m.letter) : "M" + std::to_string(++extra));
    std::error_code ec;
    fs::create_symlink(m.host, link, ec);
    if (ec) {
      *why = "Cannot link " + m.host + " into " + scratch_;
      return DOSERR_NO_MEMORY;
    }
    batch.mounts.push_back({m.letter, link, m.read_only, m.floppy});
  }
  batch_ = engine_batch(batch);
  if (!write_file(scratch_ + "/" + kBatch, batch_) ||
      !write_file(scratch_ + "/" + kEnginePreset,
                  std::string(reinterpret_cast<const char*>(kPresetCode), sizeof kPresetCode))) {
    *why = "Cannot write into " + scratch_;
    return DOSERR_NO_MEMORY;
  }
  return DOSERR_NONE;
}

void EngineRun::build_command(const std::string& binary, const EngineSettings& settings,
                              std::string* message) {
  argv_ = {binary};
  std::string config_error;
  const std::string config = engine_config_path();
  if (ensure_engine_config(config, &config_error)) {
    argv_.insert(argv_.end(), {"-conf", config});
  } else if (message) {
    *message = config_error;  // the engine's own defaults, then
  }
  env_.clear();
  if (settings.headless) {
    write_file(scratch_ + "/" + kHeadlessConfig, kHeadlessSettings);
    argv_.insert(argv_.end(), {"-conf", scratch_ + "/" + kHeadlessConfig});
    env_ = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
  }
  argv_.insert(argv_.end(), {"-c", "mount " + std::string(1, scratch_letter_) + " " + scratch_ + " >NUL",
                             "-c", std::string(1, scratch_letter_) + ":\\" + kBatch});
}

uint16_t EngineRun::prepare(DosKernel& dos, const std::string& program, const std::string& tail,
                            const EngineSettings& settings, std::string* message) {
  dos_ = &dos;
  std::string why;
  auto fail = [message, &why](uint16_t code) {
    if (message) *message = why;
    return code;
  };
  // The tail becomes a line of the batch file: a line break in it would be
  // a second command for the engine's shell.
  for (char c : tail)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
      why = "The command tail holds a control character, which DOSBox cannot pass on.";
      return fail(DOSERR_INVALID_DATA);
    }
  auto binary = find_engine(settings.binary);
  if (!binary) {
    why = "DOS programs run in DOSBox, and '" + settings.binary +
          "' is not installed here.\nInstall the dosbox package, or name another engine with "
          "--dos-engine.";
    return fail(DOSERR_FILE_NOT_FOUND);
  }
  if (uint16_t error = make_scratch(&why)) return fail(error);

  const std::string left_out = plan_drive_mounts();
  if (!left_out.empty() && message)
    *message = "DOSBox takes read-only drives only under adjacent letters: " + left_out +
               " left out.";
  scratch_letter_ = free_letter();
  if (!scratch_letter_) {
    why = "No drive letter is free for DOSBox.";
    return fail(DOSERR_NO_MEMORY);
  }

  char dir[64] = {};
  std::string our_cwd(1, static_cast<char>('A' + dos.get_drive()));
  our_cwd += ":\\";
  if (dos.get_directory(0, dir) == DOSERR_NONE) our_cwd += dir;
  const std::string cwd = engine_path(dos.current_host_directory(), true);
  // A program the engine could not start by its host name (an
  // extension-less file we list as NAME.EXE) goes through a link too.
  const std::string program_dos_name = last_component(dos.dos_path(program));
  const bool named_as_host = upper_ascii(fs::path(program).filename().string()) == program_dos_name;
  const std::string exe = named_as_host ? engine_path(program, false)
                                        : link_in_scratch(program, program_dos_name);
  if (cwd.empty() || exe.empty()) {
    why = "No drive letter is free for DOSBox (read-only places need letters beside the "
          "read-only drives).";
    return fail(DOSERR_NO_MEMORY);
  }
  const std::string args = rewrite_tail(tail, upper_ascii(cwd) != upper_ascii(our_cwd));
  program_name_ = program_dos_name;
  if (uint16_t error = write_files(cwd, exe, args, &why)) return fail(error);
  build_command(*binary, settings, message);
  return DOSERR_NONE;
}

bool EngineRun::start(ChildProcess& engine, ChildProcess::Failure* failure) const {
  ProcessSpec spec;
  spec.program = argv_.front();
  spec.arguments.assign(argv_.begin() + 1, argv_.end());
  spec.environment = program_environment(env_);
  spec.directory = scratch_;
  spec.streams = ProcessSpec::Streams::kLog;
  spec.log = scratch_ + "/" + kLog;
  return engine.start(spec, failure);
}

std::optional<uint8_t> EngineRun::recorded_code() const {
  std::ifstream in(scratch_ + "/" + kEngineCodeFile);
  int code = -1;
  if (!(in >> code) || code < 0 || code > 255) return std::nullopt;
  return static_cast<uint8_t>(code);
}

std::string EngineRun::log() const {
  std::ifstream in(scratch_ + "/" + kLog, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

// The host gets the window and keyboard back on every way out of a run,
// a host that throws from its wait included.
class HandOver {
 public:
  HandOver(EngineHost& host, const std::string& program_name, pid_t engine) : host_(host) {
    host.begin(program_name, engine);
  }
  ~HandOver() { host_.end(); }
  HandOver(const HandOver&) = delete;
  HandOver& operator=(const HandOver&) = delete;

 private:
  EngineHost& host_;
};

// Waits for the engine within the settings' time limit; false when it ran
// past it and was ended.
bool wait_within_limit(ChildProcess& engine, const EngineSettings& settings, EngineHost& host) {
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + seconds(settings.time_limit_seconds);
  while (!engine.try_reap()) {
    int ms = -1;
    if (settings.time_limit_seconds > 0) {
      const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
      if (left <= 0) {
        engine.stop();
        return false;
      }
      ms = static_cast<int>(left);
    }
    host.wait(engine, ms);
  }
  return true;
}

}  // namespace

EngineOutcome run_in_engine(DosKernel& dos, const std::string& program, const std::string& tail,
                            const EngineSettings& settings, EngineHost& host) {
  EngineRun run;
  std::string message;
  const uint16_t error = run.prepare(dos, program, tail, settings, &message);
  if (!message.empty()) host.say(message);
  if (error) return {error, std::nullopt};
  ChildProcess engine;
  ChildProcess::Failure failure;
  if (!run.start(engine, &failure)) {
    host.say("Cannot start " + settings.binary + ": " + std::strerror(failure.error));
    return {start_error(failure), std::nullopt};
  }
  {
    HandOver hand_over(host, run.program_name(), engine.pid());
    if (!wait_within_limit(engine, settings, host)) {
      host.overran(settings.time_limit_seconds);
      return {};
    }
  }
  const std::optional<uint8_t> code = run.recorded_code();
  if (engine.status() != 0 && !code) {
    // The engine gave up before the program ran (no display, a bad
    // configuration): what it said is the user's only clue.
    std::string log = run.log();
    if (log.size() > 600) log = log.substr(log.size() - 600);
    host.say("DOSBox ended without running the program:\n" + log);
  }
  return {DOSERR_NONE, code};
}

}  // namespace host
