// The one way the core reads the time of day and waits. Production uses the
// system clock; tests use FakeClock, which they advance, and whose sleep
// returns at once after moving the time on.
#pragma once

#include <cstdint>
#include <string>

#include "util/date.h"

namespace tavlex::util {

struct LocalTime {
  Date date;
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime now() = 0;
  virtual void sleep_ms(std::int64_t ms) = 0;
  // Milliseconds from an arbitrary start, never going back: for measuring
  // how long something took, whatever happens to the time of day.
  virtual std::int64_t monotonic_ms() = 0;

  Date today() { return now().date; }
  // The time of day as "HH:MM:SS" on the 24-hour clock.
  std::string time_text();
};

// The operating system's local time and a real sleep.
class SystemClock final : public Clock {
 public:
  LocalTime now() override;
  void sleep_ms(std::int64_t ms) override;
  std::int64_t monotonic_ms() override;
};

// A clock that stands still until told to move. sleep_ms advances it.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(Date date = Date::from_ymd(2026, 12, 12), int hour = 9, int minute = 0, int second = 0);
  LocalTime now() override;
  void sleep_ms(std::int64_t ms) override;
  std::int64_t monotonic_ms() override { return ms_since_1970_; }

  void set(Date date, int hour, int minute, int second = 0);
  void advance_ms(std::int64_t ms);
  std::int64_t slept_ms() const { return slept_ms_; }
  int sleeps() const { return sleeps_; }

 private:
  std::int64_t ms_since_1970_ = 0;
  std::int64_t slept_ms_ = 0;
  int sleeps_ = 0;
};

std::string format_hms(int hour, int minute, int second);

}  // namespace tavlex::util
