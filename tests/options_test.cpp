// Host options: what each sets, and the errors (status 2 with usage).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/options.h"

namespace {

host::ParseResult parse(std::vector<std::string> args) {
  args.insert(args.begin(), "orvandel");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return host::parse_options(static_cast<int>(argv.size()), argv.data());
}

TEST(Options, EveryOptionSetsItsField) {
  testing::internal::CaptureStderr();
  auto r = parse({"--headless", "--script", "demo.txt", "--scale", "3", "--fullscreen",
                  "--no-mouse", "--capture-mouse", "--drive", "d=/tmp/x", "--drive", "A=/fl:ro",
                  "--path", "C:\\DOS;C:\\BIN", "--clock", "1995-08-24 10:00:00",
                  "--near-heap", "40000", "--far-heap", "300000"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(r.exit_status);
  const host::Options& o = r.options;
  EXPECT_TRUE(o.headless && o.fullscreen && o.no_mouse && o.capture_mouse);
  EXPECT_EQ(o.script, "demo.txt");
  EXPECT_EQ(o.scale, 3);
  ASSERT_EQ(o.drives.size(), 2u);
  EXPECT_EQ(o.drives[0].letter, 'D');
  EXPECT_EQ(o.drives[0].host_dir, "/tmp/x");
  EXPECT_FALSE(o.drives[0].read_only);
  EXPECT_EQ(o.drives[1].host_dir, "/fl");
  EXPECT_TRUE(o.drives[1].read_only);
  EXPECT_EQ(o.path, "C:\\DOS;C:\\BIN");
  EXPECT_EQ(o.clock, "1995-08-24 10:00:00");
  EXPECT_EQ(o.near_heap, 40000u);
  EXPECT_EQ(o.far_heap, 300000u);
}

TEST(Options, NoArgumentsGiveDefaults) {
  auto r = parse({});
  EXPECT_FALSE(r.exit_status);
  EXPECT_FALSE(r.options.headless);
  EXPECT_TRUE(r.options.drives.empty());
  EXPECT_FALSE(r.options.clock);
}

TEST(Options, HelpAndVersionEndWithStatusZero) {
  for (const char* option : {"--help", "--version"}) {
    testing::internal::CaptureStdout();
    auto r = parse({option});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.exit_status, 0) << option;
    EXPECT_NE(out.find("orvandel"), std::string::npos) << option;
  }
}

struct BadCase {
  std::vector<std::string> args;
  const char* says;
};

TEST(Options, BadOptionsEndWithStatusTwoAndUsage) {
  const BadCase cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-h"}, "unknown option"},
      {{"--script"}, "--script needs a value"},
      {{"--scale", "0"}, "--scale"},
      {{"--scale", "2x"}, "--scale"},
      {{"--drive", "CC=/x"}, "--drive"},
      {{"--drive", "C="}, "--drive"},
      {{"--drive", "1=/x"}, "--drive"},
      {{"--drive", "c=/a", "--drive", "C=/b"}, "mapped twice"},
      {{"--clock", "1995-02-30 10:00:00"}, "--clock"},
      {{"--near-heap", "100"}, "--near-heap"},
      {{"--near-heap", "-5"}, "--near-heap"},
      {{"--far-heap", "999999999"}, "--far-heap"},
  };
  for (const BadCase& c : cases) {
    testing::internal::CaptureStderr();
    auto r = parse(c.args);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.exit_status, 2) << c.args[0];
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_NE(err.find("usage: orvandel"), std::string::npos) << c.args[0];
  }
}

}  // namespace
