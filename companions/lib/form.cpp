/*
 * Shows the caller's form in ncurses and edits its fields in place, so changes land in the Form
 * even when the user leaves without saving. FormScreen::run alternates draw() and key() until
 * key() returns false, which happens only through leave(). Moves between fields go through
 * go_to(), which reports a changed value to the caller's field_changed and resets the caret.
 * Saving is the caller's `save` callback; its message, or the current field's hint, appears on the
 * bottom line.
 */
#include "form.h"

#include <ncurses.h>

#include <algorithm>

namespace companion {
namespace {

enum : int { KEY_CTRL_S = 19, KEY_ESCAPE = 27, KEY_TAB = 9, KEY_DEL_ASCII = 127 };

class FormScreen {
 public:
  // Needs at least one field: at(0) throws on an empty list, and run_form sees to that beforehand.
  explicit FormScreen(Form& form) : form_(form), entered_value_(form.fields.at(0).value) {}

  bool run() {
    initscr();
    // Raw mode hands control keys to getch(); otherwise the terminal could take Ctrl-S as flow
    // control and it would never save.
    raw();
    noecho();
    keypad(stdscr, TRUE);
    // Waits only 25 ms to tell a lone Esc from the start of a function-key sequence, so Esc
    // answers at once.
    set_escdelay(25);
    if (has_colors()) {
      start_color();
      init_pair(1, COLOR_WHITE, COLOR_BLUE);   // the form
      init_pair(2, COLOR_BLACK, COLOR_CYAN);   // the current field
      init_pair(3, COLOR_YELLOW, COLOR_BLUE);  // title and messages
      init_pair(4, COLOR_BLACK, COLOR_WHITE);  // fields
    }
    caret_ = current().value.size();
    bool running = true;
    while (running) {
      draw();
      running = key(getch());
    }
    endwin();
    return saved_once_;
  }

 private:
  FormField& current() { return form_.fields[static_cast<size_t>(field_)]; }

  int label_width() const {
    size_t w = 0;
    for (const FormField& f : form_.fields) w = std::max(w, f.label.size());
    // Two cells more than the longest label, at most 32. A longest label of 10 gives 12, so values
    // start in column 13; longer labels are cut when drawn.
    return static_cast<int>(std::min<size_t>(w + 2, 32));
  }

  void draw() {
    bkgd(COLOR_PAIR(1));
    erase();
    attron(COLOR_PAIR(3) | A_BOLD);
    mvprintw(0, 1, "%s", form_.title.c_str());
    attroff(COLOR_PAIR(3) | A_BOLD);
    const int rows = std::max(1, LINES - 4);
    // Scrolls by the least that brings the current field into view. With 20 rows, top 0 and field
    // 20, top becomes 1.
    if (field_ < top_) top_ = field_;
    if (field_ >= top_ + rows) top_ = field_ - rows + 1;
    const int lw = label_width();
    const int vw = std::max(8, COLS - lw - 3);
    int caret_x = 0, caret_y = 0;
    for (int r = 0; r < rows && top_ + r < static_cast<int>(form_.fields.size()); ++r) {
      const int i = top_ + r;
      const FormField& f = form_.fields[static_cast<size_t>(i)];
      mvprintw(2 + r, 1, "%.*s", lw - 1, f.label.c_str());
      // One cell more than the longest value, so the caret has a place behind the last character
      // of a full field.
      const int width = std::min(vw, static_cast<int>(f.max_length) + 1);
      size_t view = 0;
      // Shifts the text left until the caret sits in the last cell: with width 41 and caret 60,
      // view is 20 and the caret lands in cell 40.
      if (i == field_ && caret_ >= static_cast<size_t>(width)) view = caret_ - static_cast<size_t>(width) + 1;
      attron(COLOR_PAIR(i == field_ ? 2 : 4));
      mvprintw(2 + r, 1 + lw, "%-*.*s", width, width, f.value.c_str() + std::min(view, f.value.size()));
      attroff(COLOR_PAIR(i == field_ ? 2 : 4));
      if (i == field_) {
        caret_y = 2 + r;
        caret_x = 1 + lw + static_cast<int>(caret_ - view);
      }
    }
    std::string keys = "F2 Save  Esc Leave  Up/Down/Tab Move";
    if (form_.rows_editable) keys += "  F4 New row  F8 Remove row";
    mvprintw(LINES - 2, 1, "%.*s", COLS - 2, keys.c_str());
    attron(COLOR_PAIR(3) | A_BOLD);
    mvprintw(LINES - 1, 1, "%.*s", COLS - 2, message_.empty() ? current().hint.c_str() : message_.c_str());
    attroff(COLOR_PAIR(3) | A_BOLD);
    move(caret_y, caret_x);
    refresh();
  }

  void go_to(int field) {
    const int n = static_cast<int>(form_.fields.size());
    // Must run before field_ moves, since the callback is told which field is being left.
    if (form_.field_changed && current().value != entered_value_)
      message_ = form_.field_changed(form_.fields, field_);
    // Callers pass targets such as field_ - 10 unchecked; moves past either end stop at the first
    // or last field.
    field_ = std::clamp(field, 0, n - 1);
    caret_ = current().value.size();
    entered_value_ = current().value;
  }

  bool try_save() {
    int bad = -1;
    const std::string error = form_.save ? form_.save(form_.fields, bad) : "";
    if (!error.empty()) {
      message_ = error;
      // `bad` stays -1 unless the callback names a field, and then the caret stays where it is.
      if (bad >= 0) go_to(bad);
      return false;
    }
    message_ = "Saved.";
    modified_ = false;
    saved_once_ = true;
    return true;
  }

  // Esc with unsaved changes: Y saves and leaves, N leaves, Esc stays.
  bool leave() {
    // The result is passed on by key(), so false ends the form and true keeps it open.
    if (!modified_) return false;
    for (;;) {
      message_ = "Save the changes? Y yes, N no, Esc go back";
      draw();
      const int c = getch();
      // A failed save keeps the form open with its message, so the edits are not lost.
      if (c == 'y' || c == 'Y') return !try_save();
      if (c == 'n' || c == 'N') return false;
      if (c == KEY_ESCAPE) {
        message_.clear();
        return true;
      }
    }
  }

  void edit(int c) {
    std::string& v = current().value;
    // The save and field_changed callbacks may have shortened this value since the caret was
    // placed.
    caret_ = std::min(caret_, v.size());
    switch (c) {
      case KEY_LEFT: if (caret_ > 0) --caret_; return;
      case KEY_RIGHT: if (caret_ < v.size()) ++caret_; return;
      case KEY_HOME: caret_ = 0; return;
      case KEY_END: caret_ = v.size(); return;
      case KEY_BACKSPACE: case KEY_DEL_ASCII: case 8:
        if (caret_ > 0) {
          v.erase(--caret_, 1);
          modified_ = true;
        }
        return;
      case KEY_DC:
        if (caret_ < v.size()) {
          v.erase(caret_, 1);
          modified_ = true;
        }
        return;
      default: break;
    }
    // Only printable ASCII is inserted; other key codes, including ncurses keys with no case
    // above, fall through without effect.
    if (c >= 0x20 && c < 0x7f) {
      if (v.size() >= current().max_length) {
        message_ = "The field is full (" + std::to_string(current().max_length) + " characters).";
        return;
      }
      v.insert(caret_++, 1, static_cast<char>(c));
      modified_ = true;
    }
  }

  // One key; false ends the form.
  bool key(int c) {
    // A message lasts until the next key, after which the hint shows again.
    message_.clear();
    switch (c) {
      case KEY_UP: case KEY_BTAB: go_to(field_ - 1); return true;
      case KEY_DOWN: case KEY_TAB: case '\n': case '\r': case KEY_ENTER: go_to(field_ + 1); return true;
      case KEY_PPAGE: go_to(field_ - 10); return true;
      case KEY_NPAGE: go_to(field_ + 10); return true;
      case KEY_F(2): case KEY_CTRL_S: try_save(); return true;
      case KEY_ESCAPE: case KEY_F(10): return leave();
      case KEY_F(4):
        if (form_.rows_editable && form_.new_row) {
          form_.fields.insert(form_.fields.begin() + field_ + 1, form_.new_row());
          go_to(field_ + 1);
          modified_ = true;
        }
        return true;
      case KEY_F(8):
        if (form_.rows_editable) {
          // The only row is emptied instead of removed, because current() needs a field to refer
          // to.
          if (form_.fields.size() > 1) {
            form_.fields.erase(form_.fields.begin() + field_);
          } else {
            form_.fields[0].value.clear();
          }
          go_to(field_);
          modified_ = true;
        }
        return true;
      default: edit(c); return true;
    }
  }

  Form& form_;
  int field_ = 0;
  int top_ = 0;
  size_t caret_ = 0;
  bool modified_ = false;
  bool saved_once_ = false;
  std::string message_;
  std::string entered_value_;  // the current field's value when the caret came to it
};

}  // namespace

bool run_form(Form& form) {
  // An empty form can be shown only if it can make its own first row; otherwise it counts as not
  // saved.
  if (form.fields.empty()) {
    if (!form.rows_editable || !form.new_row) return false;
    form.fields.push_back(form.new_row());
  }
  return FormScreen(form).run();
}

}  // namespace companion
