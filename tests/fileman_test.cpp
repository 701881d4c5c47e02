// The file manager window: what a new window shows, reading one page of a
// directory, applying directory entries, the keys and the page position,
// opening entries and the command prompt (with stand-in programs that log
// where they ran), the re-read after a dialog's change, floppy drives,
// re-layout and running out of memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/keys.h"
#include "core/mainloop.h"
#include "core/settings.h"
#include "core/window.h"
#include "fileman/fileman.h"
#include "fileman/fileops.h"
#include "gfx/text.h"
#include "support/desktop_fixture.h"
#include "ui/msgbox.h"
#include "ui/widget.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// Cell height 16 (the VGA modes): the list shows 100 / 18 = 5 rows.
class FileManagerTest : public DesktopFixture {
 protected:
  void SetUp() override {
    DesktopFixture::SetUp();
    install_interrupt_handlers();
  }

  static Widget& list(Window* w) { return *w->widgets[FM_W_LIST]; }
  static Widget& bar(Window* w) { return *w->widgets[FM_W_SCROLL]; }
  static std::string dir(Window* w) { return w->widgets[FM_W_DIR]->text; }
  // The slots, "-" for an empty one.
  static Strings slots(Window* w) {
    Strings out;
    const Widget& l = list(w);
    for (uint16_t i = 0; i < l.count; ++i) out.push_back(l.items[i] ? l.items[i] : "-");
    return out;
  }
  // n files F01.TXT ... in directory `sub` ("" for the root).
  void make_files(const std::string& sub, int n) {
    for (int i = 1; i <= n; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%02d.TXT", i);
      write_file(sub.empty() ? name : sub + "/" + name, "x");
    }
  }
  // An extended key as the main loop hands it on: its scan code pushed back.
  static int16_t scan_key(Window* w, uint8_t scan, int16_t code = -HANDLER_BIAS) {
    EXPECT_TRUE(push_back_key(scan));
    int16_t key = KEY_EXTENDED;
    return static_cast<int16_t>(fm_handler(w, code, &key) - HANDLER_BIAS);
  }
  static int16_t char_key(Window* w, int16_t c) {
    int16_t key = c;
    return static_cast<int16_t>(fm_handler(w, -HANDLER_BIAS, &key) - HANDLER_BIAS);
  }
  // Types `text` into the directory field and re-reads the page.
  static void show_dir(Window* w, const char* text) {
    std::strcpy(w->widgets[FM_W_DIR]->text, text);
    fm_refresh(w);
  }
  static int16_t click(Window* w, int16_t code) {
    return static_cast<int16_t>(fm_handler(w, code, nullptr) - HANDLER_BIAS);
  }
  // A new window on directory text `text` with the third slot selected,
  // which must be `entry`; nullptr when no window opens.
  static Window* open_selecting(const char* text, const char* entry) {
    Window* w = fm_open();
    if (!w) return nullptr;
    show_dir(w, text);
    EXPECT_EQ(slots(w)[2], entry);
    list(w).selected = 2;
    return w;
  }

  // A stand-in program that appends "NAME <working directory> a|b|" to LOG.TXT.
  void install_logger(const std::string& file, const std::string& name) {
    write_file(file, "#!/bin/sh\n{ printf '" + name + " %s ' \"$(pwd)\"; printf '%s|' \"$@\"; "
                     "echo; } >> '" + host_path("LOG.TXT").string() + "'\n");
    fs::permissions(host_path(file), fs::perms::owner_all);
  }
  std::string host(const std::string& name) {
    return fs::weakly_canonical(host_path(name)).string();
  }
};

// --- A new window and its listing ---------------------------------------------

TEST_F(FileManagerTest, NewWindowListsTheRootWithDirectoriesMarkedAndIsTitledAfterIt) {
  make_dir("SUB");
  write_file("A.TXT", "a");
  write_file(".hidden", "not listed");
  Window* w = fm_open();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->title, "File Manager");
  EXPECT_EQ(w->width, 250);
  EXPECT_EQ(w->height, 190);
  EXPECT_EQ(w->handler, &fm_handler);
  ASSERT_EQ(w->widget_count, FM_WIDGET_COUNT);
  EXPECT_EQ(w->zone_count, 14);
  EXPECT_EQ(dir(w), "\\");
  EXPECT_STREQ(w->widgets[FM_W_PATTERN]->text, "*.*");
  EXPECT_EQ(*fm_awaiting_refresh(w), 0);
  EXPECT_TRUE(list(w).flags & WG_SELECTABLE);
  EXPECT_EQ(list(w).count, 5);  // 100 / (16 + 2)
  Strings page = slots(w);
  std::sort(page.begin(), page.begin() + 4);
  EXPECT_EQ(page, (Strings{"A.TXT", "FONT.FON", "NORMAL.CUR", "SUB\\", "-"}));
  fm_refresh(w);
  EXPECT_STREQ(w->title, "\\ - File Manager");
}

TEST_F(FileManagerTest, ReadingCountsMatchesAndCopiesOnlyThePageAskedFor) {
  make_dir("D");
  make_files("D", 12);
  char* table[5] = {};
  struct Case {
    const char* pattern;
    uint16_t skip, count;
    int32_t taken;
  };
  const Case cases[] = {
      {"F*.TXT", 0, 65535, 12}, {"F*.TXT", 0, 5, 5}, {"F*.TXT", 10, 5, 2},
      {"F*.TXT", 12, 5, 0},     {"F*.TXT", 20, 5, 0}, {"*.DOC", 0, 5, 0},
      {"*.*", 0, 65535, 14},  // "." and ".." as well
  };
  for (const Case& c : cases)
    EXPECT_EQ(fm_read_dir("C:\\D\\", c.pattern, nullptr, c.skip, c.count), c.taken)
        << c.pattern << " " << c.skip;
  ASSERT_EQ(fm_read_dir("C:\\D\\", "F*.TXT", table, 10, 5), 2);
  Strings got;
  for (char* e : table) got.push_back(e ? e : "-");
  std::sort(got.begin(), got.begin() + 2);
  EXPECT_EQ(got, (Strings{"F11.TXT", "F12.TXT", "-", "-", "-"}));
  for (char* e : table) mem_free(e);
  EXPECT_EQ(fm_read_dir("C:\\NOWHERE\\", "*.*", nullptr, 0, 65535), 0);
}

TEST_F(FileManagerTest, ASubdirectoryPageHoldsDotEntriesAndDotDotLeadsBack) {
  make_dir("SUB/INNER");
  Window* w = fm_open();
  ASSERT_NE(w, nullptr);
  show_dir(w, "C:\\SUB\\");
  EXPECT_EQ(slots(w), (Strings{".\\", "..\\", "INNER\\", "-", "-"}));
  // Enter on "..": back to the root, first page, nothing selected.
  list(w).selected = 1;
  EXPECT_EQ(char_key(w, 13), -1);
  EXPECT_EQ(dir(w), "C:\\");
  EXPECT_EQ(list(w).selected, -1);
  EXPECT_STREQ(w->title, "C:\\ - File Manager");
}

TEST_F(FileManagerTest, EnteringDirectoriesEditsTheTextAndNeverOverrunsTheField) {
  const std::string long_dir = "C:\\" + std::string(50, 'D') + "\\";  // 54 characters
  struct Case {
    std::string dir, entry, expected;
  };
  const Case cases[] = {
      {"C:\\", "DOS\\", "C:\\DOS\\"},
      {"C:\\DOS\\", "..\\", "C:\\"},
      {"C:\\A\\B\\", "..\\", "C:\\A\\"},
      {"\\DOS\\", "..\\", "\\"},
      {"C:\\DOS\\", ".\\", "C:\\DOS\\"},
      {"DOS\\", "..\\", "DOS\\"},  // no backslash before the component: kept
      {"C:\\", "..\\", "C:\\"},
      {long_dir, "ABCDEFGH\\", long_dir + "ABCDEFGH\\"},  // 63: fits
      {long_dir, "ABCDEFGH.EXT\\", long_dir},             // 67: refused
  };
  for (const Case& c : cases) {
    char text[FM_DIR_CAPACITY + 8];
    std::memset(text, '#', sizeof text);
    std::strcpy(text, c.dir.c_str());
    fm_enter_dir(text, c.entry.c_str());
    EXPECT_EQ(std::string(text), c.expected) << c.dir << " + " << c.entry;
    for (size_t i = FM_DIR_CAPACITY; i < sizeof text; ++i) ASSERT_EQ(text[i], '#');
  }
}

// --- Keys and the page position ------------------------------------------------

TEST_F(FileManagerTest, PlainKeysMapToTheirControlsInEitherCase) {
  Window* w = fm_open();
  ASSERT_NE(w, nullptr);
  struct Case {
    int16_t key, code;
  };
  const Case cases[] = {
      {'d', FM_DIR_FIELD},  {'D', FM_DIR_FIELD},    {'f', FM_PATTERN_FIELD},
      {'F', FM_PATTERN_FIELD}, {13, FM_OPEN},       {'v', FM_VIEW},
      {'V', FM_VIEW},       {3, FM_COPY},           {24, FM_CUT},
      {22, FM_PASTE},       {'i', FM_FILE_INFO},    {'I', FM_FILE_INFO},
      {'c', FM_CREATE_DIR}, {'C', FM_CREATE_DIR},   {'n', FM_RENAME},
      {'N', FM_RENAME},     {'o', FM_DRIVE_INFO},   {'O', FM_DRIVE_INFO},
      {'x', 77},            {'t', 77},              {' ', 77},
  };
  for (const Case& c : cases) EXPECT_EQ(fm_key_to_code(c.key, w, 77), c.code) << c.key;
  struct ScanCase {
    uint8_t scan;
    int16_t code;
  };
  const ScanCase scans[] = {
      {SCAN_DEL, FM_DELETE}, {SCAN_ALT_T, FM_PROMPT}, {SCAN_F1, 77}, {SCAN_F5, 77},
  };
  for (const ScanCase& c : scans) {
    ASSERT_TRUE(push_back_key(c.scan));
    EXPECT_EQ(fm_key_to_code(KEY_EXTENDED, w, 77), c.code) << int(c.scan);
    EXPECT_FALSE(key_waiting()) << "the scan code was read";
  }
}

TEST_F(FileManagerTest, DownAndPgDnWalkTheSelectionThenThePageAndStopAtTheMaximum) {
  make_files("", 10);  // with FONT.FON and NORMAL.CUR: 12 entries, 5 rows
  Window* w = fm_open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(bar(w).count, 7);
  EXPECT_EQ(scan_key(w, SCAN_DOWN), FM_REFRESH);  // no selection: row 0
  EXPECT_EQ(list(w).selected, 0);
  for (int i = 0; i < 4; ++i) scan_key(w, SCAN_DOWN);
  EXPECT_EQ(list(w).selected, 4);
  EXPECT_EQ(bar(w).value, 0);
  scan_key(w, SCAN_DOWN);  // past the last row: the page moves
  EXPECT_EQ(list(w).selected, 4);
  EXPECT_EQ(bar(w).value, 1);
  const Strings page = slots(w);
  scan_key(w, SCAN_PGDN);
  EXPECT_EQ(bar(w).value, 6);
  scan_key(w, SCAN_PGDN);  // only one step was left
  EXPECT_EQ(bar(w).value, 7);
  EXPECT_NE(slots(w), page) << "the page was re-read";
  EXPECT_EQ(scan_key(w, SCAN_DOWN), FM_REFRESH);  // at the maximum nothing moves
  EXPECT_EQ(bar(w).value, 7);
  EXPECT_EQ(list(w).selected, 4);
  EXPECT_NE(slots(w).back(), "-");  // entries 8 to 12
}

TEST_F(FileManagerTest, UpAndPgUpMoveTowardsTheStartAndNeverBelowIt) {
  make_files("", 10);
  Window* w = fm_open();
  ASSERT_NE(w, nullptr);
  bar(w).value = 3;
  list(w).selected = 2;
  EXPECT_EQ(scan_key(w, SCAN_PGUP), FM_REFRESH);
  EXPECT_EQ(bar(w).value, 0);
  EXPECT_EQ(list(w).selected, 2);  // the row stays
  scan_key(w, SCAN_UP);
  scan_key(w, SCAN_UP);
  EXPECT_EQ(list(w).selected, 0);
  bar(w).value = 1;
  scan_key(w, SCAN_UP);  // on row 0 the page moves instead
  EXPECT_EQ(bar(w).value, 0);
  EXPECT_EQ(list(w).selected, 0);
  // No selection at position 0: nothing moves, yet the page is read again.
  list(w).selected = -1;
  write_file("NEW.TXT", "n");
  const size_t before = fm_read_dir("\\", "*.*", nullptr, 0, 65535);
  EXPECT_EQ(scan_key(w, SCAN_UP), FM_REFRESH);
  EXPECT_EQ(list(w).selected, -1);
  EXPECT_EQ(bar(w).value, 0);
  EXPECT_EQ(bar(w).count, before - 5);
}

TEST_F(FileManagerTest, F5ReReadsAtOnceInTheActiveWindowAndClearsBothMarks) {
  Window* w = fm_open();
  ASSERT_NE(w, nullptr);
  write_file("LATE.TXT", "new");
  EXPECT_EQ(scan_key(w, SCAN_F5), -HANDLER_BIAS);  // the code comes back unchanged
  EXPECT_EQ(fs_changed, 0);
  EXPECT_EQ(*fm_awaiting_refresh(w), 0);
  const Strings page = slots(w);
  EXPECT_NE(std::find(page.begin(), page.end(), "LATE.TXT"), page.end());
}

// --- Controls -----------------------------------------------------------------

TEST_F(FileManagerTest, ClickingTheSelectedRowAgainOpensIt) {
  make_dir("SUB");
  Window* w = fm_open();
  ASSERT_NE(w, nullptr);
  std::strcpy(w->widgets[FM_W_PATTERN]->text, "SUB");
  fm_refresh(w);
  ASSERT_EQ(slots(w)[0], "SUB\\");
  list(w).selected = 0;  // a first click only selects
  EXPECT_EQ(click(w, FM_LIST), FM_LIST);
  EXPECT_EQ(dir(w), "\\");
  list(w).reselected = 0;  // the second click on the same row
  EXPECT_EQ(click(w, FM_LIST), -1);
  EXPECT_EQ(dir(w), "\\SUB\\");
  EXPECT_EQ(list(w).reselected, -1);
}

TEST_F(FileManagerTest, AnEmptySelectedSlotMakesTheEntryButtonsDoNothing) {
  write_file("ONLY.TXT", "x");
  Window* w = fm_open();
  ASSERT_NE(w, nullptr);
  list(w).selected = 4;  // the listing has 3 entries
  ASSERT_EQ(slots(w)[4], "-");
  const size_t windows = window_count;
  for (int16_t code : {FM_OPEN, FM_VIEW, FM_COPY, FM_CUT, FM_FILE_INFO, FM_RENAME})
    EXPECT_EQ(click(w, code), code);
  EXPECT_EQ(clip_mode, CLIP_EMPTY);
  EXPECT_EQ(window_count, windows);
  EXPECT_EQ(*fm_awaiting_refresh(w), 0);
  write_file("LATE.TXT", "x");
  EXPECT_EQ(click(w, FM_DELETE), -1);  // Delete still re-reads the page
  EXPECT_TRUE(file_exists("ONLY.TXT"));
  EXPECT_EQ(fm_read_dir("\\", "*.*", nullptr, 0, 65535), 4);
  const Strings page = slots(w);
  EXPECT_NE(std::find(page.begin(), page.end(), "LATE.TXT"), page.end());
}

TEST_F(FileManagerTest, CopyAndCutRecordTheSelectedEntryOnTheClipboard) {
  make_dir("SUB");
  write_file("SUB/README.TXT", "r");
  Window* w = fm_open();
  ASSERT_NE(w, nullptr);
  show_dir(w, "C:\\SUB\\");
  list(w).selected = 2;
  ASSERT_EQ(slots(w)[2], "README.TXT");
  EXPECT_EQ(char_key(w, 3), FM_COPY);
  EXPECT_STREQ(clip_path, "C:\\SUB\\README.TXT");
  EXPECT_EQ(clip_mode, CLIP_COPY);
  EXPECT_EQ(char_key(w, 24), FM_CUT);
  EXPECT_EQ(clip_mode, CLIP_CUT);
  // Paste into the root, then the root's window lists the file.
  std::strcpy(w->widgets[FM_W_DIR]->text, "C:\\");
  EXPECT_EQ(char_key(w, 22), -1);
  EXPECT_EQ(read_file("README.TXT"), "r");
  EXPECT_FALSE(file_exists("SUB/README.TXT"));
}

TEST_F(FileManagerTest, ConfirmedFieldEditsStartOverAndADirectoryWithoutBackslashIsAPrefix) {
  make_dir("SUB");
  write_file("SUBWAY.TXT", "s");
  write_file("OTHER.TXT", "o");
  Window* w = fm_open();
  ASSERT_NE(w, nullptr);
  bar(w).value = 1;
  list(w).selected = 2;
  // "C:\SUB" without the final backslash searches the root for SUB*.*.
  input().key("BACKSPACE");
  for (char c : std::string("C:\\SUB")) input().key(std::string(1, c));
  input().key("ENTER");
  EXPECT_EQ(char_key(w, 'd'), -1);
  EXPECT_EQ(dir(w), "C:\\SUB");
  EXPECT_EQ(bar(w).value, 0);
  EXPECT_EQ(list(w).selected, -1);
  Strings page = slots(w);
  std::sort(page.begin(), page.begin() + 2);
  EXPECT_EQ(page, (Strings{"SUBWAY.TXT", "SUB\\", "-", "-", "-"}));
  EXPECT_STREQ(w->title, "C:\\SUB - File Manager");
  // Esc keeps the typed text and reads nothing.
  const Strings shown = slots(w);
  input().key("BACKSPACE", 6);
  input().key("X");
  input().key("ESC");
  EXPECT_EQ(char_key(w, 'D'), FM_DIR_FIELD);
  EXPECT_EQ(dir(w), "X");
  EXPECT_STREQ(w->title, "C:\\SUB - File Manager");
  EXPECT_EQ(slots(w), shown);
}

// --- Programs -----------------------------------------------------------------

// An absolute and a relative directory text name the same SUB (the shell's
// directory is the root): what is opened there runs the same.
const char* const kSubTexts[] = {"C:\\SUB\\", "SUB\\"};

TEST_F(FileManagerTest, ProgramsRunInTheShownDirectoryAndAltTOpensAPromptThere) {
  make_dir("BIN");
  install_logger("BIN/COMMAND.COM", "COMMAND");
  install_logger("SUB/TOOL.COM", "TOOL");
  path_env = "C:\\BIN";
  for (const char* text : kSubTexts) {
    SCOPED_TRACE(text);
    remove_file("LOG.TXT");
    Window* w = open_selecting(text, "TOOL.COM");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(char_key(w, 13), FM_OPEN);
    EXPECT_EQ(scan_key(w, SCAN_ALT_T), FM_PROMPT);
    EXPECT_EQ(read_file("LOG.TXT"),
              "TOOL " + host("SUB") + " |\nCOMMAND " + host("SUB") + " |\n");  // no arguments
    window_destroy(w);
  }
}

TEST_F(FileManagerTest, BatchFilesRunThroughTheInterpreterAndWaitForAKey) {
  make_dir("BIN");
  install_logger("BIN/COMMAND.COM", "COMMAND");
  write_file("SUB/GO.BAT", "@echo hi\r\n");
  path_env = "C:\\BIN";
  for (const char* text : kSubTexts) {
    SCOPED_TRACE(text);
    remove_file("LOG.TXT");
    Window* w = open_selecting(text, "GO.BAT");
    ASSERT_NE(w, nullptr);
    input().key_once_written("SPACE", "Press any key to return to shell.", machine());
    EXPECT_EQ(click(w, FM_OPEN), FM_OPEN);
    // COMMAND.COM gets the batch file by a path that holds from SUB.
    EXPECT_EQ(read_file("LOG.TXT"), "COMMAND " + host("SUB") + " /C|C:\\SUB\\GO.BAT|\n");
    window_destroy(w);
  }
}

// --- Re-reading after a dialog's change ------------------------------------------

TEST_F(FileManagerTest, OnlyTheMarkedWindowReReadsAfterAChangeAndOnlyOnce) {
  Window* marked = fm_open();
  Window* other = fm_open();
  ASSERT_NE(marked, nullptr);
  ASSERT_NE(other, nullptr);
  const Strings before = slots(marked);
  *fm_awaiting_refresh(marked) = 1;
  write_file("RENAMED.TXT", "r");
  fs_changed = 1;  // as a completed rename leaves it
  click(other, -HANDLER_BIAS);  // an idle call, as the main loop makes
  EXPECT_EQ(slots(other), before);
  EXPECT_EQ(fs_changed, 1);
  fm_handler(marked, -HANDLER_BIAS, nullptr);
  EXPECT_NE(slots(marked), before);
  EXPECT_EQ(fs_changed, 0);
  EXPECT_EQ(*fm_awaiting_refresh(marked), 0);
  // Minimised, the main loop does not call it at all.
  *fm_awaiting_refresh(other) = 1;
  fs_changed = 1;
  other->flags |= WF_MINIMIZED;
  main_loop_pass();
  EXPECT_EQ(fs_changed, 1);
  EXPECT_EQ(slots(other), before);
}

TEST_F(FileManagerTest, CreateDirectoryMarksTheWindowAndItsDialogsChangeIsPickedUp) {
  Window* w = fm_open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(char_key(w, 'c'), FM_CREATE_DIR);
  EXPECT_EQ(*fm_awaiting_refresh(w), 1);
  Window* dialog = window_list[active_window];
  ASSERT_NE(dialog, w);
  EXPECT_STREQ(dialog->title, "Create directory");
  // Typing the name and Enter in the dialog's field, through the main loop.
  input().key("n");
  for (char c : std::string("NEWDIR")) input().key(std::string(1, c));
  input().key("ENTER");
  for (int i = 0; i < 5000 && window_count == 2; ++i) main_loop_pass();
  ASSERT_TRUE(fs::is_directory(host_path("NEWDIR")));
  for (int i = 0; i < 3; ++i) main_loop_pass();
  EXPECT_EQ(fs_changed, 0);
  const Strings page = slots(w);
  EXPECT_NE(std::find(page.begin(), page.end(), "NEWDIR\\"), page.end());
}

// --- Floppy drives ------------------------------------------------------------

class FloppyTest : public FileManagerTest {
 protected:
  void configure(host::Options& o) override {
    fs::create_directories(floppy_.path() / "GAMES");
    o.drives.push_back({'A', floppy_.path().string()});
  }
  testing_support::TempDir floppy_;
};

TEST_F(FloppyTest, OnlyDrivesAAndBAreTriedAndLowerCaseCountsTheSame) {
  struct Case {
    uint8_t index;
    bool readable;
  };
  const Case cases[] = {{0, true}, {1, false}, {32, true}, {33, false}, {2, true}, {25, true}};
  for (const Case& c : cases) EXPECT_EQ(drive_readable(c.index), c.readable) << int(c.index);
  // Without far memory for the sector buffer the drive counts as readable.
  fail_allocation_after(1);
  EXPECT_TRUE(drive_readable(1));
  fail_allocation_after(0);
}

TEST_F(FloppyTest, AnEmptyDriveSaysSoAndTheOldEntriesStay) {
  Window* w = fm_open();
  ASSERT_NE(w, nullptr);
  show_dir(w, "a:\\");
  EXPECT_EQ(slots(w)[0], "GAMES\\");
  std::strcpy(w->widgets[FM_W_DIR]->text, "B:\\");
  answer_box();
  fm_refresh(w);
  EXPECT_EQ(boxes, Strings{"Error: Cannot read from floppy!"});
  EXPECT_STREQ(w->title, "B:\\ - File Manager");
  EXPECT_EQ(slots(w)[0], "GAMES\\");
}

// --- Re-layout and memory -----------------------------------------------------

TEST_F(FileManagerTest, ANewSizeMovesTheControlsAndResizesTheSlots) {
  make_files("", 10);
  Window* w = fm_open();
  ASSERT_NE(w, nullptr);
  list(w).selected = 3;
  w->width = 400;
  w->height = 300;
  w->flags |= WF_RESHAPED;
  click(w, -HANDLER_BIAS);
  EXPECT_FALSE(w->flags & WF_RESHAPED);
  Widget** c = w->widgets;
  EXPECT_EQ(c[FM_W_DIR]->width, 320);
  EXPECT_EQ(c[FM_W_PATTERN]->width, 320);
  EXPECT_EQ(list(w).width, 300);
  EXPECT_EQ(list(w).height, 210);
  EXPECT_EQ(list(w).selected, -1);
  EXPECT_EQ(list(w).count, 11);  // 210 / 18
  EXPECT_EQ(bar(w).x, 311);
  EXPECT_EQ(bar(w).width, 184);
  for (uint16_t i : {FM_W_OPEN, FM_W_VIEW, FM_W_COPY, FM_W_CUT, FM_W_PASTE, FM_W_DELETE,
                     FM_W_RENAME})
    EXPECT_EQ(c[i]->x, 330) << i;
  EXPECT_EQ(c[FM_W_FILE_INFO]->y, 258);
  EXPECT_EQ(c[FM_W_DRIVE_INFO]->y, 258);
  EXPECT_EQ(c[FM_W_CREATE_DIR]->y, 278);
  EXPECT_EQ(bar(w).count, 12 - 11);
  EXPECT_NE(slots(w)[10], "-");  // the whole new page was read
  EXPECT_EQ(w->zones[FM_OPEN].widget, FM_W_OPEN);
  EXPECT_EQ(w->zones[FM_OPEN].x1, 330);  // the zone followed its button
}

TEST_F(FileManagerTest, ARelayoutWithoutMemoryClosesTheWindow) {
  Window* w = fm_open();
  ASSERT_NE(w, nullptr);
  const uint16_t windows = window_count;
  w->height = 300;
  w->flags |= WF_RESHAPED;
  answer_box();
  fail_allocation_after(1);
  const int16_t r = fm_handler(w, -HANDLER_BIAS, nullptr);
  fail_allocation_after(0);
  EXPECT_EQ(r, -101);
  EXPECT_EQ(window_count, windows - 1);
  EXPECT_EQ(boxes, Strings{"Error: Not enough memory."});
}

TEST_F(FileManagerTest, OpeningWithoutMemoryLeavesNoWindowAndNoLeak) {
  make_files("", 3);
  expect_clean_open_failures(fm_open, 80);
}

}  // namespace
