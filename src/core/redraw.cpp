// Painting a window and repainting the screen from the back to the front.
#include "core/redraw.h"

#include "core/settings.h"
#include "core/window.h"
#include "desktop/desktop.h"
#include "gfx/draw.h"
#include "gfx/mouse.h"
#include "gfx/text.h"
#include "ui/widget.h"

namespace {

// One title-bar box, (char_height - 2) square with its top at y + 2: a raised
// frame, filled with the window colour; the caller adds the glyph.
void draw_box(int16_t bx, int16_t y) {
  const int16_t side = static_cast<int16_t>(char_height - 2);
  draw_frame(bx, static_cast<int16_t>(y + 2), side, side, FRAME_RAISED);
  fill_rect(bx, static_cast<int16_t>(y + 2), static_cast<uint16_t>(side),
            static_cast<uint16_t>(side), settings.window_colour);
}

void hline(int x0, int x1, int y) {
  draw_line(static_cast<int16_t>(x0), static_cast<int16_t>(y), static_cast<int16_t>(x1),
            static_cast<int16_t>(y), 0);
}

void draw_title_bar(Window* w, uint8_t active) {
  const int ch = char_height;
  const int x = w->x, y = w->y, width = w->width;
  fill_rect(w->x, w->y, static_cast<uint16_t>(width), static_cast<uint16_t>(ch + 2),
            active ? settings.title_active_colour : settings.title_inactive_colour);
  if (w->flags & WF_MAXIMIZABLE) {
    draw_box(static_cast<int16_t>(x + width - ch), w->y);
    hline(x + width - ch + 1, x + width - 4, y + 3);
  }
  if (w->flags & WF_MINIMIZABLE) {
    draw_box(static_cast<int16_t>(x + width - 2 * ch - 1), w->y);
    hline(x + width - 2 * ch, x + width - ch - 5, y + ch - 2);
  }
  draw_box(static_cast<int16_t>(x + 2), w->y);
  hline(x + 3, x + ch - 2, y + ch / 2);
  hline(x + 3, x + ch - 2, y + ch / 2 + 1);
  // Last, so a long title covers the boxes up to its right limit.
  draw_text(static_cast<int16_t>(x + ch + 4), static_cast<int16_t>(y + 1), w->title,
            settings.title_text_colour, char_height, static_cast<uint16_t>(x + width - 24),
            false);
}

}  // namespace

void draw_window(Window* w, uint8_t active, uint8_t part) {
  const int16_t bar = static_cast<int16_t>(char_height + 2);
  if (part == DRAW_WHOLE || part == DRAW_TITLE) {
    if (part == DRAW_WHOLE && !(w->flags & WF_MAXIMIZED))
      draw_frame(w->x, w->y, w->width, static_cast<int16_t>(bar + w->height), FRAME_RAISED);
    draw_title_bar(w, active);
    if (part == DRAW_TITLE) return;
  }
  fill_rect(w->x, static_cast<int16_t>(w->y + bar), static_cast<uint16_t>(w->width),
            static_cast<uint16_t>(w->height), settings.window_colour);
  // The first-created widget ends up on top where widgets overlap.
  for (uint16_t i = w->widget_count; i-- > 0;) draw_widget(w, i);
  if (part != DRAW_CLIENT_KEEP_CURSOR) cursor_update(CURSOR_SAVE);
}

void redraw_desktop() {
  fill_screen(settings.desktop_colour);
  draw_builtin_items();
  draw_shortcuts();
}

void redraw_windows() {
  draw_minimised_row();
  for (uint16_t i = 0; i < window_count; ++i) {
    const uint16_t index = z_order[i];
    Window* w = window_list[index];
    if (w->flags & WF_MINIMIZED) continue;
    if (index == static_cast<uint16_t>(active_window)) {
      // The active window being moved as an outline is not drawn.
      if (w->flags & WF_OUTLINED) continue;
      draw_window(w, ACTIVE, DRAW_WHOLE);
    } else {
      draw_window(w, INACTIVE, DRAW_WHOLE);
    }
  }
}

void redraw_all() {
  redraw_desktop();
  redraw_windows();
}
