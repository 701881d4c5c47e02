// A full-screen form on the terminal (ncurses): one labelled text field a
// row, edited in place. Up, Down and Tab move between fields; Left, Right,
// Home, End, Backspace and Del edit; F2 saves; Esc or F10 leaves (asking
// first when something is unsaved). A form whose rows can be added and
// removed also takes F4 (new row below) and F8 (remove row).
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace companion {

struct FormField {
  std::string label;
  std::string value;
  size_t max_length = 80;
  std::string hint;  // shown at the bottom while the field is current
};

struct Form {
  std::string title;
  std::vector<FormField> fields;
  bool rows_editable = false;
  std::function<FormField()> new_row;  // with rows_editable
  // Saves the fields: "" on success, else a message; `bad_field` may be set
  // to the field to go back to. It may change the fields it saves.
  std::function<std::string(std::vector<FormField>&, int& bad_field)> save;
  // Called when the caret leaves a field whose value changed there; may
  // change other fields and returns a message to show ("" for none).
  std::function<std::string(std::vector<FormField>&, int field)> field_changed;
};

// Runs the form until the user leaves it. Returns true when it was saved
// at least once.
bool run_form(Form& form);

}  // namespace companion
