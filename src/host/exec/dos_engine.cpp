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
#include "host/exec/engine_programs.h"
#include "host/exec/runner.h"
#include "host/options.h"
#include "platform/dos.h"

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBatch = "ORVRUN.BAT";
constexpr const char* kRunConfig = "RUN.CFG";
constexpr const char* kLog = "ENGINE.LOG";
constexpr const char* kDriveDir = "D";  // the scratch drive
constexpr const char* kLinksDir = "L";  // links for paths the engine cannot take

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

// The engine's window the size of our picture, drawn sharp at 4:3, so it
// fills the picture when it is put inside our window.
std::string window_settings(const EnginePlace& place) {
  return "[sdl]\n"
         "fullscreen=false\n"
         "output=openglnb\n"
         "windowresolution=" +
         std::to_string(place.width) + "x" + std::to_string(place.height) +
         "\n"
         "[render]\n"
         "aspect=true\n";
}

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

std::string canonical_or_normal(const std::string& host) {
  std::error_code ec;
  const fs::path c = fs::weakly_canonical(host, ec);
  return ec ? normal(host) : normal(c.string());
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

template <size_t N>
std::string bytes_of(const unsigned char (&program)[N]) {
  return std::string(reinterpret_cast<const char*>(program), N);
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The files of ours on the scratch drive.
std::vector<std::string> own_drive_files() {
  return {kBatch, kEngineLauncher, kEngineRunFile, kEngineResultFile, kEngineScreenProgram,
          kEngineScreenFile};
}

}  // namespace

EngineRun::~EngineRun() {
  if (scratch_.empty()) return;
  // Only what we made goes: whatever the program left stays, where
  // settle() said it is.
  const std::string drive = scratch_ + "/" + kDriveDir;
  for (const std::string& name : own_drive_files()) ::unlink((drive + "/" + name).c_str());
  ::rmdir(drive.c_str());
  for (const std::string& link : mount_links_) ::unlink(link.c_str());
  ::rmdir((scratch_ + "/" + kLinksDir).c_str());
  for (const LinkDirectory& dir : link_dirs_) {
    for (const LinkDirectory::Link& link : dir.links) {
      const std::string path = dir.path + "/" + link.name;
      struct stat st {};
      if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(path.c_str());
    }
    ::rmdir(dir.path.c_str());
  }
  ::unlink((scratch_ + "/" + kRunConfig).c_str());
  ::unlink((scratch_ + "/" + kLog).c_str());
  ::rmdir(scratch_.c_str());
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

std::string EngineRun::mount_new(const std::string& host) {
  const char letter = free_letter();
  if (!letter) return "";
  mounts_.push_back({letter, host});
  return std::string(1, letter) + ":\\";
}

std::string EngineRun::link_file(const std::string& host, const std::string& dos_name) {
  const std::string real = fs::path(host).parent_path().string();
  LinkDirectory* dir = nullptr;
  char letter = 0;
  for (LinkDirectory& d : link_dirs_)
    if (d.real == real) dir = &d;
  if (!dir) {
    const std::string path = scratch_ + "/F" + std::to_string(link_dirs_.size() + 1);
    letter = free_letter();
    std::error_code ec;
    if (!letter || !fs::create_directory(path, ec)) return "";
    mounts_.push_back({letter, path});
    link_dirs_.push_back({path, real, {}});
    dir = &link_dirs_.back();
  }
  for (const Mount& m : mounts_)
    if (m.host == dir->path) letter = m.letter;
  // Our alias, unless that directory of links holds the name already.
  std::string name = dos_name;
  auto taken = [dir](const std::string& n) {
    for (const LinkDirectory::Link& l : dir->links)
      if (upper_ascii(l.name) == upper_ascii(n)) return true;
    return false;
  };
  if (!is_valid_83(name) || taken(name)) {
    const size_t dot = dos_name.rfind('.');
    name = "ORVL" + std::to_string(dir->links.size() + 1) + (dot == std::string::npos ? "" : dos_name.substr(dot));
  }
  std::error_code ec;
  fs::create_symlink(host, dir->path + "/" + name, ec);
  if (ec) return "";
  dir->links.push_back({name, host});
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
  return link_file(host, last_component(dos_->dos_path(host)));
}

std::string EngineRun::rewrite_tail(const std::string& tail, bool cwd_moved) {
  // Blanks are kept as they are; only words that name an entry change.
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
    if (word.find('"') != std::string::npos) {
      out += word;
      continue;
    }
    uint16_t error = 0;
    if (!looks_like_dos_path(word)) {
      // A bare name of the working directory: the engine reads it there,
      // unless it is one of our aliases.
      auto host = dos_->host_path(word.c_str(), &error);
      const std::string parent = host ? fs::path(*host).parent_path().string() : "";
      struct stat st {};
      if (!host || ::stat(host->c_str(), &st) != 0 ||
          same_name_in_engine(parent, fs::path(*host).filename().string())) {
        out += word;
        continue;
      }
      const std::string seen = engine_path(*host, S_ISDIR(st.st_mode));
      out += seen.empty() ? word : seen;
      continue;
    }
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
    size_t links_before = 0;
    for (const LinkDirectory& d : link_dirs_) links_before += d.links.size();
    std::string seen = engine_path(*host, is_dir);
    size_t links_after = 0;
    for (const LinkDirectory& d : link_dirs_) links_after += d.links.size();
    const bool moved = mounts_.size() != mounts_before || links_after != links_before ||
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
  // The engine writes here. A place the kernel keeps read-only must not
  // become writable through it; a place on no drive is out of the
  // program's reach anyway.
  const DosKernel::Change verdict = dos_->change_verdict(scratch_);
  if (verdict != DosKernel::Change::kAllowed && verdict != DosKernel::Change::kOffMap) {
    *why = "DOSBox's scratch directory " + scratch_ +
           " would lie where the drive map is read-only; set TMPDIR to a writable folder.";
    return DOSERR_ACCESS_DENIED;
  }
  std::error_code ec;
  if (!fs::create_directory(scratch_ + "/" + kDriveDir, ec) ||
      !fs::create_directory(scratch_ + "/" + kLinksDir, ec)) {
    *why = "Cannot write into " + scratch_ + ": " + ec.message();
    return DOSERR_NO_MEMORY;
  }
  return DOSERR_NONE;
}

std::string EngineRun::plan_drive_mounts() {
  std::string left_out;
  for (const DriveOption& d : parse_drive_map(dos_->drive_map_environment())) {
    struct stat st {};
    const std::string root = normal(d.host_dir.empty() ? "/" : d.host_dir);
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;  // no disk in it
    if (d.letter == 'Z') {
      left_out = "Z: is DOSBox's own drive; ours is not mounted there.";
      continue;
    }
    mounts_.push_back({d.letter, root, d.letter == 'A' || d.letter == 'B'});
  }
  return left_out;
}

void EngineRun::plan_sandbox() {
  // The kernel's verdict on each directory where it may change: the host
  // root, the drives' directories and the default C:'s writable places.
  // Between them it is the same as at the nearest one above, so a layer
  // for each of them carries the kernel's rule everywhere.
  std::vector<MountLayer> layers;
  auto add = [&](const std::string& dir, bool read_only) {
    const std::string path = canonical_or_normal(dir);
    for (const MountLayer& l : layers)
      if (l.path == path) return;
    layers.push_back({path, read_only});
  };
  auto ask = [&](const std::string& dir) {
    add(dir, dos_->change_verdict(canonical_or_normal(dir)) != DosKernel::Change::kAllowed);
  };
  ask("/");
  for (const DriveOption& d : parse_drive_map(dos_->drive_map_environment())) {
    struct stat st {};
    const std::string root = d.host_dir.empty() ? "/" : d.host_dir;
    if (::stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ask(root);
  }
  for (const std::string& place : dos_->default_writable()) ask(place);
  // Ours: the scratch directory takes the launcher's and the program's
  // writes; the links of paths the engine cannot take, and those to files
  // of read-only directories, are not to be written through or replaced.
  add(scratch_, false);
  add(scratch_ + "/" + kLinksDir, true);
  for (const LinkDirectory& d : link_dirs_)
    if (dos_->change_verdict(d.real) != DosKernel::Change::kAllowed) add(d.path, true);
  auto sandbox = std::make_unique<MountSandbox>(std::move(layers));
  if (sandbox->needed()) sandbox_ = std::move(sandbox);
}

uint16_t EngineRun::write_files(const std::string& directory, const std::string& program,
                                const std::string& tail, std::string* why) {
  EngineBatchInput batch{{}, scratch_letter_};
  EngineLaunch launch{"", std::string(1, scratch_letter_) + ":\\" + kEngineResultFile, directory, program, tail};
  for (const Mount& m : mounts_) {
    std::string path = m.host;
    if (!plain_host_path(path)) {
      // Through a link whose path the engine's command line takes.
      path = scratch_ + "/" + kLinksDir + "/" + m.letter;
      std::error_code ec;
      fs::create_symlink(m.host, path, ec);
      if (ec) {
        *why = "Cannot link " + m.host + " into " + scratch_ + ": " + ec.message();
        return DOSERR_NO_MEMORY;
      }
      mount_links_.push_back(path);
    }
    batch.mounts.push_back({m.letter, path, m.floppy});
    launch.drives += m.letter;
  }
  launch.drives += scratch_letter_;
  const std::optional<std::string> run = engine_run_file(launch);
  if (!run) {
    *why = tail.size() > kMaxEngineTail
               ? "The command tail is " + std::to_string(tail.size()) +
                     " characters long as DOSBox names its paths; DOS holds 126."
               : "DOSBox cannot be handed " + program + " in " + directory + ": a path is too long for DOS.";
    return DOSERR_INVALID_DATA;
  }
  run_file_ = *run;
  batch_ = engine_batch(batch);
  const std::string drive = scratch_ + "/" + kDriveDir + "/";
  if (!write_file(drive + kBatch, batch_) || !write_file(drive + kEngineRunFile, run_file_) ||
      !write_file(drive + kEngineLauncher, bytes_of(kLauncherProgram)) ||
      !write_file(drive + kEngineScreenProgram, bytes_of(kTextScreenProgram))) {
    *why = "Cannot write into " + scratch_;
    return DOSERR_NO_MEMORY;
  }
  return DOSERR_NONE;
}

void EngineRun::build_command(const std::string& binary, const EngineSettings& settings,
                              const std::optional<EnginePlace>& place, std::string* message) {
  argv_ = {binary};
  std::string config_error;
  const std::string config = engine_config_path();
  if (ensure_engine_config(config, &config_error)) {
    argv_.insert(argv_.end(), {"-conf", config});
  } else if (message) {
    *message = config_error;  // the engine's own defaults, then
  }
  env_.clear();
  // Ours after the user's: later settings win.
  const std::string run_config = scratch_ + "/" + kRunConfig;
  if (settings.headless) {
    write_file(run_config, kHeadlessSettings);
    argv_.insert(argv_.end(), {"-conf", run_config});
    env_ = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
  } else if (place) {
    write_file(run_config, window_settings(*place));
    argv_.insert(argv_.end(), {"-conf", run_config});
    // It first appears where it will be, over our picture, never at the
    // screen's corner.
    env_ = {"SDL_VIDEO_WINDOW_POS=" + std::to_string(place->x) + "," + std::to_string(place->y)};
  }
  // The scratch drive after the user's [autoexec], in place of anything it
  // mounted there; a batch that cannot be reached still ends the engine.
  const std::string letter(1, scratch_letter_);
  argv_.insert(argv_.end(), {"-c", "mount -u " + letter + " >NUL", "-c",
                             "mount " + letter + " " + scratch_ + "/" + kDriveDir + " >NUL", "-c",
                             letter + ":", "-c", letter + ":\\" + kBatch, "-c", "exit"});
}

uint16_t EngineRun::prepare(DosKernel& dos, const std::string& program, const std::string& tail,
                            const EngineSettings& settings, const std::optional<EnginePlace>& place,
                            std::string* message) {
  dos_ = &dos;
  std::string why;
  auto fail = [message, &why](uint16_t code) {
    if (message) *message = why;
    return code;
  };
  auto binary = find_engine(settings.binary);
  if (!binary) {
    why = "DOS programs run in DOSBox, and '" + settings.binary +
          "' is not installed here.\nInstall the dosbox package, or name another engine with "
          "--dos-engine.";
    return fail(DOSERR_FILE_NOT_FOUND);
  }
  if (uint16_t error = make_scratch(&why)) return fail(error);

  const std::string left_out = plan_drive_mounts();
  if (!left_out.empty() && message) *message = left_out;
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
                                        : link_file(program, program_dos_name);
  if (cwd.empty() || exe.empty()) {
    why = "No drive letter is free for DOSBox.";
    return fail(DOSERR_NO_MEMORY);
  }
  const std::string args = rewrite_tail(tail, upper_ascii(cwd) != upper_ascii(our_cwd));
  program_name_ = program_dos_name;
  plan_sandbox();
  if (uint16_t error = write_files(cwd, exe, args, &why)) return fail(error);
  build_command(*binary, settings, place, message);
  return DOSERR_NONE;
}

bool EngineRun::start(ChildProcess& engine, ChildProcess::Failure* failure) const {
  ProcessSpec launch;
  launch.program = argv_.front();
  launch.arguments.assign(argv_.begin() + 1, argv_.end());
  launch.environment = program_environment(env_);
  launch.directory = scratch_;
  launch.streams = ProcessSpec::Streams::kLog;
  launch.log = scratch_ + "/" + kLog;
  if (sandbox_) {
    launch.prepare = &MountSandbox::enter_as_prepare;
    launch.prepare_context = sandbox_.get();
  }
  return engine.start(launch, failure);
}

std::optional<EngineLaunchResult> EngineRun::result() const {
  const auto bytes = read_file(scratch_ + "/" + kDriveDir + "/" + kEngineResultFile);
  return bytes ? parse_engine_result(*bytes) : std::nullopt;
}

std::optional<EngineScreen> EngineRun::screen() const {
  const auto bytes = read_file(scratch_ + "/" + kDriveDir + "/" + kEngineScreenFile);
  return bytes ? parse_engine_screen(*bytes) : std::nullopt;
}

std::vector<std::string> EngineRun::settle() {
  std::vector<std::string> notes;
  for (const LinkDirectory& dir : link_dirs_)
    for (std::string& note : settle_links(dir, program_name_)) notes.push_back(std::move(note));
  const std::string drive = scratch_ + "/" + kDriveDir;
  for (const std::string& name : entries_besides(drive, own_drive_files()))
    notes.push_back(program_name_ + " left " + name + " on DOSBox's drive " + scratch_letter_ +
                    ":, which is not one of ours: kept as " + drive + "/" + name + ".");
  return notes;
}

std::string EngineRun::log() const { return read_file(scratch_ + "/" + kLog).value_or(""); }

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

std::string dos_error_text(uint16_t error) {
  switch (error) {
    case DOSERR_FILE_NOT_FOUND: return "file not found";
    case DOSERR_PATH_NOT_FOUND: return "path not found";
    case DOSERR_ACCESS_DENIED: return "access denied";
    case DOSERR_NO_MEMORY: return "not enough memory";
    case DOSERR_INVALID_FORMAT: return "not a program DOS can load";
    default: return "DOS error " + std::to_string(error);
  }
}

}  // namespace

EngineOutcome run_in_engine(DosKernel& dos, const std::string& program, const std::string& tail,
                            const EngineSettings& settings, EngineHost& host) {
  EngineRun run;
  std::string message;
  const uint16_t error = run.prepare(dos, program, tail, settings, host.place(), &message);
  if (!message.empty()) host.say(message);
  if (error) return {error, std::nullopt};
  ChildProcess engine;
  ChildProcess::Failure failure;
  if (!run.start(engine, &failure)) {
    if (failure.stage == ChildProcess::Stage::kPrepare) {
      host.say(sandbox_failure_message(failure.error));
      return {DOSERR_ACCESS_DENIED, std::nullopt};
    }
    host.say("Cannot start " + settings.binary + ": " + std::strerror(failure.error));
    return {start_error(failure), std::nullopt};
  }
  bool in_time = true;
  {
    HandOver hand_over(host, run.program_name(), engine.pid());
    in_time = wait_within_limit(engine, settings, host);
  }
  // What the program wrote reaches the real directories on every way out.
  const std::vector<std::string> notes = run.settle();
  if (!in_time) {
    for (const std::string& note : notes) host.say(note);
    host.overran(settings.time_limit_seconds);
    return {};
  }
  const std::optional<EngineLaunchResult> result = run.result();
  if (result) {
    if (const std::optional<EngineScreen> screen = run.screen()) host.show_screen(*screen);
  }
  for (const std::string& note : notes) host.say(note);
  if (!result) {
    if (engine.status() != 0) {
      // The engine gave up before the program ran (no display, a bad
      // configuration): what it said is the user's only clue.
      std::string log = run.log();
      if (log.size() > 600) log = log.substr(log.size() - 600);
      host.say("DOSBox ended without running the program:\n" + log);
    } else {
      host.say("DOSBox ended before it ran the program: the [autoexec] of " + engine_config_path() +
               " may end it, or put it in secure mode before our drives are mounted.");
    }
    return {};
  }
  using Kind = EngineLaunchResult::Kind;
  switch (result->kind) {
    case Kind::kRan:
      return {DOSERR_NONE, result->word};
    case Kind::kStartFailed:
      host.say("DOSBox could not start " + run.program_name() + ": " + dos_error_text(result->word) + ".");
      return {result->word ? result->word : static_cast<uint16_t>(DOSERR_INVALID_FORMAT), std::nullopt};
    case Kind::kNoDirectory:
      host.say("DOSBox could not enter the working directory: " + dos_error_text(result->word) + ".");
      return {DOSERR_PATH_NOT_FOUND, std::nullopt};
    case Kind::kDriveMissing:
      host.say("DOSBox did not mount drive " + std::string(1, static_cast<char>(result->word)) +
               ": (does the [autoexec] of dosbox.conf put it in secure mode?); the program was not "
               "started.");
      return {DOSERR_INVALID_DRIVE, std::nullopt};
    case Kind::kStarted:
      return {};  // the engine was closed while the program ran
    case Kind::kBadRunFile:
      break;
  }
  host.say("DOSBox's launcher could not read what to run; the program was not started.");
  return {DOSERR_INVALID_DATA, std::nullopt};
}

}  // namespace host
