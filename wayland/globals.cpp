// The compositor's globals as the client binds them, the outputs and what they say of
// themselves, and the seats with their pointer, keyboard and touch, whose input goes to
// App::Input.
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

#include "viewporter-client-protocol.h"
#include "wayland/client.h"
#include "wayland/saver_window.h"
#include "wayland/surfaces.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace tovarin::wayland {
namespace {

// --- outputs ---

void OnOutputGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t, std::int32_t, const char*, const char*,
                      std::int32_t transform) {
  static_cast<Output*>(data)->transform = transform;
}
void OnOutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                  std::int32_t height, std::int32_t) {
  auto& output = *static_cast<Output*>(data);
  if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
    output.modeWidth = width;
    output.modeHeight = height;
  }
}
void OnOutputDone(void* data, wl_output*) {
  auto& output = *static_cast<Output*>(data);
  output.done = true;
  App& app = *output.app;
  if (app.started && app.mode != WaylandMode::kWindow && !output.surface) {
    output.surface = MakeSurface(app, &output);
  }
}
void OnOutputScale(void* data, wl_output*, std::int32_t factor) {
  static_cast<Output*>(data)->scale = std::max(factor, 1);
}
void OnOutputName(void*, wl_output*, const char*) {}
void OnOutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OnOutputGeometry, OnOutputMode, OnOutputDone,
                                            OnOutputScale,    OnOutputName, OnOutputDescription};

// --- input ---

void OnPointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface,
                    wl_fixed_t x, wl_fixed_t y) {
  auto& seat = *static_cast<Seat*>(data);
  // Full screen and overlaid, no cursor shows.
  if (seat.app->EndsOnInput()) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
  seat.app->Input(
      {InputKind::kPointerEnter, surface, wl_fixed_to_double(x), wl_fixed_to_double(y)});
}
void OnPointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
void OnPointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  static_cast<Seat*>(data)->app->Input(
      {InputKind::kPointerMotion, nullptr, wl_fixed_to_double(x), wl_fixed_to_double(y)});
}
void OnPointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
                     std::uint32_t state) {
  if (state == WL_POINTER_BUTTON_STATE_PRESSED) {
    static_cast<Seat*>(data)->app->Input({InputKind::kButton});
  }
}
void OnPointerAxis(void* data, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t value) {
  if (value != 0) static_cast<Seat*>(data)->app->Input({InputKind::kAxis});
}
void OnPointerFrame(void*, wl_pointer*) {}
void OnPointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void OnPointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void OnPointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void OnPointerAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
const wl_pointer_listener kPointerListener = {
    OnPointerEnter,        OnPointerLeave,       OnPointerMotion,     OnPointerButton,
    OnPointerAxis,         OnPointerFrame,       OnPointerAxisSource, OnPointerAxisStop,
    OnPointerAxisDiscrete, OnPointerAxisValue120};

void OnKeymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { close(fd); }
// The keys held when a surface gets the focus were pressed before it was there.
void OnKeyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void OnKeyboardLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void OnKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
           std::uint32_t state) {
  if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
    static_cast<Seat*>(data)->app->Input({InputKind::kKey});
}
void OnModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                 std::uint32_t) {}
void OnRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboardListener = {OnKeymap, OnKeyboardEnter, OnKeyboardLeave,
                                                OnKey,    OnModifiers,     OnRepeatInfo};

void OnTouchDown(void* data, wl_touch*, std::uint32_t, std::uint32_t, wl_surface*, std::int32_t,
                 wl_fixed_t, wl_fixed_t) {
  static_cast<Seat*>(data)->app->Input({InputKind::kTouch});
}
void OnTouchUp(void*, wl_touch*, std::uint32_t, std::uint32_t, std::int32_t) {}
void OnTouchMotion(void*, wl_touch*, std::uint32_t, std::int32_t, wl_fixed_t, wl_fixed_t) {}
void OnTouchFrame(void*, wl_touch*) {}
void OnTouchCancel(void*, wl_touch*) {}
void OnTouchShape(void*, wl_touch*, std::int32_t, wl_fixed_t, wl_fixed_t) {}
void OnTouchOrientation(void*, wl_touch*, std::int32_t, wl_fixed_t) {}
const wl_touch_listener kTouchListener = {OnTouchDown,       OnTouchUp,     OnTouchMotion,
                                          OnTouchFrame,      OnTouchCancel, OnTouchShape,
                                          OnTouchOrientation};

void OnSeatCapabilities(void* data, wl_seat* wlSeat, std::uint32_t capabilities) {
  auto& seat = *static_cast<Seat*>(data);
  seat.Drop(capabilities);
  if (seat.pointer == nullptr && (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0) {
    seat.pointer = wl_seat_get_pointer(wlSeat);
    wl_pointer_add_listener(seat.pointer, &kPointerListener, &seat);
  }
  if (seat.keyboard == nullptr && (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0) {
    seat.keyboard = wl_seat_get_keyboard(wlSeat);
    wl_keyboard_add_listener(seat.keyboard, &kKeyboardListener, &seat);
  }
  if (seat.touch == nullptr && (capabilities & WL_SEAT_CAPABILITY_TOUCH) != 0) {
    seat.touch = wl_seat_get_touch(wlSeat);
    wl_touch_add_listener(seat.touch, &kTouchListener, &seat);
  }
}
void OnSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {OnSeatCapabilities, OnSeatName};

// --- globals ---

void OnPing(void*, xdg_wm_base* wmBase, std::uint32_t serial) { xdg_wm_base_pong(wmBase, serial); }
const xdg_wm_base_listener kWmBaseListener = {OnPing};

template <class T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t offered, std::uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  auto& app = *static_cast<App*>(data);
  const std::string_view kind = interface;
  if (kind == wl_compositor_interface.name) {
    app.compositorVersion = std::min(version, 4u);
    app.compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
  } else if (kind == wl_shm_interface.name) {
    app.shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  } else if (kind == xdg_wm_base_interface.name) {
    app.wmBase = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 2);
    xdg_wm_base_add_listener(app.wmBase, &kWmBaseListener, &app);
  } else if (kind == zwlr_layer_shell_v1_interface.name) {
    app.layerShellVersion = std::min(version, 4u);
    app.layerShell =
        Bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, 4);
  } else if (kind == wl_subcompositor_interface.name) {
    app.subcompositor =
        Bind<wl_subcompositor>(registry, name, &wl_subcompositor_interface, version, 1);
  } else if (kind == wp_viewporter_interface.name) {
    app.viewporter = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
  } else if (kind == wl_output_interface.name) {
    auto output = std::make_unique<Output>();
    output->app = &app;
    output->name = name;
    output->version = std::min(version, 4u);
    output->output = Bind<wl_output>(registry, name, &wl_output_interface, version, 4);
    wl_output_add_listener(output->output, &kOutputListener, output.get());
    app.outputs.push_back(std::move(output));
  } else if (kind == wl_seat_interface.name) {
    auto seat = std::make_unique<Seat>();
    seat->app = &app;
    seat->name = name;
    seat->version = std::min(version, 7u);
    seat->seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 7);
    wl_seat_add_listener(seat->seat, &kSeatListener, seat.get());
    app.seats.push_back(std::move(seat));
  }
}

void OnGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
  auto& app = *static_cast<App*>(data);
  for (auto it = app.outputs.begin(); it != app.outputs.end(); ++it) {
    if ((*it)->name != name) continue;
    Output* gone = it->get();
    if (app.window) std::erase(app.window->over, gone);
    std::erase_if(app.shown, [&](const Surface* s) { return s->output == gone; });
    app.outputs.erase(it);
    return;
  }
  std::erase_if(app.seats, [&](const auto& seat) { return seat->name == name; });
}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

void Seat::Drop(std::uint32_t capabilities) {
  const bool release = version >= WL_POINTER_RELEASE_SINCE_VERSION;
  if (pointer != nullptr && (capabilities & WL_SEAT_CAPABILITY_POINTER) == 0) {
    release ? wl_pointer_release(pointer) : wl_pointer_destroy(pointer);
    pointer = nullptr;
  }
  if (keyboard != nullptr && (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) == 0) {
    release ? wl_keyboard_release(keyboard) : wl_keyboard_destroy(keyboard);
    keyboard = nullptr;
  }
  if (touch != nullptr && (capabilities & WL_SEAT_CAPABILITY_TOUCH) == 0) {
    release ? wl_touch_release(touch) : wl_touch_destroy(touch);
    touch = nullptr;
  }
}

void ListenToRegistry(App& app) {
  app.registry = wl_display_get_registry(app.display);
  wl_registry_add_listener(app.registry, &kRegistryListener, &app);
}

}  // namespace tovarin::wayland
