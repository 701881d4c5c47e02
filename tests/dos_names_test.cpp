// 8.3 names, aliases, DOS wildcards and disk figures: the kernel's pure rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "host/dos/kernel.h"
#include "host/dos/names.h"

using host::HostName;

namespace {

std::map<std::string, std::string> names_of(std::vector<HostName> hosts, const host::HandedOut* before = nullptr) {
  std::map<std::string, std::string> out;
  for (const auto& e : host::assign_dos_names(std::move(hosts), before)) out[e.host_name] = e.dos_name;
  return out;
}

HostName file(const char* name) { return {name, false, false}; }
HostName program(const char* name) { return {name, false, true}; }
HostName dir(const char* name) { return {name, true, true}; }

}  // namespace

TEST(DosNames, EveryHostNameGetsItsExpectedDosName) {
  struct Case {
    std::vector<HostName> hosts;
    std::map<std::string, std::string> expected;
  };
  const Case cases[] = {
      {{file("readme.txt"), file("Setup.INI")}, {{"readme.txt", "README.TXT"}, {"Setup.INI", "SETUP.INI"}}},
      // Long names: the first six characters and ~N, in host-name order.
      {{file("longfilename.txt"), file("longfile-two.txt")},
       {{"longfile-two.txt", "LONGFI~1.TXT"}, {"longfilename.txt", "LONGFI~2.TXT"}}},
      // A real 8.3 name is never taken by an alias.
      {{file("longfilename.txt"), file("LONGFI~1.TXT")},
       {{"LONGFI~1.TXT", "LONGFI~1.TXT"}, {"longfilename.txt", "LONGFI~2.TXT"}}},
      // Two host names that differ only in case.
      {{file("readme.txt"), file("README.TXT")}, {{"README.TXT", "README.TXT"}, {"readme.txt", "README~1.TXT"}}},
      {{file(".bashrc"), dir(".config")}, {{".bashrc", "BASHRC~1"}, {".config", "CONFIG~1"}}},
      {{file("my file.tar.gz"), file("a+b.c")}, {{"my file.tar.gz", "MYFILE~1.GZ"}, {"a+b.c", "A_B~1.C"}}},
      // Extension-less host programs are listed as .EXE; plain files and
      // directories keep their name; a real TOOL.EXE keeps its own.
      {{program("tool"), file("notes"), dir("bin")}, {{"tool", "TOOL.EXE"}, {"notes", "NOTES"}, {"bin", "BIN"}}},
      {{program("tool"), file("TOOL.EXE")}, {{"TOOL.EXE", "TOOL.EXE"}, {"tool", "TOOL~1.EXE"}}},
      {{program("longprogram")}, {{"longprogram", "LONGPR~1.EXE"}}},
      {{file("..."), file("\xc3\xa9t\xc3\xa9.txt")}, {{"...", "_~1"}, {"\xc3\xa9t\xc3\xa9.txt", "__T__~1.TXT"}}},
      // An extension cut to a program's is no program's: its last character
      // becomes '_'. Real program extensions, in any case, stay.
      {{file("notes.batch"), file("Report.Executable"), dir("tools.command"), file("x.co m")},
       {{"notes.batch", "NOTES~1.BA_"}, {"Report.Executable", "REPORT~1.EX_"}, {"tools.command", "TOOLS~1.CO_"},
        {"x.co m", "X~1.CO_"}}},
      {{file("Long program.exe"), file("setup script.Bat"), file("archive.tar.com"), file("notes.bak")},
       {{"Long program.exe", "LONGPR~1.EXE"}, {"setup script.Bat", "SETUPS~1.BAT"}, {"archive.tar.com", "ARCHIV~1.COM"},
        {"notes.bak", "NOTES.BAK"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(names_of(c.hosts), c.expected) << c.hosts.front().name;
}

TEST(DosNames, AliasesAreStableAndUniqueWhateverTheListingOrder) {
  std::vector<HostName> hosts;
  for (int i = 0; i < 12; ++i) hosts.push_back(file(("document number " + std::to_string(i) + ".text").c_str()));
  auto forward = names_of(hosts);
  std::reverse(hosts.begin(), hosts.end());
  EXPECT_EQ(names_of(hosts), forward);

  std::vector<std::string> dos;
  for (auto& [host_name, dos_name] : forward) {
    EXPECT_TRUE(host::is_valid_83(dos_name)) << dos_name;
    dos.push_back(dos_name);
  }
  std::sort(dos.begin(), dos.end());
  EXPECT_EQ(std::unique(dos.begin(), dos.end()), dos.end());
  // Numbered in host-name order ("10" before "2"); past ~9 the name part
  // gives up a character for the number.
  EXPECT_EQ(forward["document number 0.text"], "DOCUME~1.TEX");
  EXPECT_EQ(forward["document number 10.text"], "DOCUME~3.TEX");
  EXPECT_EQ(forward["document number 6.text"], "DOCUME~9.TEX");
  EXPECT_EQ(forward["document number 7.text"], "DOCUM~10.TEX");
}

TEST(DosNames, NamesHandedOutBeforeKeepTheirEntryAndAliasesAreNeverGivenAgain) {
  // Handed out earlier in the run; "Long a.txt" and "readme.txt" are gone now.
  const host::HandedOut before = {{"Journey Two", "JOURNE~1"},
                                  {"Long a.txt", "LONGA~1.TXT"},
                                  {"readme.txt", "README.TXT"},
                                  {"tool", "TOOL.EXE"}};
  struct Case {
    std::vector<HostName> hosts;
    std::map<std::string, std::string> expected;
  };
  const Case cases[] = {
      // A newcomer that sorts first does not take the alias.
      {{dir("Journey One"), dir("Journey Two")}, {{"Journey One", "JOURNE~2"}, {"Journey Two", "JOURNE~1"}}},
      // An alias whose entry has gone is not given to another one.
      {{file("Long b.txt"), file("Long A.txt")}, {{"Long A.txt", "LONGA~2.TXT"}, {"Long b.txt", "LONGB~1.TXT"}}},
      // A plain 8.3 name names itself again once its owner has gone.
      {{file("README.TXT")}, {{"README.TXT", "README.TXT"}}},
      // A real TOOL.EXE arriving later cannot take the name "tool" was given.
      {{program("tool"), file("TOOL.EXE")}, {{"tool", "TOOL.EXE"}, {"TOOL.EXE", "TOOL~1.EXE"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(names_of(c.hosts, &before), c.expected) << c.hosts.front().name;
}

TEST(DosNames, ValidityAndTruncation) {
  for (const char* ok : {"A", "COMMAND.COM", "ABCDEFGH.IJK", "X~1.A", "$$$.TMP", "readme.txt"})
    EXPECT_TRUE(host::is_valid_83(ok)) << ok;
  for (const char* bad : {"", ".X", "ABCDEFGHI", "A.BCDE", "A.B.C", "A B", "A.", "A*", "A?.TXT"})
    EXPECT_FALSE(host::is_valid_83(bad)) << bad;

  // DOS cuts over-long fields instead of refusing them.
  EXPECT_EQ(host::dos_component("longfilename.text", false), "LONGFILE.TEX");
  EXPECT_EQ(host::dos_component("Mixed.Txt", false, host::KeepCase::kYes), "Mixed.Txt");
  EXPECT_EQ(host::dos_component("*.*", true), "*.*");
  EXPECT_FALSE(host::dos_component("*.*", false));
  EXPECT_FALSE(host::dos_component("a.b.c", false));
  EXPECT_FALSE(host::dos_component("a b", false));
}

TEST(DosWildcards, NameAndExtensionMatchSeparately) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "README.TXT", true},       {"*.*", "NOTES", true},
      {"*.*", ".", true},                {"*.*", "..", true},
      {"DOS*.*", "DOSSHELL.EXE", true},  {"DOS*.*", "DOS", true},
      {"DOS*.*", "MSDOS.SYS", false},    {"*.TXT", "README.TXT", true},
      {"*.TXT", "README.TX", false},     {"*.T*", "A.TXT", true},
      {"?.TXT", "A.TXT", true},          {"?.TXT", "AB.TXT", false},
      {"A?C", "ABC", true},              {"A?C", "AC", false},
      {"A?", "A", true},  // ? also matches the blank
      {"*", "NOTES", true},              {"*", "README.TXT", false},
      {"README", "README.TXT", false},   {"readme.txt", "README.TXT", true},
      {"R*ME.TXT", "README.TXT", true},  {"R*ME.TXT", "RZZ.TXT", true},  // * ends the field
      {"*.", "NOTES", true},             {"*.", "A.B", false},
      {"LONGFILENAME.TXT", "LONGFILE.TXT", true},
  };
  for (const Case& c : cases) {
    auto p = host::fcb_pattern(c.pattern);
    ASSERT_TRUE(p) << c.pattern;
    EXPECT_EQ(host::fcb_matches(*p, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
  EXPECT_FALSE(host::fcb_pattern("A.B.C"));
  EXPECT_FALSE(host::fcb_pattern("A|B"));
  EXPECT_TRUE(host::fcb_pattern("*.*")->has_wildcards);
  EXPECT_FALSE(host::fcb_pattern("README.TXT")->has_wildcards);
}

TEST(DosDiskFigures, FitSixteenBitRegistersAndNeverOverstateFreeSpace) {
  struct Case {
    uint64_t total, free;
    uint16_t per_cluster, total_clusters, free_clusters;
  };
  const uint64_t kMB = 1 << 20;
  const Case cases[] = {
      {700 * 1024, 300 * 1024, 1, 1400, 600},        // a small floppy: 512-byte clusters
      {0xFFFFull * 512, 512, 1, 0xFFFF, 1},          // the most one sector per cluster holds
      {0x10000ull * 512, 0, 2, 0x8000, 0},           // one more: the clusters double
      {500 * 1024 * kMB, 100 * 1024 * kMB, 0x4000, 64000, 12800},
      {4096 * 1024 * kMB, 4096 * 1024 * kMB, 0x8000, 0xFFFF, 0xFFFF},  // beyond 1 TB: capped
      {0, 0, 1, 0, 0},
      {1000 * kMB, 2000 * kMB, 32, 64000, 64000},    // free never above total
  };
  for (const Case& c : cases) {
    DiskFree f = host::disk_figures(c.total, c.free);
    EXPECT_EQ(f.cx, 512);
    EXPECT_EQ(f.ax, c.per_cluster) << c.total;
    EXPECT_EQ(f.dx, c.total_clusters) << c.total;
    EXPECT_EQ(f.bx, c.free_clusters) << c.total;
  }
}

TEST(DosDriveMap, RoundTripsThroughTheEnvironmentForm) {
  auto drives = host::parse_drive_map("A=/mnt/floppy;C=/;D=/tmp/odd%3Bname%25:ro");
  ASSERT_EQ(drives.size(), 3u);
  EXPECT_EQ(drives[0].letter, 'A');
  EXPECT_EQ(drives[1].host_dir, "/");
  EXPECT_EQ(drives[2].host_dir, "/tmp/odd;name%");
  EXPECT_TRUE(drives[2].read_only);
  EXPECT_FALSE(drives[1].read_only);

  host::Options options;
  options.drives = drives;
  host::DosKernel kernel(options, nullptr);
  EXPECT_EQ(kernel.drive_map_environment(), "A=/mnt/floppy;C=/;D=/tmp/odd%3Bname%25:ro");
}
