// File operations: the clipboard, pasting files (bytes, the replace
// question, a paste onto the source itself, a Cut), pasting and deleting
// directories through XCOPY and DELTREE (stand-ins that log what they were
// given), deleting files, the path comparison that guards them, the
// Create directory and Rename dialogs, and with the real companions: the
// same file by two names, read-only drives and copies that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/keys.h"
#include "core/settings.h"
#include "core/window.h"
#include "fileman/fileman.h"
#include "fileman/fileops.h"
#include "platform/dos.h"
#include "support/desktop_fixture.h"
#include "support/file_size_limit.h"
#include "support/scratch_mount.h"
#include "ui/msgbox.h"
#include "ui/widget.h"

namespace fs = std::filesystem;

namespace {

// A message box holds up the call that opened it, so the tests plan their key presses first and
// then call fm_paste or fm_delete. The planned steps are taken in the order they were queued, and
// boxes collects what was asked, so a test can check both the wording and the order of the
// questions.
class FileOpsTest : public DesktopFixture {
 protected:
  void SetUp() override {
    DesktopFixture::SetUp();
    install_interrupt_handlers();
    path_env = "C:\\BIN";
    install_logger("BIN/XCOPY.COM", "XCOPY");
    install_logger("BIN/DELTREE.COM", "DELTREE");
  }

  // A stand-in program that appends "NAME a|b|" to LOG.TXT.
  void install_logger(const std::string& file, const std::string& name) {
    // The shell's printf repeats its format for each argument, so the arguments p, q and /E give
    // "XCOPY p|q|/E|" and a line end. The bars show where one argument stops, and appending keeps
    // the order in which several programs ran.
    write_file(file, "#!/bin/sh\n{ printf '" + name + " '; printf '%s|' \"$@\"; echo; } >> '" +
                         host_path("LOG.TXT").string() + "'\n");
    fs::permissions(host_path(file), fs::perms::owner_all);
  }
  std::string log() { return read_file("LOG.TXT"); }
  std::string host(const std::string& name) { return host_path(name).string(); }

  // Plans the answer to the next message box (ENTER: the first button, Yes
  // or OK; ESC: no) and records it as "title: message".
  void answer(const char* key_name) {
    // A wrong key name ends this helper at once. No step is queued then, and a box opened later
    // would find no answer waiting.
    const auto k = host::pc_key_from_name(key_name);
    ASSERT_TRUE(k);
    // The first function acts and the second says when: the key is pushed once the topmost window
    // is a modal one. Pushed earlier, it could be taken by something other than the box.
    input().then(
        [this, k](host::Machine& m) {
          // The index is valid because the condition below has already checked that window_count
          // is above zero. The text is recorded before the key goes in, while the box and its
          // widgets still exist.
          const Window* box = window_list[window_count - 1];
          boxes.push_back(std::string(box->title) + ": " + box->widgets[0]->text);
          m.keyboard().push(k->ch, k->scan);
        },
        [](host::Machine&) {
          return window_count > 0 && window_list[window_count - 1]->modeless == 0;
        });
  }
  void yes() { answer("ENTER"); }
  void no() { answer("ESC"); }

  // Runs a dialog's handler with a key word, as the main loop would.
  int16_t press_in(Window* w, int16_t key_word) {
    // The handler gets a pointer and may overwrite the key it has used, so it works on a local
    // copy here.
    int16_t key = key_word;
    return w->handler(w, -HANDLER_BIAS, &key);
  }
};

using Strings = std::vector<std::string>;

// --- Clipboard and file paste ------------------------------------------------

TEST_F(FileOpsTest, PasteWithAnEmptyClipboardSaysSoAndTouchesNothing) {
  // The answer must be planned before the paste, which does not return while its box is open.
  answer_box();
  fm_paste("\\");
  EXPECT_EQ(boxes, Strings{"Info: Nothing to paste!"});
}

// The stored path is the directory and the name joined, and the name is kept a second time by
// itself. A refused call must leave all of it alone, so the second call asks for CLIP_COPY: a mode
// changed too early would show up against the expected CLIP_CUT.
TEST_F(FileOpsTest, ClipboardRecordsPathNameAndModeAndRefusesWhatDoesNotFit) {
  ASSERT_TRUE(clipboard_set("C:\\DOCS\\", "README.TXT", CLIP_CUT));
  EXPECT_STREQ(clip_path, "C:\\DOCS\\README.TXT");
  EXPECT_STREQ(clip_name, "README.TXT");
  EXPECT_EQ(clip_mode, CLIP_CUT);
  // 75 + 10 characters would not fit in 80: the old content stays.
  const std::string deep = "C:\\" + std::string(71, 'D') + "\\";
  EXPECT_FALSE(clipboard_set(deep.c_str(), "README.TXT", CLIP_COPY));
  EXPECT_STREQ(clip_path, "C:\\DOCS\\README.TXT");
  EXPECT_EQ(clip_mode, CLIP_CUT);
}

TEST_F(FileOpsTest, CopyPasteCopiesEveryByteAndKeepsTheClipboardForMorePastes) {
  // The length is passed because the text holds a zero byte, where a plain C string would end. The
  // 0x1A is the end-of-file mark of DOS text mode and the line ends are mixed, so a copy made in
  // text mode would come out cut short or altered.
  const std::string bytes("line\r\nnext\n\x1a\0tail\xff", 17);
  write_file("A/DATA.BIN", bytes);
  make_dir("B");
  make_dir("C");
  clipboard_set("C:\\A\\", "DATA.BIN", CLIP_COPY);
  fm_paste("C:\\B\\");
  // This target has no drive letter and is taken on the current drive, so the two pastes also
  // cover both forms of a directory.
  fm_paste("\\C\\");
  EXPECT_EQ(read_file("B/DATA.BIN"), bytes);
  EXPECT_EQ(read_file("C/DATA.BIN"), bytes);
  EXPECT_EQ(read_file("A/DATA.BIN"), bytes);
  EXPECT_EQ(clip_mode, CLIP_COPY);
  EXPECT_TRUE(boxes.empty());
}

// A file Cut leaves the clipboard set, unlike a directory Cut, which ends in CLIP_EMPTY. The
// second paste therefore looks for a source that has moved away, and it has to end without a box
// and without an empty file in C.
TEST_F(FileOpsTest, CutPasteMovesTheFileAndASecondPasteFindsNothing) {
  write_file("A/README.TXT", "read me");
  make_dir("B");
  make_dir("C");
  clipboard_set("C:\\A\\", "README.TXT", CLIP_CUT);
  fm_paste("C:\\B\\");
  EXPECT_EQ(read_file("B/README.TXT"), "read me");
  EXPECT_FALSE(file_exists("A/README.TXT"));
  fm_paste("C:\\C\\");
  EXPECT_FALSE(file_exists("C/README.TXT"));
  EXPECT_EQ(clip_mode, CLIP_CUT);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FileOpsTest, PastingOverAnExistingFileAsksAndOnlyYesReplacesIt) {
  write_file("A/NOTE.TXT", "new");
  clipboard_set("C:\\A\\", "NOTE.TXT", CLIP_CUT);
  write_file("B/NOTE.TXT", "old");
  // The clipboard is filled once for both pastes. The refused one must leave it usable, or the
  // second paste would have nothing to move.
  no();
  fm_paste("C:\\B\\");
  EXPECT_EQ(read_file("B/NOTE.TXT"), "old");
  EXPECT_TRUE(file_exists("A/NOTE.TXT"));  // a refused Cut keeps its source
  yes();
  fm_paste("C:\\B\\");
  EXPECT_EQ(read_file("B/NOTE.TXT"), "new");
  EXPECT_FALSE(file_exists("A/NOTE.TXT"));
  EXPECT_EQ(boxes, (Strings{"File exists!: Replace NOTE.TXT in the destination directory?",
                            "File exists!: Replace NOTE.TXT in the destination directory?"}));
}

// The destination file exists in this case too, so the check for the same file has to come before
// the replace question. A Yes there would let the copy overwrite its own source, and a Cut would
// then remove the file.
TEST_F(FileOpsTest, PastingAFileOntoItselfLeavesItWholeWhateverTheSpelling) {
  write_file("A/KEEP.TXT", "precious");
  // All five name C:\A: with and without the drive, in lower case, with a dot step, and by way of
  // B and back. The last one has to work although this test makes no directory B.
  const char* spellings[] = {"C:\\A\\", "\\A\\", "c:\\a\\", "C:\\A\\.\\", "C:\\B\\..\\A\\"};
  for (uint8_t mode : {CLIP_COPY, CLIP_CUT}) {
    for (const char* dir : spellings) {
      SCOPED_TRACE(dir);
      clipboard_set("C:\\A\\", "KEEP.TXT", mode);
      answer_box();
      fm_paste(dir);
      EXPECT_EQ(read_file("A/KEEP.TXT"), "precious");
    }
  }
  // Two modes times five spellings give ten boxes, one for each paste.
  ASSERT_EQ(boxes.size(), 10u);
  EXPECT_EQ(boxes[0], "Info: The file is already in this directory.");
}

// The source has to be found before the destination file is created. In the other order an empty
// GONE.TXT would stay behind in B.
TEST_F(FileOpsTest, AMissingSourceCreatesNothingAtTheDestination) {
  make_dir("B");
  clipboard_set("C:\\A\\", "GONE.TXT", CLIP_COPY);
  fm_paste("C:\\B\\");
  EXPECT_FALSE(file_exists("B/GONE.TXT"));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FileOpsTest, AWriteErrorIsShownAndLeavesTheDestinationAsItWasAndTheCutSourceKept) {
  // 3000 bytes fail only when the last buffer is written at closing; 100000
  // fail in the middle of the copy. A file the paste was to replace (Yes to
  // the question) keeps its old content, as on a full disk.
  for (bool replacing : {false, true}) {
    for (size_t size : {size_t{3000}, size_t{100000}}) {
      SCOPED_TRACE(std::to_string(size) + (replacing ? " replacing" : ""));
      write_file("A/BIG.DAT", std::string(size, 'q'));
      // B is emptied for each round, so that the count of its entries below reflects this round
      // alone.
      remove_file("B");
      make_dir("B");
      if (replacing) write_file("B/BIG.DAT", "the old file");
      clipboard_set("C:\\A\\", "BIG.DAT", CLIP_CUT);
      // The order matters: the replace question comes up first and takes the Yes, and the error
      // box takes the next answer.
      if (replacing) yes();
      answer_box();
      {
        // The limit ends with this inner block. It must be gone before the next round, which
        // writes a source file larger than 1000 bytes.
        FileSizeLimit limit(1000);
        fm_paste("C:\\B\\");
      }
      ASSERT_FALSE(boxes.empty());
      EXPECT_EQ(boxes.back(), "Error: Error 20 when writing file!");
      // A Cut may remove its source only after the copy has been written and closed without error.
      // With 3000 bytes the failure shows at closing, so a check of the writes alone would lose
      // the file.
      EXPECT_EQ(read_file("A/BIG.DAT"), std::string(size, 'q'));
      // No half copy passes for the file, and nothing else is left there.
      EXPECT_EQ(std::distance(fs::directory_iterator(host_path("B")), {}), replacing ? 1 : 0);
      if (replacing) {
        EXPECT_EQ(read_file("B/BIG.DAT"), "the old file");
      }
    }
  }
}

// --- Directory paste -----------------------------------------------------------

TEST_F(FileOpsTest, DirectoryCopyRunsXcopyWithPlainPathsAndEmptiesTheClipboard) {
  make_dir("SRC/SUB");
  make_dir("DEST");
  // The trailing backslash on the name is what marks the entry as a directory and leads the paste
  // to XCOPY.
  clipboard_set("C:\\SRC\\", "SUB\\", CLIP_COPY);
  yes();
  fm_paste("C:\\DEST\\");
  EXPECT_EQ(boxes, Strings{"Copy directory: Copy directory SUB\\ using XCOPY?"});
  EXPECT_TRUE(fs::is_directory(host_path("DEST/SUB")));
  // Both paths arrive without their final backslash. The /E makes XCOPY take empty subdirectories
  // along as well.
  EXPECT_EQ(log(), "XCOPY " + host("SRC/SUB") + "|" + host("DEST/SUB") + "|/E|\n");
  // The mode alone says that the clipboard is empty. The name and the path keep their text, less
  // the backslash that was taken off for the command line.
  EXPECT_EQ(clip_mode, CLIP_EMPTY);
  EXPECT_STREQ(clip_name, "SUB");
  EXPECT_STREQ(clip_path, "C:\\SRC\\SUB");
}

TEST_F(FileOpsTest, DirectoryCutRunsXcopyThenDeltreeWithoutYes) {
  make_dir("SRC/SUB");
  make_dir("DEST");
  clipboard_set("C:\\SRC\\", "SUB\\", CLIP_CUT);
  yes();
  fm_paste("C:\\DEST\\");
  // DELTREE must come second, since it removes the source that XCOPY reads. It gets no /Y here, so
  // it puts its own question before the tree goes.
  EXPECT_EQ(log(), "XCOPY " + host("SRC/SUB") + "|" + host("DEST/SUB") + "|/E|\n" +
                       "DELTREE " + host("SRC/SUB") + "|\n");
  EXPECT_EQ(clip_mode, CLIP_EMPTY);
}

TEST_F(FileOpsTest, DirectoryPasteDeclinedOrIntoItselfRunsNothingAndKeepsTheClipboard) {
  make_dir("SRC/SUB/DEEP");
  // The first target is for the declined question. The others are the source's parent, where the
  // copy would be the source itself, then the source, then a directory inside it, where the copy
  // would go on feeding on its own output.
  const char* targets[] = {"C:\\DEST\\", "C:\\SRC\\", "C:\\SRC\\SUB\\", "\\SRC\\SUB\\DEEP\\"};
  for (const char* dir : targets) {
    SCOPED_TRACE(dir);
    clipboard_set("C:\\SRC\\", "SUB\\", CLIP_CUT);
    // This compares pointers, not text. It works because dir is taken from the same array.
    if (dir == targets[0]) {
      no();
    } else {
      yes();
      answer_box();
    }
    fm_paste(dir);
    EXPECT_EQ(clip_mode, CLIP_CUT);
    EXPECT_STREQ(clip_name, "SUB\\");
  }
  EXPECT_EQ(log(), "");
  EXPECT_TRUE(fs::is_directory(host_path("SRC/SUB/DEEP")));
  // The declined paste shows one box and each of the other three shows a question and an error: 1
  // + 3 * 2 = 7. Index 2 is thus the error for C:\SRC\.
  ASSERT_EQ(boxes.size(), 7u);
  EXPECT_EQ(boxes[2], "Error: Cannot copy a directory into itself!");
}

TEST_F(FileOpsTest, ADirectoryCutThatXcopyCannotDoNeverReachesDeltree) {
  // Paths too long for XCOPY's command line, or no XCOPY at all: nothing
  // runs, nothing is made, and the Cut stays on the clipboard.
  const std::string deep = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\";
  make_dir("AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/SUB");
  make_dir("DEST/GGGGGGGG/HHHHHHHH/IIIIIIII/JJJJJJJJ/KKKKKKKK/LLLLLLLL");
  clipboard_set(deep.c_str(), "SUB\\", CLIP_CUT);
  yes();
  answer_box();
  // The source path has 60 characters and the target with SUB has 65. With /E and the blanks
  // between them that is about 130, more than the 126 a DOS command line can carry, although each
  // path fits the clipboard's 80 by itself.
  fm_paste("C:\\DEST\\GGGGGGGG\\HHHHHHHH\\IIIIIIII\\JJJJJJJJ\\KKKKKKKK\\LLLLLLLL\\");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "Error: The paths are too long for XCOPY!");
  // The length must be checked before the target directory is made, or the refused paste would
  // leave an empty SUB behind.
  EXPECT_FALSE(fs::exists(host_path("DEST/GGGGGGGG/HHHHHHHH/IIIIIIII/JJJJJJJJ/KKKKKKKK/LLLLLLLL/SUB")));

  fs::remove(host_path("BIN/XCOPY.COM"));
  make_dir("SRC/SUB");
  make_dir("DEST");
  clipboard_set("C:\\SRC\\", "SUB\\", CLIP_CUT);
  yes();
  answer_box();
  fm_paste("C:\\DEST\\");
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[3], "Error: Cannot find XCOPY");
  // The same order holds for a missing program: XCOPY is looked up before anything is created. The
  // box count of 4 includes the two from the first half, since boxes is not cleared in between.
  EXPECT_FALSE(fs::exists(host_path("DEST/SUB")));
  EXPECT_EQ(clip_mode, CLIP_CUT);
  EXPECT_STREQ(clip_name, "SUB\\");
  EXPECT_STREQ(clip_path, "C:\\SRC\\SUB\\");
  EXPECT_EQ(log(), "");
}

TEST_F(FileOpsTest, AFailedXcopyShowsTheErrorRunsNoDeltreeAndPutsTheClipboardBack) {
  // XCOPY that logs and then fails, as on a full disk.
  write_file("BIN/XCOPY.COM", "#!/bin/sh\necho XCOPY >> '" + host("LOG.TXT") + "'\nexit 5\n");
  make_dir("SRC/SUB");
  make_dir("DEST");
  for (uint8_t mode : {CLIP_COPY, CLIP_CUT, CLIP_CUT}) {  // the second Cut: Paste again
    SCOPED_TRACE(mode);
    boxes.clear();
    // The third round skips this call because clip_mode is already CLIP_CUT. It pastes from what
    // the failed second round put back, which shows that the restored clipboard really works.
    if (mode == CLIP_COPY || clip_mode != CLIP_CUT) clipboard_set("C:\\SRC\\", "SUB\\", mode);
    yes();
    answer_box();
    fm_paste("C:\\DEST\\");
    EXPECT_EQ(boxes, (Strings{"Copy directory: Copy directory SUB\\ using XCOPY?",
                              "Error: The directory was not copied completely."}));
    // The backslashes come off for the command line and have to return after a failure. Without
    // them the next paste would take SUB for a file.
    EXPECT_STREQ(clip_path, "C:\\SRC\\SUB\\");
    EXPECT_STREQ(clip_name, "SUB\\");
    EXPECT_EQ(clip_mode, mode);
  }
  // Three rounds, three lines. A DELTREE line here would mean that a Cut had removed a source
  // whose copy was incomplete.
  EXPECT_EQ(log(), "XCOPY\nXCOPY\nXCOPY\n") << "never DELTREE";
  EXPECT_TRUE(fs::is_directory(host_path("SRC/SUB")));
}

TEST_F(FileOpsTest, DotDirectoryEntriesAreNeverPasted) {
  // ".." would copy the whole parent into the destination's parent, and a
  // Cut would then delete that parent; "." would spill the directory's
  // entries straight into the destination.
  make_dir("SRC/SUB");
  make_dir("DEST");
  for (const char* entry : {"..\\", ".\\"}) {
    SCOPED_TRACE(entry);
    boxes.clear();
    // The entry is put on the clipboard as it would come from a listing of SUB. The name itself is
    // refused, since joined to the path it points somewhere other than an entry of SUB.
    clipboard_set("C:\\SRC\\SUB\\", entry, CLIP_CUT);
    yes();
    answer_box();
    fm_paste("C:\\DEST\\");
    EXPECT_EQ(clip_mode, CLIP_CUT);
    EXPECT_STREQ(clip_name, entry);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "Error: Cannot copy the . and .. entries!");
  }
  EXPECT_EQ(log(), "");
  EXPECT_TRUE(fs::is_directory(host_path("SRC/SUB")));
}

TEST_F(FileOpsTest, DirectoryPasteWithoutMemoryFailsAndKeepsTheClipboard) {
  clipboard_set("C:\\SRC\\", "SUB\\", CLIP_COPY);
  // Each round makes a different allocation fail. In the later round a block may already be held,
  // and the equal block counts show that it is given back.
  for (unsigned n : {1u, 2u}) {
    const size_t before = live_blocks();
    fail_allocation_after(n);
    EXPECT_FALSE(fm_paste_dir("C:\\DEST\\"));
    // The failure is switched off before the checks, whose own strings may need memory.
    fail_allocation_after(0);
    EXPECT_EQ(live_blocks(), before);
    EXPECT_STREQ(clip_name, "SUB\\");
    EXPECT_EQ(clip_mode, CLIP_COPY);
  }
  EXPECT_EQ(log(), "");
}

// --- Delete ----------------------------------------------------------------------

TEST_F(FileOpsTest, DeletingAFileAsksAndOnlyYesDeletesIt) {
  write_file("A/OLD.TXT", "x");
  // fm_delete takes a name it can write to, because it cuts the backslash off a directory entry. A
  // string literal would not do.
  char entry[] = "OLD.TXT";
  no();
  fm_delete("C:\\A\\", entry);
  EXPECT_TRUE(file_exists("A/OLD.TXT"));
  yes();
  fm_delete("C:\\A\\", entry);
  EXPECT_FALSE(file_exists("A/OLD.TXT"));
  EXPECT_EQ(boxes, (Strings{"Delete file: Delete file OLD.TXT?", "Delete file: Delete file OLD.TXT?"}));
}

TEST_F(FileOpsTest, AFileThatCannotBeDeletedIsReported) {
  char entry[] = "GONE.TXT";
  yes();
  // The deletion is asked about before anyone notices that the file is missing, so two answers are
  // needed. Error 2 is the DOS code for a file not found.
  answer_box();
  fm_delete("C:\\", entry);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "Error: Error 2 when deleting file");
}

TEST_F(FileOpsTest, DeletingADirectoryRunsDeltreeWithYesOnItsPlainName) {
  make_dir("A/SUB");
  char entry[] = "SUB\\";
  yes();
  // No answer for DELTREE is planned. The user has agreed in the box already, and /Y keeps the
  // program from asking again, unlike the DELTREE run of a Cut.
  fm_delete("C:\\A\\", entry);
  EXPECT_STREQ(entry, "SUB");  // the slot's name loses its backslash
  EXPECT_EQ(boxes, Strings{"Delete directory: Delete directory SUB using DELTREE?"});
  EXPECT_EQ(log(), "DELTREE " + host("A/SUB") + "|/Y|\n");
}

TEST_F(FileOpsTest, DeclinedOrDotDirectoryDeletesRunNothing) {
  make_dir("A/SUB");
  char sub[] = "SUB\\", dot[] = ".\\", dotdot[] = "..\\";
  no();
  fm_delete("C:\\A\\", sub);
  // The dot entries are refused without a question, so one answer each is enough. A paste of such
  // an entry asks first and refuses afterwards.
  answer_box();
  fm_delete("C:\\A\\", dot);
  answer_box();
  fm_delete("C:\\A\\", dotdot);
  EXPECT_EQ(log(), "");
  EXPECT_EQ(boxes, (Strings{"Delete directory: Delete directory SUB using DELTREE?",
                            "Error: Cannot delete the . and .. entries!",
                            "Error: Cannot delete the . and .. entries!"}));
}

// --- Path comparison ---------------------------------------------------------------

struct PathCase {
  const char* a;
  const char* b;
  bool same;
  // A directory counts as lying within itself, so cases with same set have within set too. The
  // relation has a direction: C:\A\B lies in C:\A and not the other way round.
  bool within;  // a lies in b
};

TEST_F(FileOpsTest, PathsCompareByThePlaceTheyName) {
  make_dir("WORK");
  // The relative cases depend on this current directory: SUB becomes C:\WORK\SUB, and C:..\X
  // climbs out of WORK to C:\X.
  ASSERT_EQ(dos_change_directory("\\WORK"), 0);
  const PathCase cases[] = {
      {"C:\\A\\", "c:\\a", true, true},
      {"\\A", "C:\\A", true, true},
      {"C:/A/B/..", "C:\\A", true, true},
      {"C:\\A\\.\\B", "C:\\A\\B\\", true, true},
      {"SUB", "C:\\WORK\\SUB", true, true},  // relative to the current directory
      {"C:..\\X", "C:\\X", true, true},
      {"C:\\..\\..", "C:\\", true, true},  // never above the root
      {"C:\\A", "D:\\A", false, false},
      {"C:\\A\\B", "C:\\A", false, true},
      {"C:\\AB", "C:\\A", false, false},
      {"C:\\A", "C:\\A\\B", false, false},
      {"C:\\X\\Y", "C:\\", false, true},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(same_dos_path(c.a, c.b), c.same);
    EXPECT_EQ(dos_path_within(c.a, c.b), c.within);
  }
}

// --- Create directory dialog ------------------------------------------------------

TEST_F(FileOpsTest, CreateDirectoryDialogShowsItsTextsAndEnterInTheFieldCreates) {
  make_dir("A");
  Window* w = mkdir_open("C:\\A\\");
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->title, "Create directory");
  EXPECT_EQ(w->width, 200);
  EXPECT_EQ(w->height, 110);
  ASSERT_EQ(w->widget_count, 5);
  EXPECT_STREQ(w->widgets[2]->text, "Create new subdirectory to");
  EXPECT_STREQ(w->widgets[3]->text, "C:\\A\\");
  EXPECT_STREQ(w->widgets[4]->text, "with the \x11name:");
  EXPECT_EQ(w->zone_count, 2);
  const uint16_t before = window_count;
  // The keys are queued first because pressing the hot key starts editing in the field, and that
  // runs until Enter, Tab or Esc inside the same handler call.
  input().key("N").key("E").key("W").key("ENTER");
  // The letter n works because the byte \x11 stands before it in the label "name:". Enter in the
  // field goes straight on to create the directory, and -101 reports that the window is gone.
  EXPECT_EQ(press_in(w, 'n'), -101);
  EXPECT_TRUE(fs::is_directory(host_path("A/NEW")));
  EXPECT_EQ(window_count, before - 1);
  EXPECT_EQ(fs_changed, 1);
}

TEST_F(FileOpsTest, CreateDirectoryDialogStaysOpenAfterTabOrEsc) {
  Window* w = mkdir_open("C:\\");
  ASSERT_NE(w, nullptr);
  // Each round types one more X, and neither Tab nor Esc takes the text back. After two rounds the
  // field holds XX, the name of the directory made below.
  for (const char* end : {"TAB", "ESC"}) {
    SCOPED_TRACE(end);
    input().key("X").key(end);
    // This result says that the window is still open. After a result that reports it destroyed, w
    // must not be used again.
    EXPECT_EQ(press_in(w, 'N'), 0 + HANDLER_BIAS);
    EXPECT_EQ(window_list[window_count - 1], w);
    EXPECT_FALSE(fs::exists(host_path("X")));
    EXPECT_EQ(fs_changed, 0);
  }
  // Go creates what the field holds.
  int16_t key = 13;
  EXPECT_EQ(w->handler(w, -HANDLER_BIAS, &key), HANDLER_DESTROYED);
  // The key that closed the dialog is used up, so the caller cannot hand the same Enter to the
  // next window.
  EXPECT_EQ(key, KEY_NONE);
  EXPECT_TRUE(fs::is_directory(host_path("XX")));
}

TEST_F(FileOpsTest, CreateDirectoryFailureIsReportedAndStillClosesTheDialog) {
  make_dir("A/OLD");
  Window* w = mkdir_open("C:\\A\\");
  ASSERT_NE(w, nullptr);
  // The name is put straight into the field's buffer, which skips the editing and leaves just the
  // creation to test.
  std::strcpy(w->widgets[0]->text, "OLD");
  answer_box();
  // Here the action is started by the number 1 instead of a key, and the key pointer may then be
  // null.
  EXPECT_EQ(w->handler(w, 1, nullptr), -101);
  ASSERT_EQ(boxes.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix. The code itself is left open and is shown if the check fails.
  EXPECT_EQ(boxes[0].rfind("Error: Error ", 0), 0u) << boxes[0];
  EXPECT_NE(boxes[0].find(" when creating directory"), std::string::npos);
  // The change mark is set even though nothing was created, so a failure also counts as a reason
  // to look at the disk again.
  EXPECT_EQ(fs_changed, 1);
}

// --- Rename dialog --------------------------------------------------------------------

TEST_F(FileOpsTest, RenameDialogShowsItsTextsAndGoRenamesAFile) {
  write_file("A/OLD.TXT", "x");
  Window* w = rename_open("C:\\A\\", "OLD.TXT");
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->title, "Change file name");
  EXPECT_EQ(w->height, 130);
  ASSERT_EQ(w->widget_count, 7);
  const char* texts[] = {"Change file name from", "OLD.TXT", "\x11to:", "in ", "C:\\A\\"};
  // The first two widgets are passed over. The five texts sit at indexes 2 to 6, which together
  // make the count of 7.
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(w->widgets[2 + i]->text, texts[i]);
  EXPECT_EQ(w->widgets[6]->x, 30);
  input().key("N").key("E").key("W").key(".").key("T").key("X").key("T").key("ENTER");
  EXPECT_EQ(press_in(w, 'T'), -101);
  EXPECT_EQ(read_file("A/NEW.TXT"), "x");
  EXPECT_FALSE(file_exists("A/OLD.TXT"));
  EXPECT_EQ(fs_changed, 1);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FileOpsTest, RenamingADirectoryEntryUsesThePlainPaths) {
  write_file("A/SUB/IN.TXT", "x");
  Window* w = rename_open("C:\\A\\", "SUB\\");
  ASSERT_NE(w, nullptr);
  // Both names end in a backslash here, the entry's and the typed one. Both must lose it before
  // the rename, and the file inside has to turn up under the new directory.
  std::strcpy(w->widgets[0]->text, "NEWSUB\\");
  EXPECT_EQ(w->handler(w, 1, nullptr), -101);
  EXPECT_EQ(read_file("A/NEWSUB/IN.TXT"), "x");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FileOpsTest, RenameToAnEmptyNameFailsWithItsCodeAndStillMarksTheChange) {
  write_file("A/OLD.TXT", "x");
  Window* w = rename_open("C:\\A\\", "OLD.TXT");
  ASSERT_NE(w, nullptr);
  // Nothing is typed, so the name field is still empty when the action runs. The empty name
  // reaches the rename and comes back as an error, not as a silent close.
  answer_box();
  EXPECT_EQ(w->handler(w, 1, nullptr), -101);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("Error: Error ", 0), 0u) << boxes[0];
  EXPECT_NE(boxes[0].find(" when trying to rename file"), std::string::npos);
  EXPECT_TRUE(file_exists("A/OLD.TXT"));
  EXPECT_EQ(fs_changed, 1);
}

TEST_F(FileOpsTest, DialogsThatCannotBeBuiltLeaveNoWindowAndNoLeak) {
  struct Opener {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    Window* (*open)();
  };
  const Opener openers[] = {
      {"mkdir", [] { return mkdir_open("C:\\"); }},
      {"rename", [] { return rename_open("C:\\", "X.TXT"); }},
  };
  for (const Opener& o : openers) {
    SCOPED_TRACE(o.name);
    expect_clean_open_failures(o.open);
  }
}

// --- With the real XCOPY and DELTREE ------------------------------------------------

// The companions from the runtime directory, on drive R: along the PATH.
class CompanionPasteTest : public FileOpsTest {
 protected:
  void configure(host::Options& options) override {
    // The drive has to be in the options before the machine starts, so it is added here and not in
    // SetUp.
    options.drives.push_back({'R', ORVANDEL_RUNTIME_DIR});
  }
  void SetUp() override {
    FileOpsTest::SetUp();
    if (!fs::exists(fs::path(ORVANDEL_RUNTIME_DIR) / "XCOPY.EXE") ||
        !fs::exists(fs::path(ORVANDEL_RUNTIME_DIR) / "DELTREE.EXE"))
      GTEST_SKIP() << "the companions are not built";
    path_env = "R:\\";
  }
  // Answers DELTREE's question on the text screen.
  void answer_deltree(const char* key_name) {
    const auto k = host::pc_key_from_name(key_name);
    ASSERT_TRUE(k);
    // DELTREE is a text program and opens no window, so this step waits for its prompt on the text
    // screen. The letter is followed by Enter, because the answer is read as a line.
    input().then(
        [k](host::Machine& m) {
          m.keyboard().push(k->ch, k->scan);
          m.keyboard().push(KEY_ENTER, SCAN_ENTER);
        },
        [this](host::Machine&) { return text_screen().find("[yn]") != std::string::npos; });
  }
};

TEST_F(CompanionPasteTest, CutOfADirectoryMovesTheWholeTreeOnceDeltreeIsAnswered) {
  write_file("SRC/TREE/A.TXT", "a");
  write_file("SRC/TREE/SUB/B.TXT", "b");
  // An empty directory is copied only because of the /E switch, so its arrival shows that the
  // switch reached the real XCOPY.
  make_dir("SRC/TREE/EMPTY");
  make_dir("DEST");
  clipboard_set("C:\\SRC\\", "TREE\\", CLIP_CUT);
  yes();
  answer_deltree("y");
  fm_paste("C:\\DEST\\");
  EXPECT_EQ(read_file("DEST/TREE/A.TXT"), "a");
  EXPECT_EQ(read_file("DEST/TREE/SUB/B.TXT"), "b");
  EXPECT_TRUE(fs::is_directory(host_path("DEST/TREE/EMPTY")));
  EXPECT_FALSE(fs::exists(host_path("SRC/TREE")));
  // DELTREE takes the tree it was given and leaves the parent, even when the parent is now empty.
  EXPECT_TRUE(fs::is_directory(host_path("SRC")));
  EXPECT_EQ(clip_mode, CLIP_EMPTY);
}

TEST_F(CompanionPasteTest, DeletingADirectoryEntryRemovesOnlyThatTree) {
  write_file("A/SUB/DEEP/X.TXT", "x");
  write_file("A/KEEP.TXT", "k");
  char entry[] = "SUB\\";
  yes();
  fm_delete("C:\\A\\", entry);
  EXPECT_FALSE(fs::exists(host_path("A/SUB")));
  EXPECT_EQ(read_file("A/KEEP.TXT"), "k");
}

// --- Long names kept; names that stay put ------------------------------------------

TEST_F(CompanionPasteTest, CopiesOfLongNamedEntriesKeepTheLongNames) {
  write_file("A/Meeting notes final version.txt", "minutes");
  write_file("A/Project plans/a.txt", "a");
  write_file("A/Project plans/Sub folder/b.txt", "b");
  make_dir("B");
  // The clipboard holds the short alias, as a DOS listing gives it: six letters, a tilde and a
  // number. The copy still has to arrive under the long name.
  clipboard_set("C:\\A\\", "MEETIN~1.TXT", CLIP_COPY);
  fm_paste("C:\\B\\");
  EXPECT_EQ(read_file("B/Meeting notes final version.txt"), "minutes");
  // The copy answers to the name it was made under: a second paste asks.
  no();
  fm_paste("C:\\B\\");
  EXPECT_EQ(boxes, Strings{"File exists!: Replace MEETIN~1.TXT in the destination directory?"});

  boxes.clear();
  clipboard_set("C:\\A\\", "PROJEC~1\\", CLIP_CUT);
  yes();
  answer_deltree("y");
  fm_paste("C:\\B\\");
  EXPECT_EQ(read_file("B/Project plans/a.txt"), "a");
  EXPECT_EQ(read_file("B/Project plans/Sub folder/b.txt"), "b");
  EXPECT_FALSE(file_exists("A/Project plans"));
  // B should hold the long-named file and the long-named directory. A copy made under an alias, or
  // a target directory created under one before XCOPY ran, would raise the count above 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(host_path("B")), {}), 2) << "nothing under the aliases";
}

TEST_F(CompanionPasteTest, ATargetWhoseOwnEntryAnswersToTheAliasIsTheTarget) {
  write_file("A/Meeting notes final version.txt", "minutes");
  write_file("C/Meeting agenda.txt", "agenda");  // C:'s own MEETIN~1.TXT
  clipboard_set("C:\\A\\", "MEETIN~1.TXT", CLIP_COPY);
  yes();
  fm_paste("C:\\C\\");
  EXPECT_EQ(boxes, Strings{"File exists!: Replace MEETIN~1.TXT in the destination directory?"});
  // The alias is looked up in the target directory, where it means another file. That file gets
  // the new content and keeps its own long name, so C still has one entry.
  EXPECT_EQ(read_file("C/Meeting agenda.txt"), "minutes");
  EXPECT_EQ(std::distance(fs::directory_iterator(host_path("C")), {}), 1);
}

// Delete LONGFI~1.TXT, paste another folder's LONGFI~1.TXT, edit it, paste
// again: the question comes, and No keeps the edit.
TEST_F(CompanionPasteTest, APasteUnderADeletedEntrysAliasAsksBeforeItReplacesTheEdit) {
  write_file("A/Long file a.txt", "source");
  write_file("B/Long file b.txt", "b");
  char entry[] = "LONGFI~1.TXT";
  yes();
  fm_delete("C:\\B\\", entry);
  ASSERT_FALSE(file_exists("B/Long file b.txt"));
  clipboard_set("C:\\A\\", "LONGFI~1.TXT", CLIP_COPY);
  // No question comes this time, because the entry that held the alias in B has just been deleted.
  fm_paste("C:\\B\\");
  EXPECT_EQ(read_file("B/Long file a.txt"), "source");
  write_file("B/Long file a.txt", "edited");
  boxes.clear();
  no();
  fm_paste("C:\\B\\");
  // The alias now has to lead to the pasted Long file a.txt. If it still pointed at the deleted
  // file, the target would look free and the edit would be overwritten without a question.
  EXPECT_EQ(boxes, Strings{"File exists!: Replace LONGFI~1.TXT in the destination directory?"});
  EXPECT_EQ(read_file("B/Long file a.txt"), "edited");
}

// DELTREE on a stale alias after a host change deletes nothing the user
// never named.
TEST_F(CompanionPasteTest, DeltreeOnAStaleDirectoryAliasDeletesNothing) {
  write_file("E/Long dir one/keep.txt", "k");
  // This lookup ties the alias to Long dir one. The rename on the host then takes that directory
  // away, and a different one appears whose real name is LONGDI~1.
  ASSERT_EQ(dos_get_attributes("C:\\E\\LONGDI~1", nullptr), 0);
  fs::rename(host_path("E/Long dir one"), host_path("E/Other"));
  write_file("E/LONGDI~1/theirs.txt", "t");
  char entry[] = "LONGDI~1\\";
  yes();
  std::string said;
  input().then(
      [this, &said](host::Machine& m) {
        // The screen is saved before the key goes in, since the program ends after it and its text
        // may be gone. The string is captured by reference, so it is declared before the call that
        // fills it.
        said = text_screen();
        m.keyboard().push(KEY_ENTER, SCAN_ENTER);
      },
      [this](host::Machine&) { return text_screen().find("Press any key") != std::string::npos; });
  fm_delete("C:\\E\\", entry);
  EXPECT_NE(said.find("Cannot find"), std::string::npos) << said;
  EXPECT_EQ(read_file("E/LONGDI~1/theirs.txt"), "t");
  EXPECT_EQ(read_file("E/Other/keep.txt"), "k");
}

// --- Deletes that can be undone ---------------------------------------------------

// This test process's own Trash (support_env/test_home.cpp gives it a HOME and
// XDG_DATA_HOME of its own), emptied for each test; the names in files/.
class TrashPasteTest : public CompanionPasteTest {
 protected:
  void SetUp() override {
    CompanionPasteTest::SetUp();
    const char* data = std::getenv("XDG_DATA_HOME");
    // This check has to stand before remove_all. If the variable were unset or pointed to the
    // user's own data directory, the next lines would empty a real Trash; a failed assertion
    // leaves SetUp before that.
    ASSERT_TRUE(data && std::string(data).find("/orvandel-home-") != std::string::npos) << "a real Trash?";
    trash_ = fs::path(data) / "Trash";
    fs::remove_all(trash_);
  }
  Strings trashed() const {
    Strings names;
    // Before the first deletion there may be no files directory at all, and iterating over a
    // missing one would throw. The names are sorted below because a directory comes in no fixed
    // order.
    if (fs::exists(trash_ / "files"))
      for (const auto& e : fs::directory_iterator(trash_ / "files")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string info(const std::string& name) const {
    // A deleted entry NAME has its record in info/NAME.trashinfo. If there is none, the stream
    // stays empty and so does the result.
    std::ifstream in(trash_ / "info" / (name + ".trashinfo"));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path trash_;
};

TEST_F(TrashPasteTest, TheDeleteCommandsFilesAndTreesGoToTheTrashAndAMovesRemovalsDoNot) {
  write_file("A/MOVED.TXT", "moved");
  write_file("A/MTREE/X.TXT", "x");
  write_file("A/NOTE.TXT", "note");
  write_file("A/TREE/SUB/IN.TXT", "in");
  make_dir("B");
  // A Cut's removal of its source, file and tree: the data lives on at the
  // target, and nothing goes to the Trash.
  clipboard_set("C:\\A\\", "MOVED.TXT", CLIP_CUT);
  fm_paste("C:\\B\\");
  clipboard_set("C:\\A\\", "MTREE\\", CLIP_CUT);
  yes();
  // The Cut's DELTREE asks on the text screen, while the Delete command further down passes /Y and
  // needs no such answer.
  answer_deltree("y");
  fm_paste("C:\\B\\");
  EXPECT_EQ(read_file("B/MOVED.TXT"), "moved");
  EXPECT_EQ(read_file("B/MTREE/X.TXT"), "x");
  EXPECT_FALSE(file_exists("A/MOVED.TXT"));
  EXPECT_FALSE(file_exists("A/MTREE"));
  EXPECT_EQ(trashed(), Strings{});

  // The Delete command: the same questions, and both into the Trash.
  boxes.clear();
  char file[] = "NOTE.TXT";
  char tree[] = "TREE\\";
  yes();
  fm_delete("C:\\A\\", file);
  yes();
  fm_delete("C:\\A\\", tree);
  EXPECT_EQ(boxes, (Strings{"Delete file: Delete file NOTE.TXT?",
                            "Delete directory: Delete directory TREE using DELTREE?"}));
  EXPECT_FALSE(file_exists("A/NOTE.TXT"));
  EXPECT_FALSE(file_exists("A/TREE"));
  // The tree counts as one entry. It was moved as a whole and not file by file, so it can be put
  // back in one step.
  EXPECT_EQ(trashed(), (Strings{"NOTE.TXT", "TREE"}));
  // The Path line has to hold the full host path of the original, since that is where a restore
  // would put the entry.
  EXPECT_NE(info("NOTE.TXT").find("Path=" + host("A/NOTE.TXT") + "\n"), std::string::npos) << info("NOTE.TXT");
  EXPECT_NE(info("TREE").find("Path=" + host("A/TREE") + "\n"), std::string::npos) << info("TREE");
  // read_file expects a path relative to the root of C:, so the Trash path is first rewritten as
  // one that climbs out of that root.
  EXPECT_EQ(read_file((trash_ / "files" / "TREE" / "SUB" / "IN.TXT").lexically_relative(host_path("")).string()),
            "in");
  // Deletes after the command are DOS's own again: gone for good.
  write_file("A/LATER.TXT", "later");
  // The Trash must apply just while the Delete command runs. If it stayed on, this direct DOS
  // deletion would add a third name to the list.
  EXPECT_EQ(dos_delete_file("C:\\A\\LATER.TXT"), 0);
  EXPECT_EQ(trashed(), (Strings{"NOTE.TXT", "TREE"}));
}

class NoTrashTest : public TrashPasteTest {
  void configure(host::Options& options) override {
    TrashPasteTest::configure(options);
    // The remaining set-up is shared, so the Trash is still found and emptied, and an entry that
    // landed there in spite of the option would be seen.
    options.trash = false;
  }
};

TEST_F(NoTrashTest, WithTheTrashTurnedOffTheDeleteCommandDeletesForGood) {
  write_file("A/NOTE.TXT", "note");
  write_file("A/TREE/IN.TXT", "in");
  char file[] = "NOTE.TXT";
  char tree[] = "TREE\\";
  yes();
  fm_delete("C:\\A\\", file);
  yes();
  fm_delete("C:\\A\\", tree);
  EXPECT_FALSE(file_exists("A/NOTE.TXT"));
  EXPECT_FALSE(file_exists("A/TREE"));
  EXPECT_EQ(trashed(), Strings{});
}

// --- The same file by two names; read-only drives; copies that fail --------------

// C: as before; D: is C:\A again (as C:, the host root, reaches every mapped
// drive); E: is C:\RO, read-only, and C:\RO is read-only through C: too.
class DriveMapPasteTest : public CompanionPasteTest {
 protected:
  void configure(host::Options& options) override {
    CompanionPasteTest::configure(options);
    // The files are written here and not in SetUp, so that both folders exist when D: and E: are
    // mapped onto them.
    write_file("A/NOTE.TXT", "source");
    write_file("A/SUB/DEEP/IN.TXT", "in");
    write_file("RO/SUB/KEEP.TXT", "keep");
    write_file("RO/OLD.TXT", "old");
    options.drives.push_back({'D', host("A")});
    options.drives.push_back({'E', host("RO"), /*read_only=*/true});
  }
  // Every path under C:\RO with its content: what must not change.
  std::string ro_tree() {
    std::string all;
    // Directories count as well, with nothing after the equals sign, as in
    // SUB=;SUB/KEEP.TXT=keep;OLD.TXT=old; in some order. A new empty directory therefore changes
    // the result just as an edited file does.
    for (auto it = fs::recursive_directory_iterator(host_path("RO")); it != fs::recursive_directory_iterator(); ++it)
      all += it->path().lexically_relative(host_path("RO")).string() + "=" +
             (it->is_regular_file() ? read_file(it->path().lexically_relative(host_path("")).string()) : "") + ";";
    return all;
  }
  // Presses a key once the started program shows `text` on the text screen.
  void key_when_shown(const char* text) {
    input().then([](host::Machine& m) { m.keyboard().push(KEY_ENTER, SCAN_ENTER); },
                 [this, text](host::Machine&) { return text_screen().find(text) != std::string::npos; });
  }
};

TEST_F(DriveMapPasteTest, AFilePastedOntoItselfThroughAnyNameIsRefusedAndKeepsEveryByte) {
  // The link gives C:\A a second name on the same drive. No comparison of the path texts can find
  // that out, so the files themselves have to be compared.
  fs::create_directory_symlink(host_path("A"), host_path("LINKA"));
  write_file("B/NOTE.TXT", "another file of the same name");
  struct Case {
    const char* dir;
    const char* box;
  };
  const Case cases[] = {
      {"D:\\", "Info: The file is already in this directory."},          // another drive letter
      {"C:\\LINKA\\", "Info: The file is already in this directory."},   // a host link
      {".\\", "Info: The file is already in this directory."},           // relative to C:\A
  };
  ASSERT_EQ(dos_change_directory("C:\\A"), 0);
  for (uint8_t mode : {CLIP_COPY, CLIP_CUT}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.dir);
      boxes.clear();
      clipboard_set("C:\\A\\", "NOTE.TXT", mode);
      answer_box();  // whatever comes first is answered with Enter (Yes)
      fm_paste(c.dir);
      EXPECT_EQ(boxes, Strings{c.box});
      EXPECT_EQ(read_file("A/NOTE.TXT"), "source");
    }
  }
  dos_change_directory("\\");
  // A different file of the same name is replaced once asked.
  boxes.clear();
  clipboard_set("D:\\", "NOTE.TXT", CLIP_COPY);
  yes();
  fm_paste("C:\\B\\");
  EXPECT_EQ(boxes, Strings{"File exists!: Replace NOTE.TXT in the destination directory?"});
  // The name is the same, but B holds a separate file, so the refusal must not apply: after the
  // question the content is replaced.
  EXPECT_EQ(read_file("B/NOTE.TXT"), "source");
  EXPECT_EQ(read_file("A/NOTE.TXT"), "source");
}

TEST_F(DriveMapPasteTest, ADirectoryPastedIntoItselfThroughAnotherNameRunsNothing) {
  // D: is C:\A, so these targets are the parent of SUB, SUB itself and a directory inside it, all
  // written with a letter that shares no text with the source path.
  for (const char* dir : {"D:\\", "D:\\SUB\\", "D:\\SUB\\DEEP\\"}) {
    SCOPED_TRACE(dir);
    boxes.clear();
    clipboard_set("C:\\A\\", "SUB\\", CLIP_CUT);
    yes();
    answer_box();
    fm_paste(dir);
    EXPECT_EQ(boxes.back(), "Error: Cannot copy a directory into itself!");
    EXPECT_STREQ(clip_name, "SUB\\");
    EXPECT_EQ(clip_mode, CLIP_CUT);
  }
  EXPECT_EQ(read_file("A/SUB/DEEP/IN.TXT"), "in");
  // The tree still has its two entries, DEEP and IN.TXT, so no part of a copy was begun inside it.
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(host_path("A/SUB")), {}), 2);
}

TEST_F(DriveMapPasteTest, NothingOnAReadOnlyDriveChangesThroughAnyLetter) {
  write_file("SRC/NEW.TXT", "n");
  write_file("SRC/TREE/T.TXT", "t");
  const std::string before = ro_tree();
  // The second round reaches the same folder through the writable drive C:. The protection has to
  // follow the folder and not the letter used.
  for (const char* base : {"E:\\", "C:\\RO\\"}) {
    SCOPED_TRACE(base);
    const std::string b = base;
    boxes.clear();
    // Paste a file: the write-protection error, and nothing written.
    clipboard_set("C:\\SRC\\", "NEW.TXT", CLIP_CUT);
    answer_box();
    fm_paste(base);
    EXPECT_EQ(read_file("SRC/NEW.TXT"), "n");
    // Paste a directory: the kernel refuses the directory, XCOPY the copy,
    // and the Cut's source stays where it was.
    clipboard_set("C:\\SRC\\", "TREE\\", CLIP_CUT);
    // Four stops are planned in the order they come: the question, the protection box, XCOPY's own
    // wait for a key, and the closing error. A missing step would leave the paste waiting.
    yes();
    answer_box();  // write protection on making the directory
    key_when_shown("Press any key to continue");
    answer_box();  // the copy is not complete
    fm_paste(base);
    EXPECT_EQ(boxes.back(), "Error: The directory was not copied completely.");
    EXPECT_STREQ(clip_name, "TREE\\");
    EXPECT_STREQ(clip_path, "C:\\SRC\\TREE\\");
    EXPECT_EQ(clip_mode, CLIP_CUT);
    EXPECT_EQ(read_file("SRC/TREE/T.TXT"), "t");
    // Delete a directory: DELTREE refuses, and waits for a key after saying so.
    char entry[] = "SUB\\";
    yes();
    key_when_shown("Write protect error");
    // The entry is made anew in each round, because fm_delete strips its backslash and the second
    // round would otherwise ask to delete a file.
    fm_delete(base, entry);
    // Rename and create a directory: the write-protection error.
    answer_box();
    // The DOS call is made directly, without the dialog, so the single box planned above is the
    // one for write protection.
    EXPECT_NE(dos_rename((b + "OLD.TXT").c_str(), (b + "NEW.TXT").c_str()), 0);
    Window* w = mkdir_open(base);
    ASSERT_NE(w, nullptr);
    std::strcpy(w->widgets[0]->text, "MADE");
    answer_boxes(2);  // write protection, then the failure to create
    EXPECT_EQ(w->handler(w, 1, nullptr), -101);
    // The comparison covers all the attempts of the round at once: two pastes, a delete, a rename
    // and a new directory.
    EXPECT_EQ(ro_tree(), before);
  }
}

TEST_F(DriveMapPasteTest, ADirectoryCutWhoseCopyFailsKeepsTheSourceAndTheClipboard) {
  write_file("SRC/TREE/A.TXT", "a");
  write_file("SRC/TREE/BIG.BIN", std::string(200000, 'b'));
  write_file("SRC/TREE/SUB/Z.TXT", "z");
  // A.TXT and BIG.BIN can be copied here, but the directory SUB cannot be made where a file has
  // that name, so the copy fails partway.
  write_file("HELD/TREE/SUB", "a file holds the name of a directory of the copy");
  struct Case {
    const char* name;
    const char* dir;
  };
  // BIG.BIN has 200000 bytes and this disk 64 KB, so XCOPY is sure to run out of room. The mount
  // may need rights the test does not have, and then the other case still runs.
  ScratchMount small(host_path("SMALL"), "size=64k");
  std::vector<Case> cases = {{"a file holds a target name", "C:\\HELD\\"}};
  if (small.mounted()) cases.push_back({"a full disk", "C:\\SMALL\\"});
  else std::printf("[ SKIPPED  ] full small disk: cannot mount a tmpfs here\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    clipboard_set("C:\\SRC\\", "TREE\\", CLIP_CUT);
    yes();
    key_when_shown("Press any key to continue");
    answer_box();
    fm_paste(c.dir);
    EXPECT_EQ(boxes, (Strings{"Copy directory: Copy directory TREE\\ using XCOPY?",
                              "Error: The directory was not copied completely."}));
    // Part of the tree may already have reached the target, so each source file is checked by
    // content. A DELTREE run after such a copy would have lost the rest.
    EXPECT_EQ(read_file("SRC/TREE/A.TXT"), "a");
    EXPECT_EQ(read_file("SRC/TREE/BIG.BIN"), std::string(200000, 'b'));
    EXPECT_EQ(read_file("SRC/TREE/SUB/Z.TXT"), "z");
    EXPECT_STREQ(clip_name, "TREE\\");
    EXPECT_STREQ(clip_path, "C:\\SRC\\TREE\\");
    EXPECT_EQ(clip_mode, CLIP_CUT);
  }
  // With room again, a second Paste runs the directory paste again.
  make_dir("DEST");
  boxes.clear();
  yes();
  answer_deltree("y");
  // The clipboard is not set again, so this paste lives on what the failed one restored. It now
  // completes, DELTREE is answered, and the mode ends at CLIP_EMPTY.
  fm_paste("C:\\DEST\\");
  EXPECT_EQ(read_file("DEST/TREE/BIG.BIN"), std::string(200000, 'b'));
  EXPECT_FALSE(fs::exists(host_path("SRC/TREE")));
  EXPECT_EQ(clip_mode, CLIP_EMPTY);
}

}  // namespace
