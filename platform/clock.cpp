/*
 * Keeps the process-wide clock as a borrowed pointer, so an installed clock must outlive its use.
 */
#include "platform/clock.h"

#include <chrono>

namespace terra {

uint32_t SteadyClock::Milliseconds() {
  using namespace std::chrono;
  // Keeps the low 32 bits, which wrap about every 49.7 days.
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {
SteadyClock gSteady;
Clock* gClock = &gSteady;
}  // namespace

Clock& ProcessClock() { return *gClock; }
void SetProcessClock(Clock* clock) { gClock = clock ? clock : &gSteady; }

}  // namespace terra
