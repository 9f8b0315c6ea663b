// The one way the core reads the time of day and waits. Production uses the
// system clock; tests use a clock of their own that they advance.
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

std::string format_hms(int hour, int minute, int second);

}  // namespace tavlex::util
