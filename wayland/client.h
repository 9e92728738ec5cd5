// The client's state: the connection and its globals, the outputs and seats the compositor
// announces (bound and listened to in wayland/globals.cpp), the surfaces that show the saver
// (wayland/surfaces.h), and what the shell keeps for the loop and the status line.
#pragma once

#include <wayland-client.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "posix/clock.h"
#include "viewporter-client-protocol.h"
#include "wayland/options.h"
#include "wayland/saver_window.h"
#include "wayland/surfaces.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace tovarin::wayland {

// A failure to start or to go on (the compositor lacks a global, a buffer cannot be made):
// one line, and status 1.
struct StartFailure {
  std::string message;
};

struct Output {
  App* app = nullptr;
  std::uint32_t name = 0;  // the registry's
  wl_output* output = nullptr;
  std::uint32_t version = 0;
  std::int32_t scale = 1;
  std::int32_t modeWidth = 0, modeHeight = 0;  // device pixels, before the transform
  std::int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
  bool done = false;
  bool removed = false;
  std::unique_ptr<Surface> surface;
  ~Output() {
    surface.reset();
    if (output == nullptr) return;
    if (version >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
      wl_output_release(output);
    } else {
      wl_output_destroy(output);
    }
  }
};

struct Seat {
  App* app = nullptr;
  std::uint32_t name = 0;
  wl_seat* seat = nullptr;
  std::uint32_t version = 0;
  wl_pointer* pointer = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_touch* touch = nullptr;
  void Drop(std::uint32_t capabilities);
  ~Seat() {
    Drop(0);
    if (seat == nullptr) return;
    if (version >= WL_SEAT_RELEASE_SINCE_VERSION) {
      wl_seat_release(seat);
    } else {
      wl_seat_destroy(seat);
    }
  }
};

struct App {
  WaylandOptions* options = nullptr;
  WaylandMode mode = WaylandMode::kFullScreen;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  std::uint32_t compositorVersion = 0;
  wl_shm* shm = nullptr;
  xdg_wm_base* wmBase = nullptr;
  zwlr_layer_shell_v1* layerShell = nullptr;
  std::uint32_t layerShellVersion = 0;
  wl_subcompositor* subcompositor = nullptr;
  // Where offered: surfaces of a whole output at a scale that does not divide its mode show
  // their picture at device pixels through a viewport (FitSurface).
  wp_viewporter* viewporter = nullptr;
  // With sprites: the 29 frames at the walkers' size, and one black pixel, shared by all.
  bool sprites = false;
  std::array<wl_buffer*, kFrameCount> frameBuffers{};
  void* spriteMemory = nullptr;
  std::size_t spriteBytes = 0;
  wl_shm_pool* spritePool = nullptr;
  // Buffers of a part of a frame (a walker partly outside her output), each made for one
  // showing and destroyed when the compositor lets it go.
  std::vector<wl_buffer*> partBuffers;
  std::vector<std::unique_ptr<Output>> outputs;  // in the order the compositor announced them
  std::vector<std::unique_ptr<Seat>> seats;
  std::unique_ptr<Surface> window;
  std::unique_ptr<SaverWindow> saver;
  std::vector<PictureSize> layout;  // the pictures' sizes as last laid out
  std::vector<Surface*> shown;      // the surfaces of those pictures, in order
  bool started = false;             // the globals are bound; surfaces may be made
  bool running = true;
  bool ticking = false;
  // When the next tick is due (monotonic nanoseconds; 0 after a layout: at once).
  std::int64_t deadline = 0;
  // The last flush left requests unsent (EAGAIN): the compositor is not reading. Nothing new is
  // drawn or committed until they are sent.
  bool flushBlocked = false;
  int status = 0;
  // A layer surface was closed: whether its output went with it is known when this sync of
  // the compositor's answers comes back.
  wl_callback* closeCheck = nullptr;
  // The status line of --ticks waits for the compositor to have every picture of the last
  // tick (the answer to this sync).
  wl_callback* reportSync = nullptr;
  bool reportDue = false;
  std::string reportLine;
  std::uint64_t layouts = 0, reportLayout = 0;
  std::int64_t readyNs = 0, firstFrameNs = 0;
  std::uint64_t commits = 0;

  App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  // The viewporter goes with the app, after the surfaces' viewports (the shell's Close).
  ~App() {
    if (viewporter != nullptr) wp_viewporter_destroy(viewporter);
  }

  bool EndsOnInput() const {
    return mode == WaylandMode::kFullScreen || mode == WaylandMode::kOverlay;
  }
  void Input(const InputEvent& event) {
    if (mode == WaylandMode::kBackground) return;
    if (mode == WaylandMode::kWindow && event.kind != InputKind::kKey) return;
    if (saver ? saver->Event(event) : event.kind == InputKind::kKey) running = false;
  }
};

// Listens to the registry of app.display: binds the globals the client uses as they come,
// an Output for each wl_output and a Seat for each wl_seat, and drops those that go.
void ListenToRegistry(App& app);

}  // namespace tovarin::wayland
