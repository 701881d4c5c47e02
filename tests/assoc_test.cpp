// Opening file manager entries: what each kind of name leads to, the
// lookup in fileassc.dat (exact extension, exactly one space, CR LF files,
// over-long lines), a real run of the associated program, the Open with
// dialog and its program run, the desktop reload after a shortcut, and a
// dialog that cannot be built.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/events.h"
#include "core/keys.h"
#include "core/mainloop.h"
#include "core/window.h"
#include "desktop/desktop.h"
#include "fileman/assoc.h"
#include "fileman/viewer.h"
#include "platform/dos.h"
#include "support/desktop_fixture.h"
#include "ui/msgbox.h"
#include "ui/widget.h"

namespace {

// Checks how opening a file manager entry ends: in a code for the caller, a changed directory
// text, a viewer, a program run or the Open with dialog. The fixture installs small shell scripts
// as DOS programs, and REC appends a line to RUN.LOG when it runs, so a test reads the log to
// learn whether, where and with what arguments a program ran. Dialog tests call the handler
// directly with a code and a key in place of the main loop. Windows and message boxes are judged
// through the shell's window list and the fixture's record of boxes.
class AssocTest : public DesktopFixture {
 protected:
  void SetUp() override {
    DesktopFixture::SetUp();
    install_interrupt_handlers();
    // REC (listed by DOS as REC.EXE) logs its working directory and
    // arguments to RUN.LOG.
    install("REC", "echo \"$(pwd)|$*\" >> '" + host_path("RUN.LOG").string() + "'");
    make_dir("SUB");
  }
  // Writes the body as a host shell script. The owner permissions are needed because a newly
  // written file is normally not executable, and the program could then not be started.
  void install(const std::string& name, const std::string& body) {
    write_file(name, "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(host_path(name), std::filesystem::perms::owner_all);
  }
  std::string runs() { return read_file("RUN.LOG"); }
  // Builds the log line REC writes for a run in `dir`. The script's pwd prints no trailing slash,
  // so a path such as /tmp/c/ is cut to /tmp/c; the size test keeps a bare / from becoming empty.
  std::string run_line(const std::string& dir, const std::string& args) {
    std::string path = host_path(dir).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path + "|" + args + "\n";
  }
  // Turns a null result into visible text, since a std::string must not be built from a null
  // pointer.
  std::string lookup(const char* extension) {
    const char* program = assoc_lookup(extension);
    return program ? program : "<none>";
  }
  // The window entered last in window_list, which is creation order and not z_order; null when no
  // window is open.
  Window* top() { return window_count ? window_list[window_count - 1] : nullptr; }
  // Opens `name` in C:\SUB\ and returns fm_open_entry's result.
  int16_t open(const char* name, uint8_t viewing = 0) {
    // A writable array, because entering a directory rewrites this text in place. It is local, so
    // the change is lost when open returns.
    char dir[68] = "C:\\SUB\\";
    return fm_open_entry(dir, name, viewing);
  }
};

struct LookupCase {
  const char* name;
  std::string file;  // "-": no fileassc.dat
  const char* extension;
  std::string want;
};

// The long lines are sized around 85 characters. "TXT " plus 81 Y is exactly 85 and must match
// whole. With 85 A before "TXT BAD", a reader that took the line in pieces of 85 would see the
// remainder as a record of its own and return BAD instead of EDIT.
TEST_F(AssocTest, LookupNeedsTheWholeExtensionAndExactlyOneSpace) {
  const std::string long_line = "TXT " + std::string(90, 'X');
  const LookupCase cases[] = {
      {"a plain record", "TXT C:\\DOS\\EDIT.COM\n", "TXT", "C:\\DOS\\EDIT.COM"},
      {"the last line without LF", "BMP PAINT\nTXT EDIT", "TXT", "EDIT"},
      {"the first match wins", "TXT ONE\nTXT TWO\n", "TXT", "ONE"},
      {"the rest of the line is the program", "TXT EDIT /R X\n", "TXT", "EDIT /R X"},
      {"a shorter extension", "C CC\nTX EDIT\n", "TX", "EDIT"},
      {"TX is not TXT", "TX EDIT\n", "TXT", "<none>"},
      {"TXT is not TX", "TXT EDIT\n", "TX", "<none>"},
      {"a tab is not the separator", "TXT\tEDIT\n", "TXT", "<none>"},
      {"case matters", "txt EDIT\n", "TXT", "<none>"},
      {"CR LF gives no CR", "BMP PAINT\r\nTXT EDIT\r\n", "TXT", "EDIT"},
      {"Ctrl-Z ends the file", "BMP PAINT\n\x1ATXT EDIT\n", "TXT", "<none>"},
      {"empty lines are skipped", "\n\nTXT EDIT\n", "TXT", "EDIT"},
      {"no extension", "TXT EDIT\n C\n", "", "<none>"},
      {"no file", "-", "TXT", "<none>"},
      // A line past the format matches neither with its start nor its rest.
      {"an over-long line", long_line + "\nTXT EDIT\n", "TXT", "EDIT"},
      {"the rest of an over-long line", std::string(85, 'A') + "TXT BAD\nTXT EDIT\n", "TXT",
       "EDIT"},
      {"85 characters still fit", "TXT " + std::string(81, 'Y') + "\n", "TXT",
       std::string(81, 'Y')},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A missing file is a different case from an empty one, so it gets its own mark. The file
    // changes between cases, so a lookup must not answer from an earlier case's contents.
    if (c.file == "-")
      remove_file("fileassc.dat");
    else
      write_file("fileassc.dat", c.file);
    EXPECT_EQ(lookup(c.extension), c.want);
  }
}

struct EntryCase {
  const char* name;
  uint8_t viewing;
  int16_t want;
};

// The test creates none of these files: the name and the viewing flag decide the result. The
// trailing backslash in the last case marks a directory and outweighs the .EXE before it. The run
// codes leave the start to the caller.
TEST_F(AssocTest, ProgramsRunAndBatchFilesRunUnlessViewed) {
  const EntryCase cases[] = {
      {"GAME.EXE", 0, OPEN_RUN_PROGRAM}, {"GAME.EXE", 1, OPEN_RUN_PROGRAM},
      {"TOOL.COM", 0, OPEN_RUN_PROGRAM}, {"TOOL.COM", 1, OPEN_RUN_PROGRAM},
      {"SETUP.BAT", 0, OPEN_RUN_BATCH},  {"GAME.EXE\\", 0, OPEN_DIR_ENTERED},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.viewing ? " viewed" : " opened"));
    EXPECT_EQ(open(c.name, c.viewing), c.want);
  }
  EXPECT_EQ(window_count, 0u);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(AssocTest, DirectoryEntriesChangeTheDirectoryText) {
  char dir[68] = "C:\\DOS\\";
  EXPECT_EQ(fm_open_entry(dir, "..\\", FM_OPENING), OPEN_DIR_ENTERED);
  EXPECT_STREQ(dir, "C:\\");
  EXPECT_EQ(fm_open_entry(dir, "GAMES\\", FM_VIEWING), OPEN_DIR_ENTERED);
  EXPECT_STREQ(dir, "C:\\GAMES\\");
  EXPECT_EQ(window_count, 0u);
}

TEST_F(AssocTest, ViewingShowsTheFileEvenABatchFile) {
  write_file("SUB/SETUP.BAT", "@echo off\r\nrem x\r\n");
  EXPECT_EQ(open("SETUP.BAT", 1), OPEN_HANDLED);
  ASSERT_NE(top(), nullptr);
  EXPECT_STREQ(top()->title, "SETUP.BAT - Text viewer");
  const Widget& list = *top()->widgets[VIEWER_W_TEXT];
  // The file has two line ends and three rows are expected, one more than the line ends. The count
  // is asserted before row 0 is read, as far_row does no range check.
  ASSERT_EQ(list.count, 3);
  EXPECT_STREQ(far_row(list, 0), "@echo off");
  EXPECT_TRUE(runs().empty());
}

TEST_F(AssocTest, AssociatedProgramGetsTheFullPathAndTheShellsDirectory) {
  write_file("fileassc.dat", "DOC OTHER\nTXT C:\\REC.EXE\n");
  write_file("SUB/README.TXT", "hello\n");
  EXPECT_EQ(open("README.TXT"), OPEN_HANDLED);
  // The empty directory stands for the root of the drive: the program starts in the shell's
  // directory, not in SUB where the file lies.
  EXPECT_EQ(runs(), run_line("", host_path("SUB/README.TXT").string()));
  EXPECT_EQ(window_count, 0u);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(AssocTest, NamesWithoutAnAssociationGetTheOpenWithDialog) {
  // Both records are near misses for README.TXT, one with a tab as separator and one for the
  // shorter TX. Both name REC, so a wrong match would show up in the log.
  write_file("fileassc.dat", "TXT\tC:\\REC.EXE\nTX C:\\REC.EXE\n");
  for (const char* name : {"README.TXT", "README", "A.B"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(open(name), OPEN_HANDLED);
    Window* w = top();
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->title, "Open file with program");
    EXPECT_EQ(w->width, 200);
    EXPECT_EQ(w->height, 110);
    EXPECT_EQ(w->handler, &open_with_handler);
    ASSERT_EQ(w->widget_count, 5);
    EXPECT_EQ(w->widgets[0]->kind, WK_TEXT_FIELD);
    EXPECT_STREQ(w->widgets[0]->text, "");
    EXPECT_STREQ(w->widgets[1]->text, "Go");
    EXPECT_STREQ(w->widgets[2]->text, "Open file");
    EXPECT_EQ(std::string(w->widgets[3]->text), std::string("C:\\SUB\\") + name);
    // Character 11h stands before the letter that works as the control's key, here P, as in the
    // Run dialog's captions.
    EXPECT_STREQ(w->widgets[4]->text, "using the \x11program:");
    // Five widgets but two zones: labels get no hit zone, which leaves the field and the Go
    // button.
    EXPECT_EQ(w->zone_count, 2);
    // Closed here so that top() cannot return this dialog if the next name fails to open one.
    window_destroy(w);
  }
  EXPECT_TRUE(runs().empty());
}

TEST_F(AssocTest, GoRunsTheTypedProgramWithThePathAndTheDialogStays) {
  write_file("SUB/NOTES.XYZ", "x");
  EXPECT_EQ(open("NOTES.XYZ"), OPEN_HANDLED);
  Window* w = top();
  ASSERT_NE(w, nullptr);
  // Fills the field's buffer without the editor; it must hold 11 bytes, 10 characters and the
  // terminator.
  std::strcpy(w->widgets[0]->text, "C:\\REC.EXE");
  int16_t key = 13;
  // Handlers take event codes less HANDLER_BIAS and add it back in the result. -HANDLER_BIAS is
  // thus the code that comes with no click, and the Enter in `key` has to turn it into
  // OPEN_WITH_GO.
  EXPECT_EQ(open_with_handler(w, -HANDLER_BIAS, &key), int16_t{OPEN_WITH_GO + 0} + HANDLER_BIAS);
  EXPECT_EQ(key, KEY_NONE);
  const std::string once = run_line("", host_path("SUB/NOTES.XYZ").string());
  EXPECT_EQ(runs(), once);
  EXPECT_EQ(top(), w);

  open_with_handler(w, OPEN_WITH_GO, nullptr);  // the button
  // REC appends to its log, so a second run doubles the line; the text in the field survived the
  // first run.
  EXPECT_EQ(runs(), once + once);
}

TEST_F(AssocTest, PEditsTheProgramAndEnterInTheFieldRunsIt) {
  Window* w = open_with_open("C:\\SUB\\NOTES.XYZ");
  ASSERT_NE(w, nullptr);
  // The keys are queued before the handler is called because editing a field is modal: the call
  // returns only after ENTER has been read.
  for (char c : std::string("C:\\REC.EXE")) input().key(std::string(1, c));
  input().key("ENTER");
  int16_t key = 'P';
  open_with_handler(w, -HANDLER_BIAS, &key);
  EXPECT_STREQ(w->widgets[0]->text, "C:\\REC.EXE");
  EXPECT_EQ(runs(), run_line("", host_path("SUB/NOTES.XYZ").string()));
}

TEST_F(AssocTest, OtherKeysDoNothingAndLeaveNoScanCodeBehind) {
  Window* w = open_with_open("C:\\X.XYZ");
  ASSERT_NE(w, nullptr);
  int16_t key = 'x';
  EXPECT_EQ(open_with_handler(w, -HANDLER_BIAS, &key), EV_NONE);
  EXPECT_EQ(key, KEY_NONE);
  // An extended key comes as two reads, KEY_EXTENDED and then the scan code. The handler is given
  // the first and must fetch the second itself.
  ASSERT_TRUE(push_back_key(SCAN_DOWN));  // Down, as the main loop hands it on
  key = KEY_EXTENDED;
  EXPECT_EQ(open_with_handler(w, -HANDLER_BIAS, &key), EV_NONE);
  EXPECT_EQ(key, KEY_NONE);
  EXPECT_FALSE(key_waiting());  // 80 would come back as the letter P
  EXPECT_EQ(open_with_handler(w, static_cast<int16_t>(EV_CLOSE) - HANDLER_BIAS, nullptr), EV_CLOSE);
  EXPECT_TRUE(runs().empty());
}

TEST_F(AssocTest, OpeningAShortcutReloadsTheDesktopAfterTheProgram) {
  write_shortcut("ONE.LNK", "ONE.EXE;One;1;1;0;");
  ASSERT_TRUE(load_shortcuts());
  ASSERT_EQ(shortcut_count, 1);
  // MAKE (MAKE.EXE to DOS) writes a second shortcut, as an editor would.
  install("MAKE", "printf 'TWO.EXE;Two;2;2;0;' > '" + host_path("DESKTOP/TWO.LNK").string() + "'");
  write_file("fileassc.dat", "LNK C:\\MAKE.EXE\n");
  char dir[68] = "C:\\DESKTOP\\";
  EXPECT_EQ(fm_open_entry(dir, "ONE.LNK", FM_OPENING), OPEN_HANDLED);
  // A count of 2 shows that the reload came after the program ended, as TWO.LNK did not exist
  // before MAKE ran.
  ASSERT_EQ(shortcut_count, 2);
  EXPECT_TRUE(boxes.empty());

  // Without an association the dialog opens, and the desktop is read again too.
  remove_file("DESKTOP/TWO.LNK");
  remove_file("fileassc.dat");
  EXPECT_EQ(fm_open_entry(dir, "ONE.LNK", FM_OPENING), OPEN_HANDLED);
  EXPECT_EQ(shortcut_count, 1);
  ASSERT_NE(top(), nullptr);
  EXPECT_STREQ(top()->title, "Open file with program");
}

TEST_F(AssocTest, APathTooLongForItsBufferIsRefused) {
  char dir[100];
  // Gives 84 characters, 3 for the drive and root, 80 D and a backslash; README.TXT brings the
  // full path to 94.
  std::snprintf(dir, sizeof dir, "C:\\%s\\", std::string(80, 'D').c_str());
  // Must come before the call, since a message box does not return until it is answered.
  answer_box();
  EXPECT_EQ(fm_open_entry(dir, "README.TXT", FM_VIEWING), OPEN_HANDLED);
  EXPECT_EQ(boxes, std::vector<std::string>{"Error: Path too long!"});
  EXPECT_EQ(window_count, 0u);
}

TEST_F(AssocTest, ADialogThatCannotBeBuiltLeavesNothingBehind) {
  // Passes the opening as a function, not a finished window, so that the fixture can make the call
  // itself while the opening is made to fail.
  expect_clean_open_failures([] { return open_with_open("C:\\X.XYZ"); });
}

}  // namespace
