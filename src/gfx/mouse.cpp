// The mouse: the pointer kept by the shell itself from the driver's motion
// counters, and the shell's own 8 x 12 cursor drawn over a save-under.
//
// Drawing code never paints over the cursor: it hides it (CURSOR_HIDE),
// draws, then takes a fresh save-under (CURSOR_SAVE); a pointer move shows
// the cursor at its new place (CURSOR_DRAW).
#include "gfx/mouse.h"

#include "gfx/video.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/memory.h"

MouseState* mouse = nullptr;
MouseMotion mouse_motion = {0, 0};
TitleArea* title_area = nullptr;

namespace {

enum : int16_t { CURSOR_WIDTH = 8, CURSOR_HEIGHT = 12, START_X = 160, START_Y = 100 };

// The shape read from normal.cur; none (an invisible cursor) without one.
uint8_t* cursor_shape = nullptr;
// The pixels under the cursor and where they belong.
uint8_t save_under[CURSOR_WIDTH * CURSOR_HEIGHT];
int16_t saved_x = START_X;
int16_t saved_y = START_Y;
// The cursor's pixels are on the screen: set by a draw, cleared by a hide
// and by a save (which follows drawing that has covered it).
bool cursor_showing = false;

// normal.cur: 12 rows, bit 7 the leftmost pixel. A missing or short file
// leaves the missing rows clear (invisible), never garbage.
uint8_t* load_cursor_shape() {
  uint8_t* shape = static_cast<uint8_t*>(mem_calloc(CURSOR_HEIGHT));
  if (!shape) return nullptr;
  if (DosFile* file = dos_fopen("normal.cur", "rb")) {
    dos_fread(shape, 1, CURSOR_HEIGHT, file);
    dos_fclose(file);
  }
  return shape;
}

int16_t clamp(int32_t v, uint16_t size) {
  if (v < 0) return 0;
  if (v >= size) return static_cast<int16_t>(size - 1);
  return static_cast<int16_t>(v);
}

}  // namespace

void mouse_reset() {
  cursor_showing = false;
  mouse = nullptr;
  cursor_shape = nullptr;
  title_area = nullptr;
  mouse_motion = {0, 0};
  for (uint8_t& b : save_under) b = 0;
  saved_x = START_X;
  saved_y = START_Y;
}

MouseState* mouse_init() {
  uint16_t buttons = 0;
  if (int33_reset(&buttons) == 0) return mouse = nullptr;
  // Without the title-bar record a mouse drag could not work: no mouse then.
  title_area = static_cast<TitleArea*>(mem_calloc(sizeof(TitleArea)));
  if (!title_area || buttons == 0) return mouse = nullptr;
  MouseState* state = static_cast<MouseState*>(mem_calloc(sizeof(MouseState)));
  if (!state) return mouse = nullptr;
  state->x = START_X;
  state->y = START_Y;
  cursor_shape = load_cursor_shape();
  return mouse = state;
}

const MouseMotion* mouse_poll() {
  if (!mouse) return nullptr;
  int16_t cx = 0, dy_counter = 0;
  int33_motion(&cx, &dy_counter);
  const uint16_t bits = int33_buttons();
  // One mickey is one pixel; the sum is taken wide so a big jump clamps
  // rather than wraps.
  const int16_t x = clamp(int32_t(mouse->x) + cx, screen_width);
  const int16_t y = clamp(int32_t(mouse->y) + dy_counter, screen_height);
  const int16_t dx = static_cast<int16_t>(x - mouse->x);
  const int16_t dy = static_cast<int16_t>(y - mouse->y);
  mouse->x = x;
  mouse->y = y;
  mouse->buttons = static_cast<uint8_t>(bits & (MOUSE_LEFT | MOUSE_RIGHT));
  if (dx == 0 && dy == 0) return nullptr;
  mouse_motion = {dx, dy};
  return &mouse_motion;
}

namespace {

void restore_under() {
  for (int16_t r = CURSOR_HEIGHT - 1; r >= 0; --r)
    for (int16_t c = CURSOR_WIDTH - 1; c >= 0; --c)
      put_pixel(static_cast<uint16_t>(saved_x + c), static_cast<uint16_t>(saved_y + r),
                save_under[r * CURSOR_WIDTH + c]);
}

void save_under_at(int16_t x, int16_t y) {
  for (int16_t r = CURSOR_HEIGHT - 1; r >= 0; --r) {
    for (int16_t c = CURSOR_WIDTH - 1; c >= 0; --c) {
      const uint16_t px = static_cast<uint16_t>(x + c);
      const uint16_t py = static_cast<uint16_t>(y + r);
      // Off-screen cells are never shown (the restore drops them).
      save_under[r * CURSOR_WIDTH + c] =
          px < screen_width && py < screen_height ? get_pixel(px, py) : 0;
    }
  }
}

// Records the pointer's place and draws the cursor there.
void draw_at_pointer() {
  saved_x = mouse->x;
  saved_y = mouse->y;
  cursor_showing = true;
  if (!cursor_shape) return;
  for (int16_t r = 0; r < CURSOR_HEIGHT; ++r)
    for (int16_t c = 0; c < CURSOR_WIDTH; ++c)
      if (cursor_shape[r] & (0x80 >> c))
        put_pixel(static_cast<uint16_t>(mouse->x + c), static_cast<uint16_t>(mouse->y + r), 0);
}

}  // namespace

void cursor_update(uint8_t mode) {
  if (!mouse || mode > CURSOR_HIDE) return;
  if (mode == CURSOR_DRAW || mode == CURSOR_HIDE) restore_under();
  cursor_showing = false;
  if (mode == CURSOR_HIDE) return;
  save_under_at(mouse->x, mouse->y);
  if (mode == CURSOR_SAVE) return;
  draw_at_pointer();
}

CursorCover cursor_cover(int16_t x, int16_t y, int16_t width, int16_t height) {
  if (!mouse) return {false, false};
  const bool overlapped = saved_x < x + width && x < saved_x + CURSOR_WIDTH &&
                          saved_y < y + height && y < saved_y + CURSOR_HEIGHT;
  if (!overlapped) return {false, false};
  const CursorCover cover{true, cursor_showing};
  if (cursor_showing) restore_under();
  cursor_showing = false;
  return cover;
}

void cursor_uncover(CursorCover cover) {
  if (!mouse || !cover.overlapped) return;
  if (!cover.was_showing) {
    // The next draw restores at the recorded place: keep that true.
    save_under_at(saved_x, saved_y);
    return;
  }
  save_under_at(mouse->x, mouse->y);
  draw_at_pointer();
}
