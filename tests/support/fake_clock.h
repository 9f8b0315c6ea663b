// A clock for tests: it stands still until told to move, and its sleep
// returns at once after moving the time on. Header-only, so that the Qt
// tests and the benchmarks can use it without the test-support library.
#pragma once

#include <cstdint>

#include "util/clock.h"

namespace tavlex::util {

class FakeClock final : public Clock {
 public:
  explicit FakeClock(Date date = Date::from_ymd(2026, 12, 12), int hour = 9, int minute = 0, int second = 0) {
    set(date, hour, minute, second);
  }
  LocalTime now() override {
    const std::int64_t secs = ms_since_1970_ / 1000;
    LocalTime out;
    out.date = Date::from_days(secs / 86400);
    const std::int64_t in_day = secs % 86400;
    out.hour = static_cast<int>(in_day / 3600);
    out.minute = static_cast<int>(in_day / 60 % 60);
    out.second = static_cast<int>(in_day % 60);
    return out;
  }
  void sleep_ms(std::int64_t ms) override {
    ++sleeps_;
    slept_ms_ += ms;
    advance_ms(ms);
  }
  std::int64_t monotonic_ms() override { return ms_since_1970_; }

  void set(Date date, int hour, int minute, int second = 0) {
    ms_since_1970_ = ((date.days() * 24 + hour) * 60 + minute) * 60000LL + second * 1000LL;
  }
  void advance_ms(std::int64_t ms) { ms_since_1970_ += ms; }
  std::int64_t slept_ms() const { return slept_ms_; }
  int sleeps() const { return sleeps_; }

 private:
  std::int64_t ms_since_1970_ = 0;
  std::int64_t slept_ms_ = 0;
  int sleeps_ = 0;
};

}  // namespace tavlex::util
