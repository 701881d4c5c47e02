/*
 * Gives the time of day from the host's local clock or, once virtual_us_ holds a value, from that
 * count of microseconds. Setting or advancing the clock fills the count, and from then on now
 * works only from it. Calendar fields and the count are converted through day numbers, with no
 * time zone or daylight-saving rule, so a virtual day is exactly 86400 seconds long.
 */
#include "host/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace host {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's
// algorithm), and back.
int64_t days_from_civil(int y, int m, int d) {
  // The counted year starts in March, which puts the leap day at its very end; January and
  // February are months 10 and 11 of the year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the era is 4 and doe is 135080, so 4 * 146097 + 135080 - 719468 gives day 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civil_from_days(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// The % operator keeps the sign of the dividend; this brings -1 modulo 86400 to 86399.
int floor_mod(int64_t a, int64_t b) { return static_cast<int>(((a % b) + b) % b); }

CivilTime from_seconds(int64_t s) {
  CivilTime t;
  // Rounds down, not towards zero: second -1 belongs to day -1, at 23:59:59.
  int64_t days = s >= 0 ? s / 86400 : (s - 86399) / 86400;
  int rest = floor_mod(s, 86400);
  civil_from_days(days, t.year, t.month, t.day);
  t.hour = rest / 3600;
  t.minute = rest / 60 % 60;
  t.second = rest % 60;
  t.hundredths = 0;
  t.weekday = floor_mod(days + 4, 7);  // 1970-01-01 was a Thursday
  return t;
}

int64_t to_seconds(const CivilTime& t) {
  return days_from_civil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

CivilTime real_now() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  CivilTime c;
  c.year = local.tm_year + 1900;
  c.month = local.tm_mon + 1;
  c.day = local.tm_mday;
  c.hour = local.tm_hour;
  c.minute = local.tm_min;
  c.second = local.tm_sec;
  c.weekday = local.tm_wday;
  // std::tm has no fraction of a second, so it comes from the same system_clock reading: 1234 ms
  // gives 23 hundredths.
  c.hundredths = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 10);
  return c;
}

}  // namespace

std::optional<CivilTime> Clock::parse(std::string_view text) {
  std::string s(text);
  CivilTime t;
  char tail = 0;
  if (s.size() != 19 ||
      std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour,
                  &t.minute, &t.second, &tail) != 6)
    return std::nullopt;
  // sscanf takes short numbers and skips blanks before them, so "1985-1-01  10:00:00" has 19
  // characters and six fields; the fixed separator positions reject it.
  if (s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
    return std::nullopt;
  // DOS dates run from 1980 to 2107.
  if (t.year < 1980 || t.year > 2107 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > days_in_month(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59)
    return std::nullopt;
  // The round trip fills in the weekday, which the text does not carry.
  return from_seconds(to_seconds(t));
}

constexpr int64_t kMicro = 1000000;

// The hundredths of the given time are dropped, because to_seconds counts whole seconds.
void Clock::set(const CivilTime& time) { virtual_us_ = to_seconds(time) * kMicro; }

void Clock::advance(int64_t seconds) { advance_microseconds(seconds * kMicro); }

void Clock::advance_microseconds(int64_t microseconds) {
  // The first advance on a real clock takes the local time, hundredths included, as the starting
  // point.
  if (!virtual_us_) {
    CivilTime t = real_now();
    virtual_us_ = to_seconds(t) * kMicro + t.hundredths * 10000;
  }
  *virtual_us_ += microseconds;
}

CivilTime Clock::now() const {
  if (!virtual_us_) return real_now();
  int64_t us = *virtual_us_;
  // Rounds down so that the remainder is not negative: -1 microsecond is second -1 with 99
  // hundredths.
  int64_t seconds = us >= 0 ? us / kMicro : (us - kMicro + 1) / kMicro;
  CivilTime t = from_seconds(seconds);
  t.hundredths = static_cast<int>((us - seconds * kMicro) / 10000);
  return t;
}

int Clock::ms_to_next_second() const {
  if (virtual_us_) return -1;
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  // The result runs from 1 to 1000; exactly on a second it is 1000, not 0.
  return static_cast<int>(1000 - ms % 1000);
}

}  // namespace host
