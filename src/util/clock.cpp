#include "util/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace tavlex::util {

std::string format_hms(int hour, int minute, int second) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, minute, second);
  return buf;
}

std::string Clock::time_text() {
  const LocalTime t = now();
  return format_hms(t.hour, t.minute, t.second);
}

LocalTime SystemClock::now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  LocalTime out;
  out.date = Date::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  return out;
}

void SystemClock::sleep_ms(std::int64_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::int64_t SystemClock::monotonic_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

FakeClock::FakeClock(Date date, int hour, int minute, int second) { set(date, hour, minute, second); }

void FakeClock::set(Date date, int hour, int minute, int second) {
  ms_since_1970_ = ((date.days() * 24 + hour) * 60 + minute) * 60000LL + second * 1000LL;
}

LocalTime FakeClock::now() {
  const std::int64_t secs = ms_since_1970_ / 1000;
  LocalTime out;
  out.date = Date::from_days(secs / 86400);
  const std::int64_t in_day = secs % 86400;
  out.hour = static_cast<int>(in_day / 3600);
  out.minute = static_cast<int>(in_day / 60 % 60);
  out.second = static_cast<int>(in_day % 60);
  return out;
}

void FakeClock::sleep_ms(std::int64_t ms) {
  ++sleeps_;
  slept_ms_ += ms;
  advance_ms(ms);
}

void FakeClock::advance_ms(std::int64_t ms) { ms_since_1970_ += ms; }

}  // namespace tavlex::util
