#pragma once
// The millisecond tick count: the animation clock and the timeline's row clock read it when a
// frame is drawn. Tests inject a manual clock so that animation is reproducible.
#include <cstdint>

namespace terra {

struct Clock {
  virtual ~Clock() = default;
  virtual uint32_t Milliseconds() = 0;  // wraps like a 32-bit tick count
};

// Milliseconds since an arbitrary steady origin.
struct SteadyClock final : Clock {
  uint32_t Milliseconds() override;
};

// A clock that only moves when told to.
struct ManualClock final : Clock {
  uint32_t now = 0;
  uint32_t Milliseconds() override { return now; }
  void Advance(uint32_t ms) { now += ms; }
};

// The process-wide clock; SteadyClock unless a test installs another.
Clock& ProcessClock();
void SetProcessClock(Clock* clock);  // nullptr restores the steady clock

}  // namespace terra
