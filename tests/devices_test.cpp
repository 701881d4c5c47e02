// Clock and PC speaker of the virtual PC.
#include <gtest/gtest.h>

#include "host/clock.h"
#include "host/speaker.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "support/machine_fixture.h"

namespace {

using host::Clock;

// Weekdays count from Sunday as 0, so 29 February 2000 gives 2. Each refused string breaks one
// rule: a day or month that does not exist, hour 24, minute 60, a year before 1980, a missing
// time, trailing text, or the wrong separators.
TEST(Clock, ParseAcceptsRealDatesOnly) {
  auto t = Clock::parse("2000-02-29 23:59:58");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->weekday, 2);  // a Tuesday
  for (const char* bad : {"1999-02-29 00:00:00", "2001-02-29 00:00:00", "2000-13-01 00:00:00",
                          "2000-01-01 24:00:00", "2000-01-01 00:60:00", "1979-12-31 23:59:59",
                          "2000-01-01", "2000-01-01 00:00:00x", "2000/01/01 00:00:00", ""})
    EXPECT_FALSE(Clock::parse(bad)) << bad;
}

// Three seconds from 23:59:58 pass midnight by one, so second, day, month, year and weekday must
// all carry together.
TEST(Clock, AdvanceCarriesIntoTheNextDayAndYear) {
  Clock c;
  c.set(*Clock::parse("1999-12-31 23:59:58"));
  c.advance(3);
  auto t = c.now();
  EXPECT_EQ(t.year, 2000);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.second, 1);
  EXPECT_EQ(t.weekday, 6);  // Saturday
  c.advance_microseconds(250000);
  EXPECT_EQ(c.now().hundredths, 25);
}

TEST(Speaker, ToneSoundsWhileBothGateBitsAreSet) {
  host::Speaker s;
  std::vector<uint32_t> heard;
  s.set_listener([&](uint32_t hz) { heard.push_back(hz); });
  // B6h sets timer channel 2 to take its divisor as low byte, then high byte, so the order of the
  // next two writes matters.
  s.port_out(0x43, 0xB6);
  s.port_out(0x42, 0x52);  // 2386 = 0952h: 500 Hz
  s.port_out(0x42, 0x09);
  EXPECT_EQ(s.tone(), 0u);
  s.port_out(0x61, s.port_in(0x61) | 1);  // timer gate alone: silent
  EXPECT_EQ(s.tone(), 0u);
  s.port_out(0x61, s.port_in(0x61) | 3);
  EXPECT_EQ(s.tone(), 1193180u / 2386);
  s.port_out(0x61, s.port_in(0x61) & 0xFC);
  // The listener hears changes of the audible tone only: 1193180 / 2386 gives 500 in whole
  // numbers, then 0 when the gates close.
  EXPECT_EQ(heard, (std::vector<uint32_t>{500, 0}));
}

class DateTimeTest : public MachineTest {};

TEST_F(DateTimeTest, DosDateAndTimeFromTheVirtualClock) {
  DosDate d = dos_get_date();
  EXPECT_EQ(d.year, 1994);
  EXPECT_EQ(d.month, 6);
  EXPECT_EQ(d.day, 15);
  EXPECT_EQ(d.weekday, 3);  // Wednesday
  // 1,500,000 microseconds are 1.50 seconds, so the checks below imply a start at 9:30:00.00.
  int15_wait(1500000);      // the wait moves a virtual clock on
  DosTime t = dos_get_time();
  EXPECT_EQ(t.hour, 9);
  EXPECT_EQ(t.minute, 30);
  EXPECT_EQ(t.second, 1);
  EXPECT_EQ(t.hundredths, 50);
}

TEST_F(DateTimeTest, DefaultCriticalErrorVectorFails) {
  EXPECT_EQ(machine().raise_critical_error(0x0100, 0x0000), 3);
}

}  // namespace
