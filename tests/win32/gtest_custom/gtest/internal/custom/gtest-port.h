// GoogleTest's hook for platform customisation, found ahead of Debian's empty one.
//
// The win32 thread model of Debian's mingw-w64 has no std::mutex or std::condition_variable,
// which GoogleTest's own Notification is built on; this one waits on a Win32 event instead.
#ifndef TOVARIN_GTEST_CUSTOM_PORT_H_
#define TOVARIN_GTEST_CUSTOM_PORT_H_

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
 public:
  Notification() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~Notification() { CloseHandle(event_); }
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { SetEvent(event_); }
  void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

 private:
  HANDLE event_;
};

}  // namespace internal
}  // namespace testing

#endif  // TOVARIN_GTEST_CUSTOM_PORT_H_
