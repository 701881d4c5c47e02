// Shortcut files: loading (fields, capacities, short and broken files,
// icons, running out of memory), writing back, reloading, and list_item.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "host/machine.h"
#include "support/desktop_fixture.h"

namespace {

// Each test writes files on the temporary C: drive, calls the shell's loader or saver, and then
// checks the global tables shortcut_items and builtin_items, the files or the count of live heap
// blocks. Tests that arm a failing allocation disarm it with 0 before going on, so that later
// allocations succeed.
class ShortcutTest : public DesktopFixture {
 protected:
  // A wrong count is reported, but the function still returns item 0, because gtest's ASSERT
  // macros cannot be used in a function that returns a value. Callers therefore check first that
  // the load succeeded.
  const ShortcutItem& only() {
    EXPECT_EQ(shortcut_count, 1);
    return shortcut_items[0];
  }
  // Bytes run 1, 8, 15 and so on, modulo 256. As 7 is odd, values repeat only after 256 bytes, so
  // an icon read a few bytes off does not compare equal.
  std::string icon_bytes() {
    std::string icon(ICON_BYTES, '\0');
    for (int i = 0; i < ICON_BYTES; ++i) icon[i] = static_cast<char>(i * 7 + 1);
    return icon;
  }
};

struct LoadCase {
  const char* name;
  std::string content;
  std::string program, label;
  int16_t x, y;
  uint8_t use_run_dialog;
  const char* icon_path;  // null: none kept
  int has_icon;           // 1, 0, or -1 where the DOS kernel decides
};

TEST_F(ShortcutTest, FieldsAreReadUpToTheirDelimiterAndCutAtTheirCapacity) {
  const std::string long_program(100, 'P');
  const std::string long_label(40, 'L');
  // In the over-long case each number is read from its first six characters: "-327689" gives
  // -32768, "+3276799" gives 32767 and "0000019" gives 1. The rest of a cut field is skipped up to
  // its ';', or the fields after it would be shifted.
  const LoadCase cases[] = {
      {"full", "TOOLS\\EDITOR.EXE;Editor;20;90;0;ICONS\\EDITOR.ICO", "TOOLS\\EDITOR.EXE",
       "Editor", 20, 90, 0, "ICONS\\EDITOR.ICO", true},
      {"no icon", "EDIT.EXE;Edit;300;150;0;", "EDIT.EXE", "Edit", 300, 150, 0, nullptr, false},
      {"run dialog, spaces kept", " A B ;My label; -15;+7;3;", " A B ", "My label", -15, 7, 3,
       nullptr, false},
      {"fewer than five ';'", "EDIT.EXE;Edit;40", "EDIT.EXE", "Edit", 40, 0, 0, nullptr, false},
      {"empty file", "", "", "", 0, 0, 0, nullptr, false},
      {"over-long fields", long_program + ";" + long_label + ";-327689;+3276799;0000019;",
       std::string(80, 'P'), std::string(32, 'L'), -32768, 32767, 1, nullptr, false},
      // What saving writes for a far-moved item reads back whole.
      {"six-character numbers", "A;B;-10009;-32768;0;", "A", "B", -10009, -32768, 0, nullptr,
       false},
      // The line break belongs to the path (whether DOS can open such a name
      // is the kernel's affair); it is kept to be written back unchanged.
      {"icon path with a line break", "A;B;1;2;0;ICONS\\EDITOR.ICO\n", "A", "B", 1, 2, 0,
       "ICONS\\EDITOR.ICO\n", -1},
      {"missing icon file", "A;B;1;2;0;ICONS\\NONE.ICO", "A", "B", 1, 2, 0, "ICONS\\NONE.ICO",
       false},
      {"';' inside the icon path", "A;B;1;2;0;X;Y", "A", "B", 1, 2, 0, "X;Y", false},
  };
  // Written once, outside DESKTOP, so that clearing DESKTOP between cases leaves it in place.
  write_file("ICONS/EDITOR.ICO", icon_bytes());
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    remove_file("DESKTOP");
    write_shortcut("EDITOR.LNK", c.content);
    // The previous case's table is dropped, not freed, so this load starts without one.
    // shortcut_count is left alone: the load itself must count from zero, or only() would see 2 in
    // the second case.
    shortcut_items = nullptr;
    ASSERT_EQ(load_shortcuts(), 1);
    const ShortcutItem& s = only();
    EXPECT_STREQ(s.file_name, "EDITOR.LNK");
    EXPECT_EQ(s.program, c.program);
    EXPECT_EQ(s.label, c.label);
    EXPECT_EQ(s.x, c.x);
    EXPECT_EQ(s.y, c.y);
    EXPECT_EQ(s.use_run_dialog, c.use_run_dialog);
    if (c.icon_path) {
      EXPECT_STREQ(s.icon_path, c.icon_path);
    } else {
      EXPECT_EQ(s.icon_path, nullptr);
    }
    if (c.has_icon >= 0) {
      // This must be an ASSERT, as the block below reads ICON_BYTES bytes through the pointer.
      ASSERT_EQ(s.icon != nullptr, c.has_icon == 1);
    }
    if (c.has_icon == 1) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.icon), ICON_BYTES), icon_bytes());
    }
  }
}

TEST_F(ShortcutTest, OnlyOrdinaryLnkFilesOfDesktopAreListed) {
  write_shortcut("ONE.LNK", "ONE.EXE;One;1;1;0;");
  write_shortcut("TWO.lnk", "TWO.EXE;Two;2;2;0;");
  write_shortcut("NOTES.TXT", "X;X;3;3;0;");
  make_dir("DESKTOP/DIR.LNK");
  write_file("OUTSIDE.LNK", "X;X;4;4;0;");
  ASSERT_EQ(load_shortcuts(), 1);
  ASSERT_EQ(shortcut_count, 2);
  // The order in which the directory is listed is not fixed, so both orders pass.
  std::string programs = std::string(shortcut_items[0].program) + shortcut_items[1].program;
  EXPECT_TRUE(programs == "ONE.EXETWO.EXE" || programs == "TWO.EXEONE.EXE") << programs;
}

// A missing directory counts as a successful load of no shortcuts, not as a failure.
TEST_F(ShortcutTest, NoDesktopDirectoryLoadsNothing) {
  ASSERT_EQ(load_shortcuts(), 1);
  EXPECT_EQ(shortcut_count, 0);
}

TEST_F(ShortcutTest, WritingBackKeepsTheFileAndChangesOnlyTheNumbers) {
  struct Case {
    const char* host_name;
    std::string content;
    std::string written;
  };
  const Case cases[] = {
      {"EDIT.LNK", "EDIT.EXE;Edit;300;150;0;", "EDIT.EXE;Edit;310;140;0;"},
      {"abcdefgh.lnk", "TOOLS\\EDITOR.EXE;Editor;20;90;1;ICONS\\EDITOR.ICO",
       "TOOLS\\EDITOR.EXE;Editor;30;80;1;ICONS\\EDITOR.ICO"},
      {"MISSING.LNK", "A;B;-5;7;0;ICONS\\GONE.ICO\n", "A;B;5;-3;0;ICONS\\GONE.ICO\r\n"},
  };
  write_file("ICONS/EDITOR.ICO", icon_bytes());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host_name);
    // The cases use different file names, so a file left from the case before would be loaded too
    // and spoil the count of files below.
    remove_file("DESKTOP");
    write_shortcut(c.host_name, c.content);
    ASSERT_EQ(load_shortcuts(), 1);
    ShortcutItem& s = shortcut_items[0];
    s.x = static_cast<int16_t>(s.x + 10);
    s.y = static_cast<int16_t>(s.y - 10);
    save_shortcut(0);
    // Read under the host's own spelling: saving "abcdefgh.lnk" must reach that same file and not
    // create an upper-case twin beside it on a case-sensitive host.
    EXPECT_EQ(read_file("DESKTOP/" + std::string(c.host_name)), c.written);
    const auto files = std::distance(std::filesystem::directory_iterator(host_path("DESKTOP")),
                                     std::filesystem::directory_iterator());
    EXPECT_EQ(files, 1) << "the shortcut was written to a second file";
  }
}

TEST_F(ShortcutTest, SaveOutOfRangeOrUnwritableChangesNothing) {
  write_shortcut("EDIT.LNK", "EDIT.EXE;Edit;1;2;0;");
  ASSERT_EQ(load_shortcuts(), 1);
  // With one shortcut loaded, index 1 is the first one out of range.
  save_shortcut(1);  // no such shortcut
  EXPECT_EQ(read_file("DESKTOP/EDIT.LNK"), "EDIT.EXE;Edit;1;2;0;");
  // The directory has gone: the move stays on the screen only.
  remove_file("DESKTOP");
  save_shortcut(0);
  EXPECT_FALSE(file_exists("DESKTOP"));
}

// Every allocation of a load fails in turn: the load says so, keeps the
// shortcuts it had finished, and nothing of the one it was reading.
TEST_F(ShortcutTest, RunningOutOfMemoryKeepsTheShortcutsReadSoFar) {
  write_file("ICONS/A.ICO", icon_bytes());
  write_shortcut("A.LNK", "A.EXE;A;1;1;0;ICONS\\A.ICO");
  write_shortcut("B.LNK", "B.EXE;B;2;2;0;ICONS\\A.ICO");
  write_shortcut("C.LNK", "C.EXE;C;3;3;0;");
  int failures = 0;
  // Each round lets one more allocation succeed before the failure, until a load gets through with
  // none failing.
  for (unsigned n = 1;; ++n) {
    SCOPED_TRACE(n);
    shortcut_items = nullptr;
    // Taken after the old table is dropped, so blocks left from earlier rounds are part of the
    // baseline and only this load's blocks show up as a difference.
    const size_t before = live_blocks();
    fail_allocation_after(n);
    const uint8_t result = load_shortcuts();
    fail_allocation_after(0);
    if (result == 1) {
      EXPECT_EQ(shortcut_count, 3);
      break;
    }
    ++failures;
    ASSERT_LT(shortcut_count, 3);
    // Blocks that may remain are one for the table, plus an icon and an icon path for each
    // finished item that has them. After only A is read that makes 1 + 2 = 3.
    size_t owned = shortcut_items ? 1 : 0;
    for (uint16_t i = 0; i < shortcut_count; ++i) {
      const ShortcutItem& s = shortcut_items[i];
      EXPECT_EQ(std::string(s.program), std::string(s.label) + ".EXE");
      owned += (s.icon != nullptr) + (s.icon_path != nullptr);
      // A and B have both an icon and a path, and C has neither, so an item with just one of them
      // was kept half read.
      EXPECT_EQ(s.icon != nullptr, s.icon_path != nullptr);
    }
    EXPECT_EQ(live_blocks(), before + owned) << "a half-read shortcut kept memory";
    // Ends the test if the load never succeeds, instead of looping for ever.
    ASSERT_LT(n, 50u);
  }
  EXPECT_GE(failures, 6);  // the table, two growths, two icons, two paths at least
}

TEST_F(ShortcutTest, ReloadReadsTheFilesAgainAndKeepsTheSelectionOnAnItem) {
  ASSERT_TRUE(init_builtin_items());
  write_shortcut("A.LNK", "A.EXE;A;1;1;0;");
  write_shortcut("B.LNK", "B.EXE;B;2;2;0;");
  write_shortcut("C.LNK", "C.EXE;C;3;3;0;");
  ASSERT_EQ(load_shortcuts(), 1);
  const size_t blocks = live_blocks();

  // The selection counts the four built-in items first (0 to 3), then the shortcuts, so 5 is the
  // second of the three shortcuts.
  selected_item = 5;
  desktop_reload();  // nothing changed on disk
  EXPECT_EQ(shortcut_count, 3);
  EXPECT_EQ(selected_item, 5);
  // An equal count shows that the reload freed the old table before or after building the new one.
  EXPECT_EQ(live_blocks(), blocks);

  selected_item = 6;
  remove_file("DESKTOP/C.LNK");
  remove_file("DESKTOP/B.LNK");
  write_shortcut("A.LNK", "A.EXE;Changed;9;9;0;");
  desktop_reload();
  ASSERT_EQ(shortcut_count, 1);
  EXPECT_STREQ(shortcut_items[0].label, "Changed");
  EXPECT_EQ(selected_item, 4);  // the last item left

  remove_file("DESKTOP/A.LNK");
  desktop_reload();
  EXPECT_EQ(shortcut_count, 0);
  // With no shortcuts left, the selection falls back to the last built-in item, 4 + 0 - 1 = 3.
  EXPECT_EQ(selected_item, 3);
}

TEST_F(ShortcutTest, ReloadOutOfMemoryEndsTheProgramWithStatus255) {
  write_shortcut("A.LNK", "A.EXE;A;1;1;0;");
  ASSERT_EQ(load_shortcuts(), 1);
  fail_allocation_after(1);
  // Stays -1 if the reload returns normally, which then fails the status check.
  int status = -1;
  try {
    desktop_reload();
  } catch (const host::ProgramExit& e) {
    status = e.status;
  }
  fail_allocation_after(0);
  EXPECT_EQ(status, 255);
  // The fixture starts in graphics mode 0x12; the exit must go back to text mode 3.
  EXPECT_EQ(video_mode, 3);
  const std::string& console = machine().console_log();
  EXPECT_NE(console.find("Critical out of memory error!ABNORMAL TERMINATION"), std::string::npos)
      << console;
}

TEST_F(ShortcutTest, BuiltinItemsStartInARowWithTheirLabels) {
  // The other three icon files are left out on purpose: a missing icon leaves a null pointer but
  // does not make the set-up fail.
  write_file("icons/clock.ico", icon_bytes());
  ASSERT_TRUE(init_builtin_items());
  ASSERT_EQ(builtin_count, 4);
  const char* labels[] = {"Run program", "File manager", "Control panel", "Clock"};
  for (uint16_t i = 0; i < 4; ++i) {
    EXPECT_STREQ(builtin_items[i].label, labels[i]);
    EXPECT_EQ(builtin_items[i].x, 20 + 60 * i);
    EXPECT_EQ(builtin_items[i].y, 20);
    EXPECT_EQ(builtin_items[i].icon != nullptr, i == 3) << i;  // only the clock's file exists
  }
}

TEST_F(ShortcutTest, BuiltinItemsOutOfMemorySaySo) {
  // One answer for each failing call below; without them the modal boxes would wait for a key.
  answer_boxes(2);
  fail_allocation_after(1);
  EXPECT_FALSE(init_builtin_items());
  fail_allocation_after(0);
  EXPECT_EQ(builtin_count, 0);
  // The second item's label.
  fail_allocation_after(5);
  EXPECT_FALSE(init_builtin_items());
  fail_allocation_after(0);
  // The first item was complete and stays counted; the one whose label failed is not.
  EXPECT_EQ(builtin_count, 1);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Error: Not enough memory.",
                                             "Error: Not enough memory."}));
}

struct ListCase {
  const char* list;
  uint16_t n;
  const char* want;  // null: none
};

TEST_F(ShortcutTest, ListItemPicksTheNthElement) {
  const std::string long_element(70, 'x');
  const std::string list = "A;" + long_element + ";B";
  // Leading ';' are skipped (";A;B" starts at "A"), an empty element in the middle counts ("A;;B"
  // has "" at 1), and a trailing ';' adds no element. An empty list still has one empty element,
  // while a null list has none.
  const ListCase cases[] = {
      {"D:\\DOS;D:\\UTIL", 0, "D:\\DOS"}, {"D:\\DOS;D:\\UTIL", 1, "D:\\UTIL"},
      {"D:\\DOS;D:\\UTIL", 2, nullptr},   {";A;B", 0, "A"},
      {";A;B", 1, "B"},                   {"A;;B", 1, ""},
      {"A;;B", 2, "B"},                   {"A;", 1, nullptr},
      {"A", 0, "A"},                      {"", 0, ""},
      {"", 1, nullptr},                   {nullptr, 0, nullptr},
      {list.c_str(), 2, "B"},
  };
  const size_t blocks = live_blocks();
  for (const ListCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.list ? c.list : "(none)") << " n=" << c.n);
    char* got = list_item(c.list, c.n);
    if (!c.want) {
      EXPECT_EQ(got, nullptr);
    } else {
      ASSERT_NE(got, nullptr);
      EXPECT_STREQ(got, c.want);
    }
    // The caller owns the returned string; the block count at the end of the test shows whether
    // each one was given back.
    mem_free(got);
  }
  // A longer element is cut at 66 characters.
  char* cut = list_item(list.c_str(), 1);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(std::string(cut), std::string(66, 'x'));
  mem_free(cut);
  EXPECT_EQ(live_blocks(), blocks);
}

}  // namespace
