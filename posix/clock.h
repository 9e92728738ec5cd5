// The clocks of the Linux programs, in nanoseconds.
#pragma once

#include <cstdint>

namespace tovarin {

// CLOCK_MONOTONIC: the clock of every deadline and timeout.
std::int64_t MonotonicNs();
// CLOCK_PROCESS_CPUTIME_ID: the CPU time this process has used, for the status lines.
std::int64_t ProcessCpuNs();

}  // namespace tovarin
