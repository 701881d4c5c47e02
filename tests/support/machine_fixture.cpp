/*
 * Gives each test its own virtual PC whose C: drive is a fresh host directory. SetUp fills in the
 * options, lets configure change them, then builds and attaches the machine and resets the shell;
 * TearDown detaches and destroys it. The file helpers work directly on the host directory, while
 * the key and mouse helpers feed the machine's devices.
 */
#include "support/machine_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/reset.h"
#include "host/keymap.h"

#include "host/video/adapter.h"

namespace fs = std::filesystem;

namespace testing_support {

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "orvandel-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "cannot make a temporary directory";
    return;
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The path is empty when the directory could not be made, and then there is nothing to remove.
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

}  // namespace testing_support

void MachineTest::SetUp() {
  host::Options options;
  options.headless = true;
  options.clock = testing_support::kFixtureClock;
  options.drives.push_back({'C', dir_.path().string()});
  options.host_cwd = dir_.path().string();
  // A DOS program started in a test writes its engine settings here, not
  // into the user's own configuration.
  ::setenv("XDG_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
  // Runs after the defaults are set, so an override can change them, and before the machine is
  // built from them.
  configure(options);
  // The failure counter is static and outlives a machine, so it is disarmed before the new one
  // allocates.
  host::Memory::fail_after(0);
  machine_ = std::make_unique<host::Machine>(options);
  host::attach(machine_.get());
  shell_reset();  // the previous test's machine held what the shell pointed to
}

void MachineTest::TearDown() {
  host::Memory::fail_after(0);
  // Detached first, so that the attached pointer never refers to a destroyed machine.
  host::attach(nullptr);
  machine_.reset();
}

fs::path MachineTest::host_path(std::string_view name) const { return dir_.path() / fs::path(name); }

void MachineTest::write_file(std::string_view name, std::string_view content) {
  fs::path path = host_path(name);
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string MachineTest::read_file(std::string_view name) const {
  std::ifstream in(host_path(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool MachineTest::file_exists(std::string_view name) const { return fs::exists(host_path(name)); }

void MachineTest::make_dir(std::string_view name) { fs::create_directories(host_path(name)); }

void MachineTest::remove_file(std::string_view name) {
  std::error_code ignored;
  fs::remove_all(host_path(name), ignored);
}

void MachineTest::press(std::string_view key_name) {
  auto key = host::pc_key_from_name(key_name);
  // Stops here on an unknown name, before the empty optional is read.
  ASSERT_TRUE(key.has_value()) << "unknown key name " << key_name;
  machine_->keyboard().feed(key->ch, key->scan);
}

void MachineTest::type(std::string_view text) {
  for (unsigned char c : text) {
    host::PcKey key = host::pc_key_for_char(c);
    machine_->keyboard().feed(key.ch, key.scan);
  }
}

void MachineTest::mouse_down(bool right) {
  auto& m = machine_->mouse();
  // Bit 0 is the left button and bit 1 the right; the other button keeps its state, so both can be
  // held.
  m.set_buttons(m.button_bits() | (right ? 2 : 1));
}

void MachineTest::mouse_up(bool right) {
  auto& m = machine_->mouse();
  m.set_buttons(m.button_bits() & ~(right ? 2 : 1));
}

void MachineTest::run_polls(int n) {
  for (int i = 0; i < n; ++i) machine_->poll();
}

size_t MachineTest::live_blocks() const {
  return machine_->memory().live_blocks(host::Heap::Near) + machine_->memory().live_blocks(host::Heap::Far);
}

uint8_t MachineTest::pixel(int x, int y) { return machine_->adapter().pixel_index(x, y); }

std::string MachineTest::text_screen() {
  std::string out;
  for (int row = 0; row < host::Adapter::kTextRows; ++row)
    out += machine_->adapter().text_line(row) + "\n";
  return out;
}
