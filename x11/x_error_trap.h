// The process's one X error handler and its one I/O error handler. Xlib's own handlers would
// print several lines and exit with status 1, but a window that its owner destroys while we
// draw on it is the normal end of a preview, and a request that may fail (a window that may
// not exist, a shared-memory attach the server may refuse) must be tried without ending the
// process. Xlib's handlers take no user data, so the one trap of the process is reached
// through a single pointer, set while the trap lives.
#pragma once

#include <X11/Xlib.h>

#include <functional>

namespace tovarin {

class XErrorTrap {
 public:
  // Installs both handlers on `display` for the trap's life; one trap at a time.
  explicit XErrorTrap(Display* display);
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // The window drawn on: BadWindow or BadDrawable naming it means it is gone.
  void Watch(Window window) { watched_ = window; }

  // What the errors noted since the trap was made say about the run.
  enum class Verdict {
    kClean,       // none
    kWindowGone,  // the watched window is no more: a quiet end
    kFailed,      // anything else; line() says what, in one line without "tovarin: "
  };
  // Asks the server whether the watched window still exists when an error is in doubt
  // (BadMatch, or a missing window that is not the watched one).
  Verdict Check();
  const char* line() const { return line_; }

  // Runs `requests` with their errors kept apart from the run's: true when none came.
  // Waits for the server's answer before and after.
  bool Try(const std::function<void()>& requests);
  // The attributes of a window that may not exist; false when it does not.
  bool QueryWindow(Window window, XWindowAttributes& attributes);
  // From here on every error is ignored: the clean-up of a window that may be gone already
  // (its owner destroys it before stopping the saver).
  void IgnoreAll() { ignoring_ = true; }

 private:
  static int OnError(Display* display, XErrorEvent* error);
  static int OnIOError(Display* display);

  Display* display_;
  Window watched_ = None;
  int trying_ = 0;         // > 0 inside Try: errors go to tried_
  bool tried_ = false;     // an error inside Try
  bool ignoring_ = false;  // IgnoreAll
  bool gone_ = false;      // BadDrawable or BadWindow naming the watched window
  bool inDoubt_ = false;   // BadMatch, or BadDrawable or BadWindow naming something else
  bool other_ = false;     // anything else
  char line_[256] = "";    // the first error that did not name the watched window as gone
  XErrorHandler previous_;
  XIOErrorHandler previousIO_;
};

}  // namespace tovarin
