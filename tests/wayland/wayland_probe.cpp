// What the headless-sway tests need besides the saver, as a small Wayland client:
//   tovarin-wayland-probe globals
//     prints each global the compositor announces as "NAME VERSION", and "ours NAME VERSION"
//     for the layer-shell interface as our description of it has it;
//   tovarin-wayland-probe pointer STEP...
//     makes a virtual pointer on the first seat and plays the steps: "wait MS", "move DX DY"
//     (a relative move in pixels), "button" (the left button pressed and released), "wheel"
//     (one notch down). A headless compositor has no input device of its own.
#include <poll.h>
#include <time.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

// State shared by the registry callback and main. OnGlobal fills it during the first roundtrip in
// main, so both pointers stay null until then, and remain null if the compositor does not announce
// the interface. Release destroys whatever was bound.
struct Globals {
  bool print = false;
  wl_seat* seat = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  auto& globals = *static_cast<Globals*>(data);
  if (globals.print) std::printf("%s %u\n", interface, version);
  const std::string_view kind = interface;
  // A compositor may announce several seats; the null check keeps the first and ignores the rest.
  if (kind == wl_seat_interface.name && globals.seat == nullptr) {
    // Version 1 can be bound whatever version is announced, since a client may not ask for more
    // than the compositor offers.
    globals.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (kind == zwlr_virtual_pointer_manager_v1_interface.name) {
    globals.pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  }
}
// Does nothing, but must exist: libwayland aborts when an event arrives whose listener entry is
// null.
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// Event time stamps in milliseconds: 12 s and 345678901 ns give 12345. The cast keeps the low 32
// bits, so the value wraps after about 49.7 days.
std::uint32_t NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// Proxies go before the connection they belong to, and the roundtrip sends the queued destroy
// requests before the disconnect. A virtual pointer is not known here, so the caller destroys it
// first.
void Release(Globals& globals, wl_registry* registry, wl_display* display) {
  if (globals.pointers != nullptr) zwlr_virtual_pointer_manager_v1_destroy(globals.pointers);
  if (globals.seat != nullptr) wl_seat_destroy(globals.seat);
  wl_registry_destroy(registry);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "tovarin-wayland-probe: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty() || (args[0] != "globals" && args[0] != "pointer")) {
    return Fail("usage: tovarin-wayland-probe globals | pointer STEP...");
  }
  // A null name means the display that WAYLAND_DISPLAY names, or wayland-0 when it is unset.
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return Fail("cannot connect to the compositor");
  Globals globals;
  globals.print = args[0] == "globals";
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  // Returns once the compositor has answered everything sent so far, so OnGlobal has run for each
  // global present at that moment. Reading the fields of globals earlier would find nulls.
  if (wl_display_roundtrip(display) < 0) return Fail("the compositor does not answer");
  if (globals.print) {
    std::printf("ours %s %d\n", zwlr_layer_shell_v1_interface.name,
                zwlr_layer_shell_v1_interface.version);
    std::printf("ours %s %d\n", zwlr_layer_surface_v1_interface.name,
                zwlr_layer_surface_v1_interface.version);
    Release(globals, registry, display);
    return 0;
  }

  if (globals.pointers == nullptr) return Fail("no zwlr_virtual_pointer_manager_v1");
  zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers, globals.seat);
  // Starts after the mode word. A step with operands moves i over them: "move 5 -3" at 1 leaves i
  // at 3, and the loop goes on at 4. A step short of operands falls through to the unknown-step
  // error.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string step(args[i]);
    if (step == "wait" && i + 1 < args.size()) {
      // Sends the earlier steps before sleeping; otherwise they could sit in the client's buffer
      // and reach the compositor only after the pause.
      wl_display_roundtrip(display);
      poll(nullptr, 0, std::atoi(std::string(args[++i]).c_str()));
    } else if (step == "move" && i + 2 < args.size()) {
      const double dx = std::atof(std::string(args[i + 1]).c_str());
      const double dy = std::atof(std::string(args[i + 2]).c_str());
      i += 2;
      // Wayland's fixed-point numbers have 8 fraction bits, so a move of 1.5 travels as 384.
      zwlr_virtual_pointer_v1_motion(pointer, NowMs(), wl_fixed_from_double(dx),
                                     wl_fixed_from_double(dy));
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (step == "button") {
      constexpr std::uint32_t kLeftButton = 0x110;  // BTN_LEFT
      zwlr_virtual_pointer_v1_button(pointer, NowMs(), kLeftButton,
                                     WL_POINTER_BUTTON_STATE_PRESSED);
      // Press and release each get a frame of their own, so they arrive as two separate events in
      // order.
      zwlr_virtual_pointer_v1_frame(pointer);
      zwlr_virtual_pointer_v1_button(pointer, NowMs(), kLeftButton,
                                     WL_POINTER_BUTTON_STATE_RELEASED);
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (step == "wheel") {
      // A positive value on the vertical axis scrolls down.
      zwlr_virtual_pointer_v1_axis(pointer, NowMs(), WL_POINTER_AXIS_VERTICAL_SCROLL,
                                   wl_fixed_from_int(10));
      zwlr_virtual_pointer_v1_frame(pointer);
    } else {
      return Fail("unknown step '" + step + "'");
    }
  }
  // Without this wait the pointer could be destroyed with steps still queued, and a connection
  // lost while playing them would go unreported.
  if (wl_display_roundtrip(display) < 0) return Fail("the compositor went away");
  zwlr_virtual_pointer_v1_destroy(pointer);
  Release(globals, registry, display);
  return 0;
}
