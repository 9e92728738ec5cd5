// The tick schedule of a front end that owns a monotonic clock: the shell reads the clock and
// sleeps; these only do the arithmetic, in nanoseconds.
#pragma once

#include <cstdint>
#include <limits>

namespace tovarin {

// The shortest period a front end asks of its timer, in milliseconds: a Speed below it
// (0 included) ticks at this period, as the Windows timer does, so the saver never spins.
inline constexpr std::uint32_t kMinimumTickPeriodMs = 10;

// A deadline that never comes: only an event can bring another picture.
inline constexpr std::int64_t kNoDeadline = std::numeric_limits<std::int64_t>::max();

// When a tick is due, in nanoseconds of a monotonic clock: `deadline` is the one that just
// fell due and `now` is the time the tick ran. The schedule keeps its phase (no drift); when
// the tick ran a period or more late, the missed deadlines are skipped, not made up.
inline std::int64_t NextTickDeadline(std::int64_t deadline, std::int64_t period, std::int64_t now) {
  deadline += period;
  if (deadline <= now) deadline += ((now - deadline) / period + 1) * period;
  return deadline;
}

// The timer period for a Speed, in nanoseconds.
inline std::int64_t TickPeriodNs(std::uint32_t speed) {
  const std::uint32_t ms = speed < kMinimumTickPeriodMs ? kMinimumTickPeriodMs : speed;
  return static_cast<std::int64_t>(ms) * 1000000;
}

}  // namespace tovarin
