/*
 * Reads either clock through one shared helper as a single nanosecond count.
 */
#include "posix/clock.h"

#include <time.h>

namespace tovarin {
namespace {

std::int64_t Read(clockid_t clock) {
  timespec now;
  clock_gettime(clock, &now);
  // Widened before multiplying: in a 32-bit time_t, 3 s would already overflow.
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

std::int64_t MonotonicNs() { return Read(CLOCK_MONOTONIC); }
std::int64_t ProcessCpuNs() { return Read(CLOCK_PROCESS_CPUTIME_ID); }

}  // namespace tovarin
