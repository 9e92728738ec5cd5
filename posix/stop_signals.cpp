/*
 * Turns a stop signal into a recorded number and a byte on a pipe, so that the run can end in
 * ordinary code and still die of that signal. InstallStopSignals has to come before
 * TakeStopSignalsInLoop, because the handler then writes to the pipe made there. The handler
 * records the signal and arms the alarm; DieOfStopSignal later reads the record and raises the
 * same signal again.
 */
#include "posix/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace tovarin {
namespace {

// Only the main thread sets loopRunning, and only the handler sets signal.
struct StopSignals {
  int pipe[2] = {-1, -1};
  volatile sig_atomic_t loopRunning = 0;
  volatile sig_atomic_t signal = 0;
};
StopSignals stops;

void OnStopSignal(int signal) {
  if (stops.loopRunning == 0) {
    // The signal stays blocked until this handler returns, and is then taken by default.
    std::signal(signal, SIG_DFL);
    raise(signal);
    return;
  }
  // The interrupted code may be about to read errno, which write can change.
  const int saved = errno;
  // Only the first signal counts: SIGTERM one second after SIGINT neither replaces it nor extends
  // the two seconds.
  if (stops.signal == 0) {
    stops.signal = signal;
    alarm(kStopGraceSeconds);
  }
  const char byte = 1;
  // A full pipe fails here at once rather than blocking, and is already readable, so the lost byte
  // does not matter.
  [[maybe_unused]] const ssize_t wrote = write(stops.pipe[1], &byte, 1);
  errno = saved;
}

void OnStopGraceOver(int) {
  std::signal(stops.signal, SIG_DFL);
  raise(stops.signal);
}

}  // namespace

bool InstallStopSignals() {
  if (pipe2(stops.pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Each stop signal blocks the other during the handler, so neither can cut in between the test
  // and the setting of stops.signal.
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGINT);
  action.sa_flags = SA_RESTART;
  struct sigaction grace {};
  grace.sa_handler = OnStopGraceOver;
  sigemptyset(&grace.sa_mask);
  grace.sa_flags = SA_RESTART;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0 &&
         sigaction(SIGALRM, &grace, nullptr) == 0 && sigaction(SIGPIPE, &ignore, nullptr) == 0;
}

void TakeStopSignalsInLoop() { stops.loopRunning = 1; }

int StopSignalFd() { return stops.pipe[0]; }

void DieOfStopSignal() {
  const int signal = stops.signal;
  if (signal == 0) return;
  // Death by a signal skips the flushing that exit does.
  std::fflush(stdout);
  std::fflush(stderr);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  // While blocked, the raised signal would stay pending and this function would return.
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

}  // namespace tovarin
