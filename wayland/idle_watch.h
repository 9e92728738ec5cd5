// The person's return as the compositor's idle protocol tells it, for a saver whose input may go
// elsewhere: a locker that starts over the saver takes the seat's focus, and the saver would
// never see the key or move that should end it. The compositor still counts that input as the
// seat's activity, and reports it to an idle timer: ext_idle_notifier_v1 where it offers it,
// else KDE's org_kde_kwin_idle (sway 1.7 offers only this one).
//
// The watch binds what it needs on a registry of its own, so that the globals of
// wayland/globals.cpp stay as they are: the idle global, the first seat, and that seat's
// pointer and keyboard for their focus alone. Activity while the pointer or the keyboard is on
// one of the client's own surfaces is left to the saver's own rules (a nudge of the pointer does
// not end it); only activity that went to another client counts as the person being back.
#pragma once

#include <wayland-client.h>

#include <cstdint>

struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;
struct org_kde_kwin_idle;
struct org_kde_kwin_idle_timeout;

namespace tovarin::wayland {

class IdleWatch {
 public:
  // How long the seat has to be quiet before activity counts again, in milliseconds: activity
  // within that time of the start, or of activity the client saw itself, is not reported.
  static constexpr std::uint32_t kQuietMs = 200;

  // Listens to a registry of its own on `display`; Start() once its globals are known.
  explicit IdleWatch(wl_display* display);
  ~IdleWatch();
  IdleWatch(const IdleWatch&) = delete;
  IdleWatch& operator=(const IdleWatch&) = delete;

  // Makes the timer on the first seat, by the protocol the compositor offers; false when it
  // offers neither, or no seat.
  bool Start();
  // The person is back, and their input went to another client.
  bool Back() const { return back_; }
  // The protocol the timer uses, or nullptr.
  const char* Protocol() const;

 private:
  static void OnGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface,
                       std::uint32_t version);
  static void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
  static void OnCapabilities(void* data, wl_seat*, std::uint32_t capabilities);
  static void OnSeatName(void*, wl_seat*, const char*) {}
  static void OnPointerEnter(void* data, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t,
                             wl_fixed_t);
  static void OnPointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*);
  static void OnKeymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t);
  static void OnKeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*);
  static void OnKeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*);
  static void OnIdled(void* data);
  static void OnResumed(void* data);
  static void OnSyncDone(void* data, wl_callback*, std::uint32_t);

  wl_display* display_;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  ext_idle_notifier_v1* notifier_ = nullptr;
  ext_idle_notification_v1* notification_ = nullptr;
  org_kde_kwin_idle* kdeIdle_ = nullptr;
  org_kde_kwin_idle_timeout* kdeTimeout_ = nullptr;
  // After activity, the answer to this sync comes after the focus changes that the activity
  // brought (a pointer entering one of the client's surfaces is sent with it).
  wl_callback* sync_ = nullptr;
  bool idle_ = false;
  bool pointerOurs_ = false, keyboardOurs_ = false;
  bool back_ = false;
};

}  // namespace tovarin::wayland
