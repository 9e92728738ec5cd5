#include "x11/x_error_trap.h"

#include <unistd.h>

#include <cstdio>

namespace tovarin {
namespace {

XErrorTrap* installed = nullptr;  // the trap alive, for the handlers

}  // namespace

XErrorTrap::XErrorTrap(Display* display)
    : display_(display),
      previous_(XSetErrorHandler(OnError)),
      previousIO_(XSetIOErrorHandler(OnIOError)) {
  installed = this;
}

XErrorTrap::~XErrorTrap() {
  XSetErrorHandler(previous_);
  XSetIOErrorHandler(previousIO_);
  installed = nullptr;
}

// Makes no requests: Xlib forbids them in the handler. Both texts come from Xlib's local
// error database, not from the server.
int XErrorTrap::OnError(Display* display, XErrorEvent* error) {
  XErrorTrap& trap = *installed;
  if (trap.ignoring_) return 0;
  if (trap.trying_ > 0) {
    trap.tried_ = true;
    return 0;
  }
  const bool noSuchWindow = error->error_code == BadDrawable || error->error_code == BadWindow;
  if (noSuchWindow && error->resourceid == trap.watched_) {
    trap.gone_ = true;
    return 0;
  }
  if (!trap.inDoubt_ && !trap.other_) {
    char text[128] = "", number[16], request[64] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::snprintf(number, sizeof number, "%u", unsigned{error->request_code});
    XGetErrorDatabaseText(display, "XRequest", number, number, request, sizeof request);
    std::snprintf(trap.line_, sizeof trap.line_,
                  "X error: %s in request %s (minor %u) on resource 0x%lx", text, request,
                  unsigned{error->minor_code}, error->resourceid);
  }
  (noSuchWindow || error->error_code == BadMatch ? trap.inDoubt_ : trap.other_) = true;
  return 0;
}

// A lost connection cannot be recovered from: one line, and status 1. Nothing is left
// behind: the shared memory was marked for removal when it was made.
int XErrorTrap::OnIOError(Display* display) {
  std::fprintf(stderr, "tovarin: lost the connection to the X server %s\n", DisplayString(display));
  std::fflush(stdout);
  _exit(1);
}

XErrorTrap::Verdict XErrorTrap::Check() {
  if (gone_) return Verdict::kWindowGone;
  if (other_) return Verdict::kFailed;
  if (!inDoubt_) return Verdict::kClean;
  XWindowAttributes still;
  return QueryWindow(watched_, still) ? Verdict::kFailed : Verdict::kWindowGone;
}

bool XErrorTrap::Try(const std::function<void()>& requests) {
  XSync(display_, False);
  const bool outer = tried_;
  tried_ = false;
  ++trying_;
  requests();
  XSync(display_, False);
  --trying_;
  const bool failed = tried_;
  tried_ = outer || failed;
  return !failed;
}

bool XErrorTrap::QueryWindow(Window window, XWindowAttributes& attributes) {
  Status status = 0;
  const bool clean = Try([&] { status = XGetWindowAttributes(display_, window, &attributes); });
  return clean && status != 0;
}

}  // namespace tovarin
