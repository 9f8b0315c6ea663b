/*
 * Turns clock readings into "HH:MM:SS" text and implements the system clock from the C library's
 * local time, a real thread sleep and the steady clock.
 */
#include "util/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace tavlex::util {

std::string format_hms(int hour, int minute, int second) {
  char buf[16];
  // %02d gives two digits with a leading zero, so values 0 to 99 give exactly 8 characters.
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
  // localtime_r fills a caller-owned struct instead of returning shared static storage.
  localtime_r(&t, &tm);
  LocalTime out;
  out.date = Date::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  // tm_sec can be 60 on a leap second; it is clamped to keep LocalTime's 0..59 range.
  out.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  return out;
}

void SystemClock::sleep_ms(std::int64_t ms) {
  // A zero or negative wait returns at once.
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::int64_t SystemClock::monotonic_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace tavlex::util
