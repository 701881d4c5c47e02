// The SDL2 window: the adapter's picture, the host keyboard, mouse and
// speaker. Host hotkeys (never passed to the shell):
//   Alt+Enter, F11   fullscreen on and off
//   Ctrl+Alt+G       let go of the keyboard (and of a captured mouse), or
//                    take the keyboard again
//   Ctrl+Alt+M       switch between seamless and captured mouse
// While the window has focus it grabs the keyboard, so that Alt+Tab and
// Alt+F4 reach the shell instead of the host's window manager.
//
// Closing the window sends the shell Esc, so that its own "Exit to dos?"
// decides; a second close while that Esc waits, or within a few seconds,
// ends the program.
#include <SDL2/SDL.h>

#include <atomic>
#include <memory>
#include <type_traits>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "host/exec/cp437.h"
#include "host/frontend.h"
#include "host/keyboard.h"
#include "host/machine.h"
#include "host/mouse.h"
#include "host/sdl/sdl_frontend.h"
#include "host/sdl/sdl_geometry.h"
#include "host/sdl/sdl_input_fd.h"
#include "host/sdl/sdl_keymap.h"
#include "host/sdl/sdl_sound_quiet.h"
#include "host/sdl/sdl_wm.h"
#include "host/sdl/x11_embed.h"
#include "host/video/adapter.h"

namespace host {

namespace {

constexpr const char* kTitle = "Orvandel";
constexpr const char* kGrabbedTitle = "Orvandel (Ctrl+Alt+G releases the keyboard)";
constexpr const char* kCapturedTitle = "Orvandel (Ctrl+Alt+G releases keyboard and mouse)";
constexpr auto kSecondCloseWindow = std::chrono::seconds(4);

// The speaker: a square wave at the current tone, generated in SDL's audio
// thread. The device is opened on the first tone and paused while silent.
class SquareWave {
 public:
  ~SquareWave() {
    if (device_) SDL_CloseAudioDevice(device_);
  }

  void set_tone(uint32_t hz) {
    if (hz != 0 && !device_ && !open()) return;
    if (!device_) return;
    hz_.store(hz);
    SDL_PauseAudioDevice(device_, hz == 0 ? 1 : 0);
  }

 private:
  bool open() {
    if (failed_) return false;
    // No sound device is no news for stderr: the speaker is silent then.
    sdl::quiet_sound_libraries();
    if (!(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      failed_ = true;
      return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SquareWave::callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
      failed_ = true;
      return false;
    }
    rate_ = have.freq;
    return true;
  }

  static void callback(void* self, Uint8* stream, int bytes) {
    static_cast<SquareWave*>(self)->fill(reinterpret_cast<int16_t*>(stream), bytes / 2);
  }

  void fill(int16_t* out, int samples) {
    uint32_t hz = hz_.load();
    // Tones above what the sample rate can carry are heard as silence.
    if (hz == 0 || hz * 2 >= static_cast<uint32_t>(rate_)) {
      for (int i = 0; i < samples; ++i) out[i] = 0;
      return;
    }
    double step = static_cast<double>(hz) / rate_;
    for (int i = 0; i < samples; ++i) {
      out[i] = phase_ < 0.5 ? kLevel : -kLevel;
      phase_ += step;
      if (phase_ >= 1.0) phase_ -= 1.0;
    }
  }

  static constexpr int16_t kLevel = 3000;
  SDL_AudioDeviceID device_ = 0;
  bool failed_ = false;
  int rate_ = 44100;
  double phase_ = 0.0;  // audio thread only
  std::atomic<uint32_t> hz_{0};
};

class SdlFrontend final : public Frontend {
 public:
  SdlFrontend(SDL_Window* window, SDL_Renderer* renderer, const Options& options)
      : window_(window), renderer_(renderer), captured_(options.capture_mouse) {
    SDL_StartTextInput();
    // Readable when host input arrives, so a wait can block on it beside a
    // started program's terminal.
    input_fd_ = sdl::input_descriptor(window_);
  }

  ~SdlFrontend() override {
    if (texture_) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  bool pump(Machine& machine) override;
  void present(Adapter& adapter) override;
  // One blocking wait: SDL sleeps in the display connection until an event
  // or the time limit (none for -1).
  void wait(int milliseconds) override { SDL_WaitEventTimeout(nullptr, milliseconds); }
  void tone(uint32_t hz) override { speaker_.set_tone(hz); }
  // F11 and Alt+Enter: fullscreen on or off.
  void toggle_fullscreen();
  bool windowed() const override { return true; }
  int input_fd() const override { return input_fd_; }
  std::optional<GuestPlace> guest_place() override;
  void hand_over(pid_t pid) override;
  void take_back() override;
  int guest_fd() const override { return embed_ ? embed_->fd() : -1; }

 private:
  bool handle(const SDL_Event& event, Machine& machine);
  bool key_down(const SDL_KeyboardEvent& key, Machine& machine);
  bool hotkey(const SDL_KeyboardEvent& key);
  void text_input(const char* text, Machine& machine);
  void mouse_motion(const SDL_MouseMotionEvent& motion, Machine& machine);
  void mouse_button(const SDL_MouseButtonEvent& button, Machine& machine);
  void seamless_to(int window_x, int window_y, Machine& machine);
  void show_host_pointer(int window_x, int window_y, Machine& machine);
  void close_request(Machine& machine);
  void set_keyboard_grab(bool on);
  void set_capture(bool on);
  void update_title();
  sdl::Rect window_picture() const;
  // The connection that puts the DOS engine's window inside ours, made on
  // first use; null when the window is not on X11.
  sdl::X11Embed* embed();
  sdl::Rect embed_picture();

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  std::vector<uint32_t> rgb_;
  uint64_t shown_generation_ = 0;
  bool dirty_ = true;        // the window needs drawing although memory did not change
  int picture_w_ = 640, picture_h_ = 400;  // the adapter's last picture size

  // Fullscreen without a window manager: a borderless window over the
  // whole display, and where the window was before.
  bool covering_ = false;
  SDL_Rect windowed_{0, 0, 0, 0};

  bool focused_ = false;
  bool handed_over_ = false;  // another program's window has the keyboard
  std::unique_ptr<sdl::X11Embed> embed_;
  bool embed_tried_ = false;
  int input_fd_ = -1;         // the X connection, when there is one
  bool keyboard_grab_wanted_ = true;  // Ctrl+Alt+G lets go
  bool captured_;
  bool cursor_shown_ = true;
  double pending_dx_ = 0, pending_dy_ = 0;  // captured motion below one mickey
  // The host pointer in window coordinates, once it has been over the
  // window: a new picture size maps it again, so that the shell's pointer
  // stays under it after a mode change.
  bool pointer_known_ = false;
  int pointer_x_ = 0, pointer_y_ = 0;
  uint8_t text_scan_ = 0;  // scan code of the key whose text is due

  bool close_requested_ = false;
  std::chrono::steady_clock::time_point close_time_{};
  uint64_t close_keys_read_ = 0;

  SquareWave speaker_;
};

sdl::Rect SdlFrontend::window_picture() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return sdl::picture_rect(w, h);
}

void SdlFrontend::update_title() {
  const char* title = kTitle;
  if (focused_ && captured_) title = kCapturedTitle;
  else if (focused_ && keyboard_grab_wanted_) title = kGrabbedTitle;
  SDL_SetWindowTitle(window_, title);
}

void SdlFrontend::toggle_fullscreen() {
  dirty_ = true;
  if (covering_) {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    covering_ = false;
    return;
  }
  if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) {
    SDL_SetWindowFullscreen(window_, 0);
    return;
  }
  if (sdl::window_manager_present(window_)) {
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  // Nobody would carry out a fullscreen request: the window covers the
  // display itself, so SDL's size and the window's stay the same.
  SDL_Rect display{0, 0, 0, 0};
  int index = SDL_GetWindowDisplayIndex(window_);
  if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &display) != 0) return;
  SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
  SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
  SDL_SetWindowBordered(window_, SDL_FALSE);
  SDL_SetWindowPosition(window_, display.x, display.y);
  SDL_SetWindowSize(window_, display.w, display.h);
  covering_ = true;
}

void SdlFrontend::set_keyboard_grab(bool on) {
  SDL_SetWindowKeyboardGrab(window_, on ? SDL_TRUE : SDL_FALSE);
}

void SdlFrontend::set_capture(bool on) {
  captured_ = on;
  pending_dx_ = pending_dy_ = 0;
  SDL_SetRelativeMouseMode(on && focused_ ? SDL_TRUE : SDL_FALSE);
  update_title();
}

sdl::X11Embed* SdlFrontend::embed() {
  if (!embed_tried_) {
    embed_tried_ = true;
    if (auto window = sdl::x11_window(window_)) embed_ = sdl::X11Embed::connect(nullptr, *window);
  }
  return embed_.get();
}

// The picture area as the X server has our window now: a resize or
// fullscreen the window manager has just made may not have reached SDL.
sdl::Rect SdlFrontend::embed_picture() {
  int w = 0, h = 0;
  if (embed_ && embed_->window_size(&w, &h)) return sdl::picture_rect(w, h);
  return window_picture();
}

std::optional<Frontend::GuestPlace> SdlFrontend::guest_place() {
  sdl::X11Embed* embedding = embed();
  if (!embedding) return std::nullopt;
  const sdl::Rect picture = embed_picture();
  int x = 0, y = 0;
  if (picture.w <= 0 || picture.h <= 0 ||
      !embedding->screen_position({picture.x, picture.y, picture.w, picture.h}, &x, &y))
    return std::nullopt;
  return GuestPlace{x, y, picture.w, picture.h};
}

void SdlFrontend::hand_over(pid_t pid) {
  handed_over_ = true;
  set_keyboard_grab(false);
  SDL_SetRelativeMouseMode(SDL_FALSE);
  // The program draws its own pointer, or wants the host's.
  SDL_ShowCursor(SDL_ENABLE);
  cursor_shown_ = true;
  if (sdl::X11Embed* embedding = embed()) {
    const sdl::Rect picture = embed_picture();
    embedding->begin(pid, {picture.x, picture.y, picture.w, picture.h});
  }
}

void SdlFrontend::take_back() {
  if (embed_) embed_->end();
  handed_over_ = false;
  // Back from the program's window: ours takes the focus and the keyboard.
  SDL_RaiseWindow(window_);
  if (focused_) {
    set_keyboard_grab(keyboard_grab_wanted_);
    set_capture(captured_);
  }
  dirty_ = true;
}

bool SdlFrontend::pump(Machine& machine) {
  const int w = machine.adapter().width(), h = machine.adapter().height();
  bool activity = false;
  if (w != picture_w_ || h != picture_h_) {
    picture_w_ = w;
    picture_h_ = h;
    if (pointer_known_ && !captured_) {
      // Not a motion of the person's (a screensaver must not end on it).
      auto [x, y] = sdl::window_to_picture(pointer_x_, pointer_y_, window_picture(), w, h);
      machine.mouse().place(x, y);
      show_host_pointer(pointer_x_, pointer_y_, machine);
    }
  }
  SDL_Event event;
  while (SDL_PollEvent(&event)) activity |= handle(event, machine);
  if (handed_over_ && embed_) embed_->pump();
  return activity;
}

bool SdlFrontend::handle(const SDL_Event& event, Machine& machine) {
  switch (event.type) {
    case SDL_QUIT:
      close_request(machine);
      return true;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focused_ = true;
          set_keyboard_grab(keyboard_grab_wanted_ && !handed_over_);
          set_capture(captured_);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focused_ = false;
          set_keyboard_grab(false);
          SDL_SetRelativeMouseMode(SDL_FALSE);
          update_title();
          break;
        case SDL_WINDOWEVENT_LEAVE:
          if (!cursor_shown_) SDL_ShowCursor(SDL_ENABLE);
          cursor_shown_ = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          dirty_ = true;
          // A program's window inside ours stays centred in the picture.
          if (handed_over_ && embed_) {
            const sdl::Rect picture = embed_picture();
            embed_->set_area({picture.x, picture.y, picture.w, picture.h});
          }
          break;
        default:
          dirty_ = true;  // resized, exposed, shown, restored
          break;
      }
      return false;
    case SDL_KEYDOWN:
      return key_down(event.key, machine);
    case SDL_TEXTINPUT:
      text_input(event.text.text, machine);
      return true;
    case SDL_MOUSEMOTION:
      mouse_motion(event.motion, machine);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      mouse_button(event.button, machine);
      return true;
    case SDL_MOUSEWHEEL: {
      // Positive is towards the user, as the driver counts it.
      int steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? event.wheel.y : -event.wheel.y;
      machine.mouse().wheel(steps);
      return steps != 0;
    }
    default:
      return false;
  }
}

bool SdlFrontend::hotkey(const SDL_KeyboardEvent& key) {
  uint16_t mods = key.keysym.mod;
  SDL_Scancode sc = key.keysym.scancode;
  bool alt = mods & KMOD_ALT, ctrl = mods & KMOD_CTRL;
  if (sc == SDL_SCANCODE_F11 || (alt && !ctrl && sc == SDL_SCANCODE_RETURN)) {
    if (key.repeat) return true;
    toggle_fullscreen();
    return true;
  }
  if (ctrl && alt && sc == SDL_SCANCODE_G) {
    if (key.repeat) return true;
    if (keyboard_grab_wanted_ || captured_) {
      keyboard_grab_wanted_ = false;
      set_keyboard_grab(false);
      set_capture(false);
    } else {
      keyboard_grab_wanted_ = true;
      set_keyboard_grab(focused_);
      update_title();
    }
    return true;
  }
  if (ctrl && alt && sc == SDL_SCANCODE_M) {
    if (!key.repeat) set_capture(!captured_);
    return true;
  }
  return false;
}

bool SdlFrontend::key_down(const SDL_KeyboardEvent& key, Machine& machine) {
  if (hotkey(key)) return true;
  sdl::KeyPress press = sdl::key_press(key.keysym.scancode, key.keysym.sym, key.keysym.mod);
  switch (press.kind) {
    case sdl::KeyPress::Kind::kKey:
      machine.keyboard().push(press.key.ch, press.key.scan);
      return true;
    case sdl::KeyPress::Kind::kText:
      text_scan_ = press.scan;  // the text event's push counts the press
      return false;
    case sdl::KeyPress::Kind::kBreak:
      machine.keyboard().press_break();
      return true;
    case sdl::KeyPress::Kind::kNone:
      // A modifier alone: no PC key, but a press all the same.
      if (!key.repeat) machine.keyboard().note_press();
      return false;
  }
  return false;
}

void SdlFrontend::text_input(const char* text, Machine& machine) {
  // X11 also reports text for Alt+letter; the key press has already given
  // the PC its Alt code, so that text is not typed a second time.
  if (SDL_GetModState() & (KMOD_CTRL | KMOD_LALT)) {
    text_scan_ = 0;
    return;
  }
  const char* end = text + SDL_strlen(text);
  // The key's scan code belongs to the first character it typed; a dead key
  // followed by a letter gives two characters from one press.
  uint8_t scan = text_scan_;
  text_scan_ = 0;
  for (const char* p = text; p < end;) {
    uint32_t cp = next_utf8(&p, end);
    if (auto key = sdl::text_key(cp, scan)) machine.keyboard().push(key->ch, key->scan);
    scan = 0;
  }
}

void SdlFrontend::mouse_motion(const SDL_MouseMotionEvent& motion, Machine& machine) {
  sdl::Rect dest = window_picture();
  if (captured_ && SDL_GetRelativeMouseMode()) {
    // One mickey per emulated pixel: host motion is scaled down to the
    // picture, keeping the fractions for the next report.
    if (dest.w <= 0 || dest.h <= 0) return;
    pending_dx_ += static_cast<double>(motion.xrel) * picture_w_ / dest.w;
    pending_dy_ += static_cast<double>(motion.yrel) * picture_h_ / dest.h;
    int dx = static_cast<int>(std::trunc(pending_dx_));
    int dy = static_cast<int>(std::trunc(pending_dy_));
    pending_dx_ -= dx;
    pending_dy_ -= dy;
    if (dx || dy) machine.mouse().move_relative(dx, dy);
    return;
  }
  seamless_to(motion.x, motion.y, machine);
  show_host_pointer(motion.x, motion.y, machine);
}

// The shell draws its own pointer over the picture; the host's shows only
// over the bars around it, always when there is no mouse driver, and over
// the text screen, which has no pointer of its own (a program there gets
// the mouse through its terminal).
void SdlFrontend::show_host_pointer(int window_x, int window_y, Machine& machine) {
  sdl::Rect dest = window_picture();
  bool inside = window_x >= dest.x && window_x < dest.x + dest.w && window_y >= dest.y &&
                window_y < dest.y + dest.h;
  bool show = !inside || !machine.mouse().installed() || machine.adapter().mode() == 3;
  if (show != cursor_shown_) {
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    cursor_shown_ = show;
  }
}

void SdlFrontend::seamless_to(int window_x, int window_y, Machine& machine) {
  pointer_known_ = true;
  pointer_x_ = window_x;
  pointer_y_ = window_y;
  auto [x, y] =
      sdl::window_to_picture(window_x, window_y, window_picture(), picture_w_, picture_h_);
  machine.mouse().move_to(x, y);
}

// Each press and release is its own event for the driver, so a click whose
// press and release arrive in one pump is still seen.
void SdlFrontend::mouse_button(const SDL_MouseButtonEvent& button, Machine& machine) {
  uint16_t bit = button.button == SDL_BUTTON_LEFT ? 1 : button.button == SDL_BUTTON_RIGHT ? 2 : 0;
  if (!bit) return;
  if (!captured_) seamless_to(button.x, button.y, machine);
  MouseDriver& mouse = machine.mouse();
  uint16_t bits = mouse.button_bits();
  mouse.set_buttons(button.state == SDL_PRESSED ? bits | bit : bits & ~bit);
}

void SdlFrontend::close_request(Machine& machine) {
  auto now = std::chrono::steady_clock::now();
  Keyboard& keyboard = machine.keyboard();
  bool esc_waiting = close_requested_ && keyboard.keys_read() == close_keys_read_ &&
                     keyboard.has_key();
  if (close_requested_ && (esc_waiting || now - close_time_ < kSecondCloseWindow))
    throw ProgramExit{0};
  close_requested_ = true;
  close_time_ = now;
  close_keys_read_ = keyboard.keys_read();
  keyboard.push(0x1B, 0x01);
}

void SdlFrontend::present(Adapter& adapter) {
  if (adapter.generation() == shown_generation_ && !dirty_) return;
  shown_generation_ = adapter.generation();
  dirty_ = false;
  const int w = adapter.width(), h = adapter.height();
  if (w <= 0 || h <= 0) return;
  adapter.render(rgb_);

  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  sdl::Rect dest = sdl::picture_rect(out_w, out_h);
  sdl::Prescale k = sdl::prescale_factors(w, h, dest.w, dest.h);
  int tw = w * k.x, th = h * k.y;
  if (!texture_ || tw != texture_w_ || th != texture_h_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 tw, th);
    if (!texture_) return;
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
    texture_w_ = tw;
    texture_h_ = th;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
  // Nearest-neighbour prescale: each source row widened once, then copied
  // into the k.y texture rows it covers.
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * k.y * pitch);
    const uint32_t* src = rgb_.data() + static_cast<size_t>(y) * w;
    for (int x = 0, o = 0; x < w; ++x)
      for (int i = 0; i < k.x; ++i) row[o++] = 0xFF000000u | src[x];
    for (int r = 1; r < k.y; ++r)
      SDL_memcpy(static_cast<uint8_t*>(pixels) + (y * k.y + r) * pitch, row,
                 static_cast<size_t>(tw) * 4);
  }
  SDL_UnlockTexture(texture_);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_Rect d{dest.x, dest.y, dest.w, dest.h};
  SDL_RenderCopy(renderer_, texture_, nullptr, &d);
  SDL_RenderPresent(renderer_);
}

}  // namespace

std::unique_ptr<Frontend> make_sdl_frontend(const Options& options) {
  SDL_SetHint(SDL_HINT_ALLOW_ALT_TAB_WHILE_GRABBED, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Unless --opengl asks for it, nothing here touches OpenGL: SDL's software
  // renderer draws on our thread into the window's own surface (X11 shared
  // memory), without a GL driver, its threads and its memory in the process.
  // Probing for a GL renderer would load all of that to find out. (With
  // --opengl, SDL's defaults again.)
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, options.opengl ? nullptr : "0");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, options.opengl ? nullptr : "software");
  // X11 wherever an X display is (XWayland included): the DOS engine's
  // window can be put inside ours only there. SDL_VIDEODRIVER still wins.
  if (const char* display = SDL_getenv("DISPLAY"); display && *display)
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return nullptr;

  SDL_Rect usable{0, 0, 1024, 768};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  // Leave room for the window's decorations.
  auto [w, h] = sdl::default_window_size(options.scale, usable.w - 16, usable.h - 48);
  // Fullscreen is entered once the window exists, the same way as F11
  // enters it, so that leaving it works with or without a window manager.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  SDL_Window* window =
      SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window) {
    SDL_Quit();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window, 320, 240);
  SDL_Renderer* renderer = nullptr;
  if (options.opengl) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer)
      std::fprintf(stderr, "orvandel: no OpenGL renderer (%s); drawing in software\n", SDL_GetError());
  }
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    SDL_DestroyWindow(window);
    SDL_Quit();
    return nullptr;
  }
  auto frontend = std::make_unique<SdlFrontend>(window, renderer, options);
  if (options.fullscreen) frontend->toggle_fullscreen();
  return frontend;
}

}  // namespace host

// What the program looks up once it has loaded this module.
extern "C" __attribute__((visibility("default"))) host::Frontend* orvandel_window_frontend(
    const host::Options& options) {
  static_assert(std::is_same_v<decltype(&orvandel_window_frontend), host::WindowFrontendEntry>);
  return host::make_sdl_frontend(options).release();
}
