// Widgets: creating the six kinds, appending them and their hit zones to a
// window, and painting one widget from its record.
//
// A window's controls are numbered by their zones: labels take none, so a
// click in zone k is the k-th non-label widget in creation order. Every
// constructor either completes or leaves the window exactly as it found it.
#include "ui/widget.h"

#include <cstring>

#include "core/settings.h"
#include "core/window.h"
#include "gfx/draw.h"
#include "gfx/icon.h"
#include "gfx/text.h"
#include "platform/memory.h"
#include "ui/interact.h"

namespace {

// The client area starts under the title bar.
int16_t title_bar_height() { return static_cast<int16_t>(char_height + 2); }

// `block` grown (or first allocated) to `bytes`; null when memory is short.
void* grow(void* block, size_t bytes) {
  // Both callers keep the result in a local and store it in the window only after the null test,
  // so a failed request does not overwrite the pointer to the old array.
  return block ? mem_realloc(block, bytes) : mem_alloc(bytes);
}

// The record starts zeroed, so whatever a constructor leaves unset is 0 or null: a list begins at
// row 0 with no sideways shift, and the drawing code can test text, icon and items for null.
Widget* new_widget(uint16_t kind, int16_t x, int16_t y, uint16_t width, uint16_t height) {
  Widget* widget = static_cast<Widget*>(mem_calloc(sizeof(Widget)));
  if (!widget) return nullptr;
  widget->kind = kind;
  widget->x = x;
  widget->y = y;
  widget->width = width;
  widget->height = height;
  return widget;
}

// The zone rectangle of a widget, in client coordinates before the title
// bar is added: x, y, width, height.
struct ZoneBox {
  // The callers, add_zone and relayout_zones, add the title bar height to y themselves. Adding it
  // here as well would shift each zone twice.
  int16_t x, y;
  uint16_t width, height;
};

// Only the low five bits of `kind` choose the case; attach, relayout_zones and draw_widget use the
// same mask and must keep agreeing with it. `relayout` matters for horizontal scroll bars alone:
// their zone is 14 high at creation and 12 after a relayout.
ZoneBox zone_box(const Widget& widget, bool relayout) {
  switch (widget.kind & 0x1F) {
    case WK_ICON_BUTTON:
      return {widget.x, widget.y, 68, 39};
    case WK_SCROLL_BAR: {
      // A scroll bar's `width` is its track length whichever way it runs. The 26 extra pixels are
      // the two 12-pixel end boxes and a one-pixel gap beside each: a track of 100 gives boxes at
      // 0 and 114, the track at 13, and 126 in all, as draw_scroll_bar paints it.
      const uint16_t length = static_cast<uint16_t>(widget.width + 26);
      if (widget.flags & WG_HORIZONTAL)
        return {widget.x, widget.y, length, static_cast<uint16_t>(relayout ? 12 : 14)};
      return {widget.x, widget.y, 12, length};
    }
    // Labels never arrive here, since both attach and relayout_zones pass them over first.
    default:
      return {widget.x, widget.y, widget.width, widget.height};
  }
}

// Appends the widget and its zone (unless it is a label); on failure the
// window is put back and the caller frees the widget.
bool attach(Window* window, Widget* widget) {
  // The count is taken before the append so that a failed zone can be undone. The append must come
  // first, because add_zone records the last widget's index as the zone's owner.
  const uint16_t count = window->widget_count;
  if (!append_widget(window, widget)) return false;
  if ((widget->kind & 0x1F) == WK_LABEL) return true;
  const ZoneBox box = zone_box(*widget, false);
  if (add_zone(window, box.x, box.y, box.width, box.height)) return true;
  // Lowering the count is enough to remove the widget. The array keeps its extra slot, but the
  // loops stop at the count and the next append_widget sizes the block from it and overwrites the
  // slot.
  window->widget_count = count;
  return false;
}

// Frees a widget that never reached a window. List rows are not freed: on
// failure they stay the caller's.
void discard(Widget* widget) {
  // This frees the array of row pointers, not the strings it points to. `value_out` belongs to the
  // caller and is left alone, and no constructor here sets `far_items`.
  mem_free(widget->items);
  mem_free(widget->text);
  mem_free(widget->icon);
  mem_free(widget);
}

// The last step of each constructor. After a failure the widget is gone, so the constructors
// return this result directly and do not touch the widget again. Its fields must be complete
// before the call, because attach reads the kind, flags and size to make the zone.
Widget* finish(Window* window, Widget* widget) {
  if (attach(window, widget)) return widget;
  discard(widget);
  return nullptr;
}

// Copies `text` into the widget's own string; true when there was nothing
// to copy or the copy succeeded.
bool copy_text(Widget* widget, const char* text) {
  // A null text leaves `widget->text` null, which the drawing functions accept. An empty string is
  // still copied, so null after the copy means a failed allocation.
  if (!text) return true;
  widget->text = mem_strdup(text);
  return widget->text != nullptr;
}

void draw_label(const Window& window, const Widget& widget, int16_t X, int16_t Y) {
  // Labels are created with width 0, so the limit passed to draw_text is the window's right edge
  // and not one worked out from the widget.
  if (!widget.text) return;
  draw_text(X, Y, widget.text, widget.colour, char_height,
            static_cast<uint16_t>(window.x + window.width), widget.flags & WG_MONOSPACE);
}

void draw_button(const Widget& widget, int16_t X, int16_t Y) {
  draw_frame(X, Y, static_cast<int16_t>(widget.width), static_cast<int16_t>(widget.height),
             FRAME_RAISED);
  if (widget.text)
    draw_text(static_cast<int16_t>(X + 10), static_cast<int16_t>(Y + 1), widget.text,
              widget.colour, char_height, static_cast<uint16_t>(X + 10 + widget.width),
              widget.flags & WG_MONOSPACE);
}

void draw_text_field(const Window& window, uint16_t index, const Widget& widget, int16_t X,
                     int16_t Y) {
  draw_frame(X, Y, static_cast<int16_t>(widget.width), static_cast<int16_t>(widget.height),
             FRAME_SUNKEN);
  // `focus_index` is compared with the widget index, not the zone number. The two differ as soon
  // as a label was created before the field.
  const bool focused = window.focus_index == static_cast<int16_t>(index);
  // The fill covers the field's whole rectangle, so the text has to be drawn after it.
  fill_rect(X, Y, widget.width, widget.height,
            focused ? settings.field_focus_colour : settings.field_colour);
  if (widget.text)
    draw_text(static_cast<int16_t>(X + 2), static_cast<int16_t>(Y + 2), widget.text,
              settings.field_text_colour, char_height, static_cast<uint16_t>(X + widget.width),
              widget.flags & WG_MONOSPACE);
}

// `row(i)` is the text of row i (none: nothing drawn).
template <typename Row>
void draw_rows(const Widget& widget, Row row_of, int16_t X, int16_t Y) {
  // Each row takes two pixels more than the character height, and a partly fitting last row is
  // left out. With 8-pixel characters and a list 64 high, 64 / 10 gives 6 rows.
  const uint16_t row_height = static_cast<uint16_t>(char_height + 2);
  const uint16_t visible = static_cast<uint16_t>(widget.height / row_height);
  // `i` starts at `top`, so the unsigned difference cannot wrap. A `top` at or past `count` draws
  // nothing.
  for (uint32_t i = widget.top; i < widget.count && i - widget.top < visible; ++i) {
    const char* row = row_of(i);
    // A missing row leaves a blank line; the rows after it keep their places because each position
    // comes from the index.
    if (!row) continue;
    const int16_t row_y = static_cast<int16_t>(Y + (i - widget.top) * row_height);
    uint8_t colour = settings.field_text_colour;
    // With `selected` at -1, as add_list sets it, no row matches, since `i` is never negative.
    if (static_cast<int32_t>(i) == widget.selected) {
      fill_rect(X, row_y, widget.width, row_height, settings.list_selected_colour);
      colour = settings.list_selected_text_colour;
    }
    // `value` is the sideways shift in characters. At 3, "ABCDE" shows "DE", while "ABC" shows
    // nothing. The length test keeps the pointer from passing the terminator; a selected row still
    // gets its bar.
    if (std::strlen(row) > widget.value)
      draw_text(static_cast<int16_t>(X + 2), static_cast<int16_t>(row_y + 2), row + widget.value,
                colour, char_height, static_cast<uint16_t>(X + widget.width),
                widget.flags & WG_MONOSPACE);
  }
}

void draw_list(const Widget& widget, int16_t X, int16_t Y) {
  draw_frame(X, Y, static_cast<int16_t>(widget.width), static_cast<int16_t>(widget.height),
             FRAME_SUNKEN);
  // The background is cleared first because draw_rows fills only the selected row, so text from an
  // earlier scroll position would otherwise remain between the new rows.
  fill_rect(X, Y, widget.width, widget.height, settings.field_colour);
  // The two row tables share draw_rows and differ only in how a row's pointer is fetched.
  if (widget.items) draw_rows(widget, [&](uint32_t i) { return widget.items[i]; }, X, Y);
  if (widget.far_items) draw_rows(widget, [&](uint32_t i) { return far_row(widget, i); }, X, Y);
}

void draw_scroll_bar(const Widget& bar, int16_t X, int16_t Y) {
  const uint16_t L = bar.width;
  if (bar.flags & WG_HORIZONTAL) {
    // The track is 14 thick and starts one pixel outside the 12-pixel thumb, so a line of track
    // colour shows along both sides of the thumb.
    fill_rect(static_cast<int16_t>(X + 13), static_cast<int16_t>(Y - 1), L, 14,
              settings.scroll_track_colour);
    // `count` holds the bar's maximum. At 0 there is nothing to scroll, so no thumb is drawn and
    // no offset is asked for.
    if (bar.count != 0)
      fill_rect(static_cast<int16_t>(X + 13 + scroll_thumb_offset(bar)), Y, 12, 12,
                settings.window_colour);
    draw_frame(X, Y, 12, 12, FRAME_RAISED);
    draw_frame(static_cast<int16_t>(X + 14 + L), Y, 12, 12, FRAME_RAISED);
    return;
  }
  draw_frame(X, Y, 12, 12, FRAME_RAISED);
  fill_rect(static_cast<int16_t>(X - 1), static_cast<int16_t>(Y + 13), 14, L,
            settings.scroll_track_colour);
  draw_frame(X, static_cast<int16_t>(Y + 14 + L), 12, 12, FRAME_RAISED);
  if (bar.count != 0)
    fill_rect(X, static_cast<int16_t>(Y + 13 + scroll_thumb_offset(bar)), 12, 12,
              settings.window_colour);
}

void draw_icon_button(const Widget& widget, int16_t X, int16_t Y) {
  // The size is fixed and must match the 68 x 39 in zone_box, or clicks and picture would
  // disagree.
  draw_frame(X, Y, 68, 39, FRAME_RAISED);
  const uint8_t* icon = widget.icon ? widget.icon : default_icon;
  // The label is drawn by draw_icon, so with neither an own nor a default icon the frame stays
  // empty.
  if (icon) draw_icon(X, Y, icon, widget.text ? widget.text : "", settings.text_colour);
}

}  // namespace

bool append_widget(Window* window, Widget* widget) {
  // The array grows by one slot per call and may move, so a pointer into `window->widgets` is
  // stale afterwards. The Widget records are separate blocks and stay where they are.
  const size_t bytes = (static_cast<size_t>(window->widget_count) + 1) * sizeof(Widget*);
  Widget** widgets = static_cast<Widget**>(grow(window->widgets, bytes));
  if (!widgets) return false;
  window->widgets = widgets;
  widgets[window->widget_count] = widget;
  ++window->widget_count;
  return true;
}

bool add_zone(Window* window, int16_t x, int16_t y, uint16_t width, uint16_t height) {
  const size_t bytes = (static_cast<size_t>(window->zone_count) + 1) * sizeof(HitZone);
  HitZone* zones = static_cast<HitZone*>(grow(window->zones, bytes));
  if (!zones) return false;
  window->zones = zones;
  // Zones are relative to the window's corner, title bar included, so moving the window leaves
  // them valid. With 8-pixel characters the bar is 10 high: y 5 and height 10 give y1 15 and y2
  // 25.
  const uint16_t top = static_cast<uint16_t>(y + title_bar_height());
  // The owner is the last widget in the array, so append_widget must have succeeded just before;
  // on a window without widgets the index would wrap to 65535.
  zones[window->zone_count] = {static_cast<uint16_t>(x), top,
                               static_cast<uint16_t>(x + width),
                               static_cast<uint16_t>(top + height),
                               static_cast<uint16_t>(window->widget_count - 1)};
  ++window->zone_count;
  return true;
}

void relayout_zones(Window* window) {
  uint16_t k = 0;
  // `k` advances only for widgets that are not labels, which pairs zone k with the k-th such
  // widget. This relies on widgets and zones having been added together, in the same order.
  for (uint16_t i = 0; i < window->widget_count && k < window->zone_count; ++i) {
    const Widget& widget = *window->widgets[i];
    if ((widget.kind & 0x1F) == WK_LABEL) continue;
    const ZoneBox box = zone_box(widget, true);
    HitZone& zone = window->zones[k++];
    // Only the rectangle is rewritten. The zone's widget index still holds, as nothing has been
    // reordered.
    zone.x1 = static_cast<uint16_t>(box.x);
    zone.y1 = static_cast<uint16_t>(box.y + title_bar_height());
    zone.x2 = static_cast<uint16_t>(box.x + box.width);
    zone.y2 = static_cast<uint16_t>(zone.y1 + box.height);
  }
}

Widget* add_label(Window* window, int16_t x, int16_t y, const char* text, uint8_t colour) {
  Widget* widget = new_widget(WK_LABEL, x, y, 0, 0);
  if (!widget) return nullptr;
  widget->colour = colour;
  if (!copy_text(widget, text)) {
    discard(widget);
    return nullptr;
  }
  return finish(window, widget);
}

Widget* add_button(Window* window, int16_t x, int16_t y, uint16_t width, uint16_t height,
                   const char* caption, uint8_t colour) {
  Widget* widget = new_widget(WK_BUTTON, x, y, width, height);
  if (!widget) return nullptr;
  widget->colour = colour;
  if (!copy_text(widget, caption)) {
    discard(widget);
    return nullptr;
  }
  return finish(window, widget);
}

Widget* add_text_field(Window* window, int16_t x, int16_t y, uint16_t width, uint16_t height,
                       const char* initial, uint16_t capacity) {
  Widget* widget = new_widget(WK_TEXT_FIELD, x, y, width, height);
  if (!widget) return nullptr;
  // The zeroed record would read as a selection at 0, so -1 is set explicitly.
  widget->selected = -1;
  // For a text field `count` is the buffer's capacity, not the length of its text.
  widget->count = capacity;
  if (capacity > 0) {
    // The zeroed buffer supplies the terminator, since the copy below moves only the characters.
    widget->text = static_cast<char*>(mem_calloc(capacity));
    if (!widget->text) {
      discard(widget);
      return nullptr;
    }
    if (initial) {
      // A text longer than the buffer holds is cut to what fits.
      size_t n = std::strlen(initial);
      // With capacity 5, "README" is cut to "READ" and the fifth byte stays zero. The enclosing
      // test for a capacity above 0 keeps `capacity - 1` from going negative.
      if (n > static_cast<size_t>(capacity - 1)) n = capacity - 1;
      std::memcpy(widget->text, initial, n);
    }
  }
  return finish(window, widget);
}

Widget* add_list(Window* window, int16_t x, int16_t y, uint16_t width, uint16_t height,
                 char** items, uint16_t count) {
  Widget* widget = new_widget(WK_LIST, x, y, width, height);
  if (!widget) return nullptr;
  widget->flags = WG_SELECTABLE;
  widget->reselected = -1;
  widget->selected = -1;
  widget->count = count;
  if (items) {
    const size_t bytes = static_cast<size_t>(count) * sizeof(char*);
    // An empty list still asks for one byte, so that a null result can only mean a failed
    // allocation.
    widget->items = static_cast<char**>(mem_alloc(bytes ? bytes : 1));
    if (!widget->items) {
      discard(widget);
      return nullptr;
    }
    if (bytes) std::memcpy(widget->items, items, bytes);
  }
  return finish(window, widget);
}

Widget* add_scroll_bar(Window* window, int16_t x, int16_t y, uint8_t horizontal, uint16_t length,
                       uint16_t maximum, int16_t linked, uint16_t* value_out) {
  Widget* widget = new_widget(WK_SCROLL_BAR, x, y, length, 0);
  if (!widget) return nullptr;
  // The direction must be set before finish, because zone_box chooses the zone's shape by this
  // flag.
  if (horizontal & 1) widget->flags = WG_HORIZONTAL;
  widget->count = maximum;
  linked_widget(*widget) = linked;
  widget->value_out = value_out;
  return finish(window, widget);
}

Widget* add_icon_button(Window* window, int16_t x, int16_t y, const char* label,
                        const char* icon_path) {
  Widget* widget = new_widget(WK_ICON_BUTTON, x, y, 68, 39);
  if (!widget) return nullptr;
  // The icon is not read when copying the label failed. If only the icon fails, discard frees the
  // label with the record.
  if (!copy_text(widget, label) || !load_icon(widget->icon, icon_path)) {
    discard(widget);
    return nullptr;
  }
  return finish(window, widget);
}

void draw_widget(const Window* window, uint16_t index) {
  if (index >= window->widget_count) return;
  const Widget& widget = *window->widgets[index];
  // The position is worked out from the window's current corner at each paint, so widgets follow a
  // moved window without being changed.
  const int16_t X = static_cast<int16_t>(window->x + widget.x);
  const int16_t Y = static_cast<int16_t>(window->y + title_bar_height() + widget.y);
  switch (widget.kind & 0x1F) {
    case WK_LABEL: draw_label(*window, widget, X, Y); break;
    case WK_BUTTON: draw_button(widget, X, Y); break;
    case WK_TEXT_FIELD: draw_text_field(*window, index, widget, X, Y); break;
    case WK_LIST: draw_list(widget, X, Y); break;
    case WK_SCROLL_BAR: draw_scroll_bar(widget, X, Y); break;
    case WK_ICON_BUTTON: draw_icon_button(widget, X, Y); break;
    default: break;  // unknown kinds draw nothing
  }
}
