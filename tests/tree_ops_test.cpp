// XCOPY and DELTREE: what /S and /E copy, DOS and host paths, links copied
// as links and never followed, the copy of a tree into itself refused, and
// deletion that asks unless /Y is given, never follows a link out of the
// tree and never takes a drive's root.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "host/dos/kernel.h"
#include "host/options.h"
#include "lib/files.h"
#include "lib/tree_ops.h"
#include "support/file_size_limit.h"
#include "support/scratch_mount.h"
#include "support/machine_fixture.h"

namespace fs = std::filesystem;
using companion::deltree;
using companion::xcopy;

namespace {

// Runs xcopy and deltree on real host directories and checks their return status, the text they
// print and what is left on disk. The fixture maps one temporary directory as C: and another as D:
// and builds a DosKernel over both, so a test can name the same file by a host path or a DOS path.
// The copy and remove helpers send everything printed to one stream that is not cleared between
// calls, so a search of it also sees the output of earlier calls in that test. Tests that need
// another drive map build a second kernel over the same directories.
class TreeOpsTest : public ::testing::Test {
 protected:
  TreeOpsTest() {
    host::Options options;
    options.drives.push_back({'C', root().string()});
    options.drives.push_back({'D', other_.path().string()});
    options.host_cwd = root().string();
    dos_ = std::make_unique<host::DosKernel>(options, nullptr);
  }
  const fs::path& root() const { return dir_.path(); }
  fs::path at(const std::string& name) const { return root() / name; }
  // The parent directories come first because ofstream does not create them. Binary mode keeps
  // every byte as given, an existing file is truncated, and the temporary stream closes at the end
  // of the statement, so the text is on disk before the next step.
  void write(const std::string& name, const std::string& text) {
    fs::create_directories(at(name).parent_path());
    std::ofstream(at(name), std::ios::binary) << text;
  }
  // A missing file reads as an empty string, the same as an empty file, so callers compare with
  // non-empty text or test for existence separately.
  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Every path under `dir`, relative, sorted, directories with a final '/'.
  std::vector<std::string> tree(const fs::path& dir) {
    // The iterator does not descend into directory links, so a link is one entry without its
    // contents. is_directory() does follow links, hence the extra is_symlink() test that keeps the
    // final slash off them. Iteration order is unspecified, so expected lists are written in
    // sorted order, with "SUB/" before "SUB/DEEP/".
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
      out.push_back(it->path().lexically_relative(dir).generic_string() +
                    (it->is_directory() && !it->is_symlink() ? "/" : ""));
    std::sort(out.begin(), out.end());
    return out;
  }
  int copy(const std::vector<std::string>& args) { return xcopy(*dos_, args, out_); }
  // With the default empty answers the stream is at its end from the start, so a prompt that
  // should not appear finds no answer instead of waiting for input.
  int remove(const std::vector<std::string>& args, const std::string& answers = "") {
    std::istringstream in(answers);
    return deltree(*dos_, args, in, out_);
  }
  // A source tree: two files, a nested file and an empty directory.
  void make_source() {
    write("SRC/A.TXT", "a");
    // The explicit length keeps the leading NUL, which would otherwise end the string at zero
    // bytes. The CR LF pair would show any text translation on the way.
    write("SRC/B.BIN", std::string("\0\r\n", 3));
    write("SRC/SUB/DEEP/C.TXT", "c");
    // The empty directory is what tells /E from /S in the expected trees.
    fs::create_directories(at("SRC/EMPTY"));
  }

  // The directories are declared before the kernel, so they are built before it and destroyed
  // after it.
  testing_support::TempDir dir_, other_;
  std::unique_ptr<host::DosKernel> dos_;
  std::ostringstream out_;
};

using Paths = std::vector<std::string>;

struct CopyCase {
  const char* name;
  std::vector<std::string> switches;
  Paths want;
};

TEST_F(TreeOpsTest, XcopyCopiesFilesAndTheSubdirectoriesItsSwitchesAskFor) {
  make_source();
  const CopyCase cases[] = {
      {"files only", {}, {"A.TXT", "B.BIN"}},
      {"/S", {"/S"}, {"A.TXT", "B.BIN", "SUB/", "SUB/DEEP/", "SUB/DEEP/C.TXT"}},
      {"/E", {"/E"}, {"A.TXT", "B.BIN", "EMPTY/", "SUB/", "SUB/DEEP/", "SUB/DEEP/C.TXT"}},
  };
  int n = 0;
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own target so that nothing left by one can satisfy the next. The numbers
    // run from 0, so DEST2, read after the loop, is the /E copy.
    const std::string target = "DEST" + std::to_string(n++);
    std::vector<std::string> args{at("SRC").string(), at(target).string()};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    EXPECT_EQ(copy(args), companion::XCOPY_OK) << out_.str();
    EXPECT_EQ(tree(at(target)), c.want);
  }
  EXPECT_EQ(read(at("DEST2/B.BIN")), std::string("\0\r\n", 3));
  EXPECT_NE(out_.str().find("SUB\\DEEP\\C.TXT\n"), std::string::npos);
  // Only files count here: A.TXT, B.BIN and C.TXT make 3, while the directories created along the
  // way add nothing.
  EXPECT_NE(out_.str().find("3 File(s) copied"), std::string::npos);
}

TEST_F(TreeOpsTest, XcopyTakesDosPathsAndReplacesExistingFiles) {
  make_source();
  write("D.TXT", "x");
  write("DEST/A.TXT", "old");
  // The lower-case target has to find the existing DEST. On a case-sensitive host a second
  // directory named dest would leave the old text in DEST/A.TXT, and the next check would see it.
  EXPECT_EQ(copy({"C:\\SRC", "c:\\dest", "/E"}), companion::XCOPY_OK) << out_.str();
  EXPECT_EQ(read(at("DEST/A.TXT")), "a");
  EXPECT_EQ(read(at("DEST/SUB/DEEP/C.TXT")), "c");
  // One file into a directory of another drive.
  EXPECT_EQ(copy({"C:\\D.TXT", "D:\\"}), companion::XCOPY_OK) << out_.str();
  EXPECT_EQ(read(other_.path() / "D.TXT"), "x");
}

TEST_F(TreeOpsTest, XcopyRefusesToCopyATreeIntoItselfAndReportsWhatIsMissing) {
  make_source();
  const Paths before = tree(at("SRC"));
  // NEW does not exist yet, so the refusal has to work from a path that cannot be looked up whole.
  // Without it the walk over SRC could run into the directories the copy itself is making.
  EXPECT_EQ(copy({at("SRC").string(), at("SRC/SUB/NEW").string(), "/E"}), companion::XCOPY_BAD_USAGE);
  EXPECT_EQ(copy({at("SRC").string(), at("SRC").string(), "/E"}), companion::XCOPY_BAD_USAGE);
  EXPECT_EQ(tree(at("SRC")), before);
  EXPECT_NE(out_.str().find("Cannot copy a directory into itself"), std::string::npos);
  EXPECT_EQ(copy({at("NONE").string(), at("DEST").string()}), companion::XCOPY_NO_FILES);
  EXPECT_NE(out_.str().find("File not found - "), std::string::npos);
  EXPECT_EQ(copy({}), companion::XCOPY_BAD_USAGE);
  EXPECT_EQ(copy({at("SRC").string(), "/Q"}), companion::XCOPY_BAD_USAGE);
  // DEST was the target of the call with the missing source, so a source that is not found must be
  // noticed before the target is created.
  EXPECT_FALSE(fs::exists(at("DEST")));
}

TEST_F(TreeOpsTest, XcopyCopiesALinkAsALinkWithoutEnteringIt) {
  write("OUTSIDE/SECRET.TXT", "s");
  write("SRC/A.TXT", "a");
  fs::create_directory_symlink(at("OUTSIDE"), at("SRC/LINK"));
  EXPECT_EQ(copy({at("SRC").string(), at("DEST").string(), "/E"}), companion::XCOPY_OK) << out_.str();
  ASSERT_TRUE(fs::is_symlink(at("DEST/LINK")));
  // read_symlink returns the path stored in the link, so the copy must carry the same target text
  // and not a path reworked for its new place.
  EXPECT_EQ(fs::read_symlink(at("DEST/LINK")), at("OUTSIDE"));
  EXPECT_EQ(tree(at("DEST")), (Paths{"A.TXT", "LINK"}));
  // A link already in the destination is replaced, not written through.
  fs::remove(at("DEST/A.TXT"));
  // Opening this name for writing would follow the link and put "a" into SECRET.TXT. The second
  // run also meets the DEST/LINK made by the first one, so an existing link must not stop the
  // copy.
  fs::create_symlink(at("OUTSIDE/SECRET.TXT"), at("DEST/A.TXT"));
  EXPECT_EQ(copy({at("SRC").string(), at("DEST").string(), "/E"}), companion::XCOPY_OK) << out_.str();
  EXPECT_EQ(read(at("OUTSIDE/SECRET.TXT")), "s");
  EXPECT_FALSE(fs::is_symlink(at("DEST/A.TXT")));
  EXPECT_EQ(read(at("DEST/A.TXT")), "a");
}

TEST_F(TreeOpsTest, XcopyReplacesADirectoryLinkInTheDestinationInsteadOfWritingThroughIt) {
  make_source();
  write("OUTSIDE/KEEP.TXT", "k");
  fs::create_directories(at("DEST"));
  fs::create_directory_symlink(at("OUTSIDE"), at("DEST/SUB"));
  for (const char* e : {"/S", "/E"}) {
    SCOPED_TRACE(e);
    EXPECT_EQ(copy({at("SRC").string(), at("DEST").string(), e}), companion::XCOPY_OK) << out_.str();
    EXPECT_EQ(tree(at("OUTSIDE")), (Paths{"KEEP.TXT"}));
    EXPECT_FALSE(fs::is_symlink(at("DEST/SUB")));
    EXPECT_EQ(read(at("DEST/SUB/DEEP/C.TXT")), "c");
    // The copy has turned SUB into a real directory, so it is removed and the link put back for
    // the next switch to start from the same state.
    fs::remove_all(at("DEST/SUB"));
    fs::create_directory_symlink(at("OUTSIDE"), at("DEST/SUB"));
  }
}

TEST_F(TreeOpsTest, DeltreeAsksWithoutYesAndOnlyYDeletes) {
  make_source();
  write("FILE.TXT", "f");
  EXPECT_EQ(remove({at("SRC").string()}, "n\n"), 0);
  EXPECT_TRUE(fs::exists(at("SRC/SUB/DEEP/C.TXT")));
  EXPECT_EQ(remove({at("SRC").string()}, ""), 0);  // no answer at all is no
  EXPECT_TRUE(fs::exists(at("SRC")));
  // Two paths use up one answer each, in order, and the answers show that both cases of the letter
  // count as yes.
  EXPECT_EQ(remove({"C:\\SRC", "C:\\FILE.TXT"}, "y\nY\n"), 0);
  EXPECT_FALSE(fs::exists(at("SRC")));
  EXPECT_FALSE(fs::exists(at("FILE.TXT")));
  const std::string said = out_.str();
  EXPECT_NE(said.find("Delete directory \"C:\\SRC\" and all its subdirectories? [yn] "), std::string::npos);
  EXPECT_NE(said.find("Delete file \"C:\\FILE.TXT\"? [yn] "), std::string::npos);
}

TEST_F(TreeOpsTest, DeltreeWithYesDeletesWithoutAskingAndLeavesLinkedTreesAlone) {
  write("OUTSIDE/KEEP.TXT", "k");
  write("SRC/A.TXT", "a");
  fs::create_directory_symlink(at("OUTSIDE"), at("SRC/LINK"));
  fs::create_directory_symlink(at("OUTSIDE"), at("ALIAS"));
  EXPECT_EQ(remove({at("SRC").string(), "/Y"}), 0) << out_.str();
  // The switch stands before the path here and after it in the call above, so its position must
  // not matter.
  EXPECT_EQ(remove({"/Y", at("ALIAS").string()}), 0) << out_.str();
  // symlink_status looks at the name itself. A plain exists() follows links and would report a
  // link left dangling as gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(at("SRC"))));
  EXPECT_FALSE(fs::exists(fs::symlink_status(at("ALIAS"))));
  EXPECT_EQ(read(at("OUTSIDE/KEEP.TXT")), "k");
  EXPECT_EQ(out_.str().find("[yn]"), std::string::npos);
  // A final separator names the link too, not the tree it points to.
  for (const std::string& p : {at("ALIAS").string() + "/", std::string("C:\\ALIAS\\")}) {
    SCOPED_TRACE(p);
    fs::create_directory_symlink(at("OUTSIDE"), at("ALIAS"));
    // On POSIX a trailing slash makes the host resolve a link to its directory, so the separator
    // must not reach the check that decides whether the name is a link.
    EXPECT_EQ(remove({p, "/Y"}), 0) << out_.str();
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("ALIAS"))));
    EXPECT_EQ(read(at("OUTSIDE/KEEP.TXT")), "k");
  }
}

TEST_F(TreeOpsTest, DeltreeRefusesDriveRootsAndReportsWhatItCannotFind) {
  write("A.TXT", "a");
  // These are C: as a DOS path, C: as a host path, D: as a host path with a final slash, and the
  // host's own root, which is above both drives. /Y is given each time, so the refusal cannot come
  // from a missing answer.
  for (const std::string& p : {std::string("C:\\"), root().string(), other_.path().string() + "/",
                               std::string("/")}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(remove({p, "/Y"}), 1);
  }
  EXPECT_TRUE(fs::exists(at("A.TXT")));
  EXPECT_NE(out_.str().find("Cannot delete the root of a drive - "), std::string::npos);
  EXPECT_EQ(remove({at("NONE").string(), "/Y"}), 1);
  EXPECT_NE(out_.str().find("Cannot find "), std::string::npos);
  // A directory that holds another drive's root takes that root with it.
  write("OUTER/E/KEEP.TXT", "k");
  host::Options options;
  options.drives.push_back({'C', root().string()});
  options.drives.push_back({'E', at("OUTER/E").string()});
  options.host_cwd = root().string();
  // The fixture's kernel knows no E:, so a second one is needed in which C:\OUTER contains the
  // root of another drive.
  host::DosKernel nested(options, nullptr);
  std::istringstream none;
  EXPECT_EQ(deltree(nested, {"C:\\OUTER", "/Y"}, none, out_), 1);
  EXPECT_EQ(read(at("OUTER/E/KEEP.TXT")), "k");
  EXPECT_NE(out_.str().find("Cannot delete a directory that holds the root of a drive - C:\\OUTER"),
            std::string::npos) << out_.str();
  EXPECT_EQ(remove({"/Y"}), 1);
}

TEST_F(TreeOpsTest, NeitherWritesOnAReadOnlyDriveThroughAnyLetterNorOutsideTheDrives) {
  // E: is read-only; D: reaches the same folder as D:\RO, C: through a link.
  fs::create_directories(other_.path() / "ro" / "SUB");
  // The folder is lower case on the host while one of the bases below spells it RO, so that base
  // must match without regard to case to reach the read-only folder.
  std::ofstream(other_.path() / "ro" / "SUB" / "KEEP.TXT") << "k";
  fs::create_directory_symlink(other_.path() / "ro", at("TORO"));
  write("SRC/A.TXT", "a");
  host::Options options;
  options.drives.push_back({'C', root().string()});
  options.drives.push_back({'D', other_.path().string()});
  options.drives.push_back({'E', (other_.path() / "ro").string(), /*read_only=*/true});
  options.host_cwd = root().string();
  host::DosKernel dos(options, nullptr);
  std::istringstream none;
  // All three bases end in the same folder under other_, so one snapshot covers whatever any of
  // them might have changed.
  const auto before = tree(other_.path());
  for (const char* base : {"E:\\", "D:\\RO\\", "C:\\TORO\\"}) {
    SCOPED_TRACE(base);
    const std::string b = base;
    // NEW does not exist, so the drive has to be judged from the part of the path that does. The
    // next call names an existing directory as the target of a single file.
    EXPECT_EQ(xcopy(dos, {"C:\\SRC", b + "NEW", "/E"}, out_), companion::XCOPY_WRITE_ERROR);
    EXPECT_EQ(xcopy(dos, {"C:\\SRC\\A.TXT", b + "SUB"}, out_), companion::XCOPY_WRITE_ERROR);
    EXPECT_EQ(deltree(dos, {b + "SUB", "/Y"}, none, out_), 1);
    EXPECT_EQ(deltree(dos, {b + "SUB\\KEEP.TXT", "/Y"}, none, out_), 1);
  }
  EXPECT_EQ(tree(other_.path()), before);
  EXPECT_NE(out_.str().find("Write protect error - E:\\NEW is on a read-only drive"), std::string::npos)
      << out_.str();
  // A host path on no drive of the map.
  testing_support::TempDir outside;
  EXPECT_EQ(xcopy(dos, {"C:\\SRC", (outside.path() / "X").string(), "/E"}, out_), companion::XCOPY_WRITE_ERROR);
  EXPECT_EQ(deltree(dos, {outside.path().string(), "/Y"}, none, out_), 1);
  EXPECT_TRUE(fs::exists(outside.path()));
  EXPECT_FALSE(fs::exists(outside.path() / "X"));
  EXPECT_NE(out_.str().find("is on no drive"), std::string::npos) << out_.str();
}

TEST_F(TreeOpsTest, XcopyStopsAtTheFirstErrorLeavingNoPartialFileAndTheOldTargetWhole) {
  // The names fix the order and the sizes fix the failure: with a limit of 1000 bytes, 1.TXT (3
  // bytes) fits and 2.BIG (4000) does not, so 3.TXT must never arrive.
  write("SRC/1.TXT", "one");
  write("SRC/2.BIG", std::string(4000, 'b'));
  write("SRC/3.TXT", "three");
  write("DEST/2.BIG", "old");
  int status;
  {
    FileSizeLimit full_disk(1000);
    status = copy({"C:\\SRC", "C:\\DEST", "/E"});
  }
  EXPECT_EQ(status, companion::XCOPY_WRITE_ERROR);
  EXPECT_EQ(tree(at("DEST")), Paths({"1.TXT", "2.BIG"})) << "stopped; no scratch file left";
  // For the old text to survive a write that fails halfway, the new bytes have to go elsewhere
  // until they are complete.
  EXPECT_EQ(read(at("DEST/2.BIG")), "old");
  EXPECT_NE(out_.str().find("Cannot copy 2.BIG: "), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("the copy is not complete"), std::string::npos) << out_.str();
}

// Copies carry the source's mode bits whatever the umask, whether the
// name is new or replaced; a directory in a file's place is left alone.
TEST_F(TreeOpsTest, XcopyKeepsModeBitsAndLeavesADirectoryInAFilesPlace) {
  const struct ModeCase {
    const char* name;
    mode_t mode;
  } cases[] = {{"RW.TXT", 0644}, {"OWNER.TXT", 0600}, {"RO.TXT", 0444}, {"ALL.BAT", 0777}, {"GROUP.TXT", 0670}};
  for (const ModeCase& c : cases) {
    write(std::string("SRC/") + c.name, c.name);
    // The mode is set explicitly because the umask in force when the file was created may have
    // cleared some bits.
    fs::permissions(at(std::string("SRC/") + c.name), static_cast<fs::perms>(c.mode));
  }
  write("DEST2/RW.TXT", "old");
  // The existing target has mode 0400. It must still be replaced, and must end with the source's
  // 0644.
  fs::permissions(at("DEST2/RW.TXT"), fs::perms::owner_read);
  // Under 027 a plain create would turn 0644 into 0640, 0777 into 0750 and 0670 into 0650, so
  // these cases fail if the mode is only passed at creation. The umask belongs to the whole
  // process, so the old one is kept to be put back.
  const mode_t saved = ::umask(027);
  for (const char* target : {"C:\\DEST", "C:\\DEST2"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(copy({"C:\\SRC", target}), companion::XCOPY_OK) << out_.str();
    // Adding 3 skips "C:\", so "C:\DEST2" becomes "DEST2".
    const fs::path dir = at(target + 3);
    for (const ModeCase& c : cases) {
      SCOPED_TRACE(c.name);
      struct stat st {};
      ASSERT_EQ(::stat((dir / c.name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.mode);
      EXPECT_EQ(read(dir / c.name), c.name);
    }
    EXPECT_EQ(tree(dir).size(), std::size(cases)) << "no scratch file left";
  }
  ::umask(saved);

  write("SRC2/A.TXT", "a");
  write("SRC2/B.TXT", "b");
  write("DEST3/A.TXT/KEEP.TXT", "k");
  EXPECT_EQ(copy({"C:\\SRC2", "C:\\DEST3"}), companion::XCOPY_WRITE_ERROR);
  EXPECT_NE(out_.str().find("Cannot copy A.TXT: a directory holds its name"), std::string::npos) << out_.str();
  EXPECT_EQ(tree(at("DEST3")), (Paths{"A.TXT/", "A.TXT/KEEP.TXT"})) << "stopped there, nothing left beside it";
}

// XCOPY killed in the middle of a large file: the name shows the old file
// or the whole new one, never part of it, and no scratch file is left.
TEST_F(TreeOpsTest, AKilledXcopyLeavesTheTargetWholeOrAbsent) {
  constexpr off_t kBig = off_t{1} << 30;
  write("SRC/BIG.BIN", "x");
  fs::resize_file(at("SRC/BIG.BIN"), kBig);  // sparse: cheap to make, slow to copy
  for (const bool replaces : {false, true}) {
    SCOPED_TRACE(replaces ? "replacing" : "new");
    const fs::path dest = at(replaces ? "DEST2" : "DEST");
    fs::create_directories(dest);
    if (replaces) write(dest.filename().string() + "/BIG.BIN", "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so the fixture's destructors and gtest's own reporting do
    // not run a second time in it.
    if (child == 0) {
      std::ostringstream ignored;
      ::_exit(xcopy(*dos_, {at("SRC").string(), dest.string()}, ignored));
    }
    // Killed once it has a file open in the target directory (or ended).
    const fs::path fds = fs::path("/proc") / std::to_string(child) / "fd";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool writing = false;
    // waitpid with WNOHANG returns 0 while the child still runs. The loop therefore ends when a
    // file is seen open in the target, when the child has ended, or after 20 seconds.
    while (!writing && std::chrono::steady_clock::now() < deadline && ::waitpid(child, nullptr, WNOHANG) == 0) {
      // Descriptors can close between the listing and the lookup. With an error code read_symlink
      // then returns an empty path, which does not match, instead of throwing.
      std::error_code ec;
      for (const auto& fd : fs::directory_iterator(fds, ec)) {
        const std::string target = fs::read_symlink(fd.path(), ec).string();
        // Any name below the target counts, so a temporary file is noticed too. The slash keeps
        // DEST from matching DEST2 and an open handle on the directory itself from counting.
        if (target.rfind(dest.string() + "/", 0) == 0) writing = true;
      }
      if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(writing) << "the copy was not seen under way";
    const Paths left = tree(dest);
    // The size tells a complete file from a partial one. Because whole is tested first below, the
    // 1 GiB file is not read into memory when it did arrive.
    const bool whole = left == Paths{"BIG.BIN"} && fs::file_size(dest / "BIG.BIN") == static_cast<uintmax_t>(kBig);
    if (replaces)
      EXPECT_TRUE(whole || (left == Paths{"BIG.BIN"} && read(dest / "BIG.BIN") == "old"));
    else
      EXPECT_TRUE(whole || left.empty());
    EXPECT_LE(left.size(), 1u) << "a scratch file left beside it";
  }
}

TEST_F(TreeOpsTest, XcopyFailsWhereAFileHoldsATargetNameAndSucceedsOnAnEmptyTree) {
  write("SRC/SUB/A.TXT", "a");
  write("DEST", "a file, not a directory");
  write("DEST2/SUB", "a file where the copy needs a directory");
  EXPECT_EQ(copy({"C:\\SRC", "C:\\DEST", "/E"}), companion::XCOPY_WRITE_ERROR);
  EXPECT_EQ(read(at("DEST")), "a file, not a directory");
  EXPECT_EQ(copy({"C:\\SRC", "C:\\DEST2", "/E"}), companion::XCOPY_WRITE_ERROR);
  EXPECT_EQ(read(at("DEST2/SUB")), "a file where the copy needs a directory");
  EXPECT_NE(out_.str().find("a file holds its name"), std::string::npos) << out_.str();
  EXPECT_EQ(read(at("SRC/SUB/A.TXT")), "a");
  // An existing source with nothing in it is a success, unlike a missing one, which gives
  // XCOPY_NO_FILES.
  fs::create_directories(at("EMPTY"));
  EXPECT_EQ(copy({"C:\\EMPTY", "C:\\EMPTYCPY", "/E"}), companion::XCOPY_OK);
  EXPECT_EQ(copy({"C:\\EMPTY", "C:\\EMPTYCP2"}), companion::XCOPY_OK) << "nothing to copy is a whole copy";
}

TEST_F(TreeOpsTest, AHostWriteProtectedFileSystemIsReportedAsWriteProtection) {
  write("SRC/A.TXT", "a");
  // C: is not marked read-only in the drive map; only this mount inside it is. The message must
  // therefore come from the host's refusal to write and not from the map.
  ScratchMount ro(at("RO"), "ro,size=64k");
  if (!ro.mounted()) GTEST_SKIP() << "cannot mount a read-only tmpfs here";
  EXPECT_EQ(copy({"C:\\SRC", "C:\\RO\\DEST", "/E"}), companion::XCOPY_WRITE_ERROR);
  EXPECT_NE(out_.str().find("Write protect error"), std::string::npos) << out_.str();
  const std::string message = companion::write_file_atomically(at("RO/setup.ini").string(), "x");
  EXPECT_NE(message.find("Write protect error"), std::string::npos) << message;
}

}  // namespace
