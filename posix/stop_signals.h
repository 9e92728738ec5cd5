// SIGTERM and SIGINT as the Linux front ends take them, like every XScreenSaver hack: the
// process dies of the stop signal after its clean-up. Until the loop runs, a stop signal ends
// the process at once by its default action, so that no blocking call of the start-up (a slow
// settings file, a server or compositor that does not answer) can make it deaf; from then on
// the handler only writes to a pipe that the loop polls. A clean-up that hangs on a peer that
// has stopped answering is cut short after kStopGraceSeconds by an alarm that dies of the
// same signal. SIGPIPE is ignored, so that a write to a peer that has gone fails with EPIPE
// and is reported rather than ending the process.
#pragma once

namespace tovarin {

inline constexpr unsigned kStopGraceSeconds = 2;

// Installs the handlers; first of all in main, so that a stop signal is never ignored. False
// (errno set) when the pipe or a handler could not be made.
bool InstallStopSignals();

// From now on a stop signal is written to StopSignalFd() instead of ending the process. Only
// the main thread calls it.
void TakeStopSignalsInLoop();

// The read end of the pipe: readable once a stop signal came (non-blocking, close-on-exec).
int StopSignalFd();

// Dies of the stop signal that ended the run, as a hack's parent expects; returns at once
// when none came.
void DieOfStopSignal();

}  // namespace tovarin
