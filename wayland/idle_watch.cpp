/*
 * Watches for activity that went to another client, using the compositor's idle timer. The
 * constructor only requests the registry, so its events have to be dispatched before Start, which
 * needs the seat and an idle global. From then on OnIdled sets idle_, OnResumed follows activity
 * with a sync, and OnSyncDone reads the focus flags that the enter and leave handlers keep. If
 * neither flag is set it sets back_, which stays set for the life of the object.
 */
#include "wayland/idle_watch.h"

#include <unistd.h>

#include <string_view>

#include "kde-idle-client-protocol.h"
#ifdef TOVARIN_EXT_IDLE_NOTIFY
#include "ext-idle-notify-v1-client-protocol.h"
#endif

namespace tovarin::wayland {
namespace {

// Version 1 of the seat is enough for the focus events: enter and leave.
constexpr std::uint32_t kSeatVersion = 1;

}  // namespace

// libwayland keeps the listener's address rather than a copy, hence the static. It keeps the
// object's address as well, so the object must stay put until its destructor runs.
IdleWatch::IdleWatch(wl_display* display) : display_(display) {
  static const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};
  registry_ = wl_display_get_registry(display);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
}

IdleWatch::~IdleWatch() {
  // A sync may still be unanswered here. Destroying its proxy keeps the answer from calling
  // OnSyncDone on an object that is gone.
  if (sync_ != nullptr) wl_callback_destroy(sync_);
#ifdef TOVARIN_EXT_IDLE_NOTIFY
  if (notification_ != nullptr) ext_idle_notification_v1_destroy(notification_);
  if (notifier_ != nullptr) ext_idle_notifier_v1_destroy(notifier_);
#endif
  if (kdeTimeout_ != nullptr) org_kde_kwin_idle_timeout_release(kdeTimeout_);
  // KDE's idle global has no destructor request: the proxy goes alone.
  if (kdeIdle_ != nullptr) org_kde_kwin_idle_destroy(kdeIdle_);
  if (pointer_ != nullptr) wl_pointer_destroy(pointer_);
  if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
}

void IdleWatch::OnGlobal(void* data, wl_registry* registry, std::uint32_t name,
                         const char* interface, std::uint32_t) {
  auto& watch = *static_cast<IdleWatch*>(data);
  const std::string_view kind = interface;
  // The first seat announced is the one watched; later seats are passed over, as are repeats of an
  // idle global.
  if (kind == wl_seat_interface.name && watch.seat_ == nullptr) {
    static const wl_seat_listener kSeatListener = {OnCapabilities, OnSeatName};
    watch.seat_ =
        static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, kSeatVersion));
    wl_seat_add_listener(watch.seat_, &kSeatListener, &watch);
  } else if (kind == org_kde_kwin_idle_interface.name && watch.kdeIdle_ == nullptr) {
    watch.kdeIdle_ = static_cast<org_kde_kwin_idle*>(
        wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
  }
#ifdef TOVARIN_EXT_IDLE_NOTIFY
  else if (kind == ext_idle_notifier_v1_interface.name && watch.notifier_ == nullptr) {
    watch.notifier_ = static_cast<ext_idle_notifier_v1*>(
        wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
  }
#endif
}

void IdleWatch::OnCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  auto& watch = *static_cast<IdleWatch*>(data);
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (pointer && watch.pointer_ == nullptr) {
    static const wl_pointer_listener kPointerListener = {
        OnPointerEnter,
        OnPointerLeave,
        [](void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {},
        [](void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
        [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
        [](void*, wl_pointer*) {},
        [](void*, wl_pointer*, std::uint32_t) {},
        [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
        [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
        [](void*, wl_pointer*, std::uint32_t, std::int32_t) {}};
    watch.pointer_ = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(watch.pointer_, &kPointerListener, &watch);
  } else if (!pointer && watch.pointer_ != nullptr) {
    wl_pointer_destroy(watch.pointer_);
    watch.pointer_ = nullptr;
    // A destroyed pointer gets no leave event. Left true, the flag would make OnSyncDone take
    // later activity for the client's own. The keyboard's flag is cleared below for the same
    // reason.
    watch.pointerOurs_ = false;
  }
  if (keyboard && watch.keyboard_ == nullptr) {
    static const wl_keyboard_listener kKeyboardListener = {
        OnKeymap,
        OnKeyboardEnter,
        OnKeyboardLeave,
        [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
        [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
           std::uint32_t) {},
        [](void*, wl_keyboard*, std::int32_t, std::int32_t) {}};
    watch.keyboard_ = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(watch.keyboard_, &kKeyboardListener, &watch);
  } else if (!keyboard && watch.keyboard_ != nullptr) {
    wl_keyboard_destroy(watch.keyboard_);
    watch.keyboard_ = nullptr;
    watch.keyboardOurs_ = false;
  }
}

void IdleWatch::OnPointerEnter(void* data, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t,
                               wl_fixed_t) {
  // The surface needs no check: the compositor sends enter only to the client that owns it.
  static_cast<IdleWatch*>(data)->pointerOurs_ = true;
}
void IdleWatch::OnPointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
  static_cast<IdleWatch*>(data)->pointerOurs_ = false;
}
void IdleWatch::OnKeymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) {
  close(fd);
}
void IdleWatch::OnKeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {
  static_cast<IdleWatch*>(data)->keyboardOurs_ = true;
}
void IdleWatch::OnKeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
  static_cast<IdleWatch*>(data)->keyboardOurs_ = false;
}

void IdleWatch::OnIdled(void* data) { static_cast<IdleWatch*>(data)->idle_ = true; }

void IdleWatch::OnResumed(void* data) {
  auto& watch = *static_cast<IdleWatch*>(data);
  // Activity counts once per quiet spell; a resume with no idle event before it is dropped.
  if (!watch.idle_) return;
  watch.idle_ = false;
  // An answer still on its way will read the flags when it comes. A second sync would add nothing,
  // and storing it would lose the pointer to the first.
  if (watch.sync_ != nullptr) return;
  static const wl_callback_listener kSyncListener = {OnSyncDone};
  watch.sync_ = wl_display_sync(watch.display_);
  wl_callback_add_listener(watch.sync_, &kSyncListener, &watch);
}

void IdleWatch::OnSyncDone(void* data, wl_callback* callback, std::uint32_t) {
  auto& watch = *static_cast<IdleWatch*>(data);
  wl_callback_destroy(callback);
  // Null again, so that the destructor does not destroy the callback twice and the next resume can
  // send a new sync.
  watch.sync_ = nullptr;
  // With the pointer over another window and the keyboard at a locker, both flags are false and
  // back_ is set. One true flag is enough to ignore the activity, and the next idle and resume
  // pair tries again.
  if (!watch.pointerOurs_ && !watch.keyboardOurs_) watch.back_ = true;
}

// Call it once, after the globals have arrived: before that seat_ is null and the result is false.
// Where both protocols are bound, the ext timer is made and KDE's is not.
bool IdleWatch::Start() {
  if (seat_ == nullptr) return false;
#ifdef TOVARIN_EXT_IDLE_NOTIFY
  if (notifier_ != nullptr) {
    static const ext_idle_notification_v1_listener kListener = {
        [](void* data, ext_idle_notification_v1*) { OnIdled(data); },
        [](void* data, ext_idle_notification_v1*) { OnResumed(data); }};
    notification_ = ext_idle_notifier_v1_get_idle_notification(notifier_, kQuietMs, seat_);
    ext_idle_notification_v1_add_listener(notification_, &kListener, this);
    return true;
  }
#endif
  if (kdeIdle_ != nullptr) {
    static const org_kde_kwin_idle_timeout_listener kListener = {
        [](void* data, org_kde_kwin_idle_timeout*) { OnIdled(data); },
        [](void* data, org_kde_kwin_idle_timeout*) { OnResumed(data); }};
    // Seat before timeout here, the reverse of the ext request above.
    kdeTimeout_ = org_kde_kwin_idle_get_idle_timeout(kdeIdle_, seat_, kQuietMs);
    org_kde_kwin_idle_timeout_add_listener(kdeTimeout_, &kListener, this);
    return true;
  }
  return false;
}

// The timer pointers are set by Start alone, so this is nullptr until Start has returned true.
const char* IdleWatch::Protocol() const {
  if (notification_ != nullptr) return "ext_idle_notifier_v1";
  if (kdeTimeout_ != nullptr) return "org_kde_kwin_idle";
  return nullptr;
}

}  // namespace tovarin::wayland
