// tovarin-wayland: the saver as a native Wayland client. Full screen (the default) it puts one
// full-screen xdg-shell toplevel on every output, as swayidle and its kin start it; --window
// makes one ordinary toplevel; --background and --overlay put a wlr-layer-shell surface on
// every output, as a live wallpaper or above all windows. Every surface shows one output's
// picture of a WaylandSaver at device pixels (the output's integer scale): at scale 1 each
// walker is a subsurface that a tick moves, elsewhere the picture is drawn into wl_shm
// buffers and each tick copies and damages only the rectangles it changed.
//
// The shell owns the connection, the clock, the signals and the errors. It ends with status 0
// on input where the mode ends on input and when the compositor closes a surface; with one
// line and status 1 when the compositor goes away or reports an error; and by dying of
// SIGTERM or SIGINT after its clean-up.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/memory_store.h"
#include "core/saver_animation.h"
#include "core/schedule.h"
#include "core/version.h"
#include "posix/file_store.h"
#include "posix/options.h"
#include "posix/stop_signals.h"
#include "wayland/options.h"
#include "wayland/saver.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace tovarin {
namespace {

constexpr std::int32_t kDefaultWindowWidth = 1024;
constexpr std::int32_t kDefaultWindowHeight = 768;
constexpr const char* kProgram = "tovarin-wayland";
constexpr std::int64_t kReadEveryNs = 150'000'000;

std::int64_t MonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct StartFailure {
  std::string message;
};

const char* ModeName(WaylandMode mode) {
  switch (mode) {
    case WaylandMode::kFullScreen:
      return "full-screen";
    case WaylandMode::kWindow:
      return "window";
    case WaylandMode::kBackground:
      return "background";
    case WaylandMode::kOverlay:
      return "overlay";
  }
  return "";
}

struct App;
struct Output;

// One wl_shm buffer of a surface, in memory of its own. `stale` lists what changed in the
// picture since this buffer last showed it.
struct Buffer {
  wl_buffer* buffer = nullptr;
  std::uint32_t* data = nullptr;
  std::size_t bytes = 0;
  bool busy = false;  // the compositor holds it
  std::vector<Rect> stale;
};

// A walker shown by the compositor: a subsurface of its output's surface.
struct SpriteSurface {
  wl_surface* surface = nullptr;
  wl_subsurface* subsurface = nullptr;
  // What it shows: the frame's rows from firstRow (none: nothing), with their top-left
  // corner at x, y of the output's surface.
  std::int32_t frame = -1, firstRow = 0, rows = 0;
  std::int32_t x = 0, y = 0;
};

// A surface and its role, the buffers it shows and its place among the saver's pictures.
// Drawn one of two ways: with sprites (at scale 1, where the compositor offers subsurfaces),
// the surface shows a black buffer and each walker is a subsurface showing her frame, so that a
// tick only moves subsurfaces and the compositor composes the picture, as the X server does for the
// X11 hack; else the picture is drawn here into two wl_shm buffers of device pixels, and only what
// changed is copied and damaged.
struct Surface {
  App* app = nullptr;
  Output* output = nullptr;  // the output it is made for; none for the window
  wl_surface* surface = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  // The size the compositor asked for, in surface coordinates; 0 until configured.
  std::int32_t width = 0, height = 0;
  std::int32_t pendingWidth = 0, pendingHeight = 0;  // an xdg_toplevel's until its configure
  bool configured = false;
  bool closed = false;        // the compositor closed it
  bool needsCommit = false;   // acknowledged a configure since the last commit
  std::int32_t scale = 1;     // the buffer scale it is drawn at
  std::vector<Output*> over;  // the window: the outputs it is on
  std::array<Buffer, 2> buffers;
  PictureSize bufferSize;
  std::vector<Rect> damage;  // to announce with the next buffer
  bool attached = false;
  std::vector<SpriteSurface> sprites;
  void DropSprites();
  ~Surface();
};

struct Output {
  App* app = nullptr;
  std::uint32_t name = 0;  // the registry's
  wl_output* output = nullptr;
  std::uint32_t version = 0;
  std::int32_t scale = 1;
  std::int32_t modeWidth = 0, modeHeight = 0;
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
  std::unique_ptr<WaylandSaver> saver;
  std::vector<PictureSize> layout;  // the pictures' sizes as last laid out
  std::vector<Surface*> shown;      // the surfaces of those pictures, in order
  bool started = false;             // the globals are bound; surfaces may be made
  bool running = true;
  bool ticking = false;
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

  bool EndsOnInput() const {
    return mode == WaylandMode::kFullScreen || mode == WaylandMode::kOverlay;
  }
  void Input(const InputEvent& event) {
    if (mode == WaylandMode::kBackground) return;
    if (mode == WaylandMode::kWindow && event.kind != InputKind::kKey) return;
    if (saver ? saver->Event(event) : event.kind == InputKind::kKey) running = false;
  }
};

// --- buffers ---

void OnBufferRelease(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener = {OnBufferRelease};

void FreeBuffer(Buffer& buffer) {
  if (buffer.buffer != nullptr) wl_buffer_destroy(buffer.buffer);
  if (buffer.data != nullptr) munmap(buffer.data, buffer.bytes);
  buffer = Buffer{};
}

void MakeBuffer(App& app, Buffer& buffer, PictureSize size) {
  FreeBuffer(buffer);
  buffer.bytes = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4;
  const int fd = memfd_create("tovarin-wayland", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(buffer.bytes)) != 0) {
    const int error = errno;
    if (fd >= 0) close(fd);
    throw StartFailure{std::string("cannot make a picture buffer: ") + std::strerror(error)};
  }
  void* memory = mmap(nullptr, buffer.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    const int error = errno;
    close(fd);
    throw StartFailure{std::string("cannot map a picture buffer: ") + std::strerror(error)};
  }
  buffer.data = static_cast<std::uint32_t*>(memory);
  wl_shm_pool* pool = wl_shm_create_pool(app.shm, fd, static_cast<std::int32_t>(buffer.bytes));
  buffer.buffer = wl_shm_pool_create_buffer(pool, 0, size.width, size.height, size.width * 4,
                                            WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  wl_buffer_add_listener(buffer.buffer, &kBufferListener, &buffer);
  // A new buffer holds nothing of the picture yet.
  buffer.stale.push_back({0, 0, size.width, size.height});
}

void Surface::DropSprites() {
  for (SpriteSurface& sprite : sprites) {
    wl_subsurface_destroy(sprite.subsurface);
    wl_surface_destroy(sprite.surface);
  }
  sprites.clear();
}

Surface::~Surface() {
  DropSprites();
  for (Buffer& buffer : buffers) FreeBuffer(buffer);
  if (layer != nullptr) zwlr_layer_surface_v1_destroy(layer);
  if (toplevel != nullptr) xdg_toplevel_destroy(toplevel);
  if (xdgSurface != nullptr) xdg_surface_destroy(xdgSurface);
  if (surface != nullptr) wl_surface_destroy(surface);
}

// Hands the picture's changes to the compositor in a free buffer: brings that buffer up to
// date (only what changed since it last showed the picture), then attaches it with the
// damage of every change since the last commit. With both buffers held, the changes wait
// for a release.
void Present(Surface& surface, OutputPicture& picture) {
  for (const Rect& rect : picture.damage) {
    AddDamage(surface.damage, rect);
    for (Buffer& buffer : surface.buffers) AddDamage(buffer.stale, rect);
  }
  picture.damage.clear();
  if (surface.damage.empty()) {
    if (surface.needsCommit && surface.attached) {
      wl_surface_commit(surface.surface);
      surface.needsCommit = false;
    }
    return;
  }
  Buffer* free = nullptr;
  for (Buffer& buffer : surface.buffers) {
    if (!buffer.busy) {
      free = &buffer;
      break;
    }
  }
  if (free == nullptr) return;
  const std::size_t stride = static_cast<std::size_t>(picture.size.width);
  for (const Rect& rect : free->stale) {
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
      const std::size_t at =
          static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(rect.left);
      std::memcpy(free->data + at, picture.pixels.data() + at,
                  static_cast<std::size_t>(rect.right - rect.left) * 4);
    }
  }
  free->stale.clear();
  wl_surface_attach(surface.surface, free->buffer, 0, 0);
  for (const Rect& rect : surface.damage) {
    if (surface.app->compositorVersion >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
      wl_surface_damage_buffer(surface.surface, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top);
    } else {
      // Surface coordinates, rounded outwards.
      const std::int32_t s = surface.scale;
      wl_surface_damage(surface.surface, rect.left / s, rect.top / s,
                        (rect.right + s - 1) / s - rect.left / s,
                        (rect.bottom + s - 1) / s - rect.top / s);
    }
  }
  surface.damage.clear();
  wl_surface_commit(surface.surface);
  free->busy = true;
  surface.attached = true;
  surface.needsCommit = false;
  ++surface.app->commits;
}

// The frames and the black pixel in one shared-memory pool: made once, never written again.
void MakeSpriteBuffers(App& app) {
  if (app.spritePool != nullptr) return;
  const FrameSheet& sheet = app.saver->sheet();
  const std::size_t frameBytes =
      static_cast<std::size_t>(sheet.width()) * static_cast<std::size_t>(sheet.height()) * 4;
  app.spriteBytes = frameBytes * kFrameCount;
  const int fd = memfd_create("tovarin-wayland-frames", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(app.spriteBytes)) != 0) {
    const int error = errno;
    if (fd >= 0) close(fd);
    throw StartFailure{std::string("cannot make the frame buffers: ") + std::strerror(error)};
  }
  void* memory = mmap(nullptr, app.spriteBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    const int error = errno;
    close(fd);
    throw StartFailure{std::string("cannot map the frame buffers: ") + std::strerror(error)};
  }
  app.spriteMemory = memory;
  auto* pixels = static_cast<std::uint32_t*>(memory);
  for (int frame = 0; frame < kFrameCount; ++frame) {
    for (std::int32_t row = 0; row < sheet.height(); ++row) {
      std::memcpy(pixels + (static_cast<std::size_t>(frame) * sheet.height() + row) * sheet.width(),
                  sheet.Row(frame, row), static_cast<std::size_t>(sheet.width()) * 4);
    }
  }
  wl_shm_pool* pool = wl_shm_create_pool(app.shm, fd, static_cast<std::int32_t>(app.spriteBytes));
  for (int frame = 0; frame < kFrameCount; ++frame) {
    app.frameBuffers[frame] = wl_shm_pool_create_buffer(
        pool, static_cast<std::int32_t>(frameBytes * frame), sheet.width(), sheet.height(),
        sheet.width() * 4, WL_SHM_FORMAT_XRGB8888);
  }
  app.spritePool = pool;
  close(fd);
}

void OnPartBufferRelease(void* data, wl_buffer* buffer) {
  std::erase(static_cast<App*>(data)->partBuffers, buffer);
  wl_buffer_destroy(buffer);
}
const wl_buffer_listener kPartBufferListener = {OnPartBufferRelease};

void FreeSpriteBuffers(App& app) {
  for (wl_buffer* buffer : app.partBuffers) wl_buffer_destroy(buffer);
  app.partBuffers.clear();
  if (app.spritePool != nullptr) wl_shm_pool_destroy(app.spritePool);
  app.spritePool = nullptr;
  for (wl_buffer*& buffer : app.frameBuffers) {
    if (buffer != nullptr) wl_buffer_destroy(buffer);
    buffer = nullptr;
  }
  if (app.spriteMemory != nullptr) munmap(app.spriteMemory, app.spriteBytes);
  app.spriteMemory = nullptr;
}

// Sets a surface up for sprites: black all over, a hidden subsurface for each of the 16 slots.
void ShowSprites(App& app, Surface& surface) {
  surface.DropSprites();
  // A new buffer is black (a new memfd reads as zeros) and is never written: an identity
  // copy, which a compositor draws fastest.
  for (Buffer& buffer : surface.buffers) FreeBuffer(buffer);
  MakeBuffer(app, surface.buffers[0], surface.bufferSize);
  surface.buffers[0].stale.clear();
  wl_surface_set_buffer_scale(surface.surface, 1);
  wl_surface_attach(surface.surface, surface.buffers[0].buffer, 0, 0);
  wl_surface_damage(surface.surface, 0, 0, surface.width, surface.height);
  for (std::uint32_t slot = 0; slot < kWalkerSlots; ++slot) {
    SpriteSurface sprite;
    sprite.surface = wl_compositor_create_surface(app.compositor);
    sprite.subsurface =
        wl_subcompositor_get_subsurface(app.subcompositor, sprite.surface, surface.surface);
    // A walker shows no input region: the output's surface gets the pointer.
    wl_region* none = wl_compositor_create_region(app.compositor);
    wl_surface_set_input_region(sprite.surface, none);
    wl_region_destroy(none);
    surface.sprites.push_back(sprite);
  }
  surface.needsCommit = true;
  surface.attached = true;
}

// Moves the sprites a tick moved; the output's surface commits them all at once.
void PresentSprites(App& app, Surface& surface, const std::vector<SpritePlace>& moved) {
  const FrameSheet& sheet = app.saver->sheet();
  for (const SpritePlace& place : moved) {
    SpriteSurface& sprite = surface.sprites[place.slot];
    // A move alone is the subsurface's position, which the output's commit applies; a new
    // frame or a new cut is a new buffer.
    const std::int32_t top = place.y + place.firstRow;
    if (place.rows != 0 && (sprite.rows == 0 || place.x != sprite.x || top != sprite.y)) {
      wl_subsurface_set_position(sprite.subsurface, place.x, top);
      sprite.x = place.x;
      sprite.y = top;
    }
    if (place.rows == sprite.rows &&
        (place.rows == 0 || (place.frame == sprite.frame && place.firstRow == sprite.firstRow))) {
      continue;
    }
    sprite.frame = place.frame;
    sprite.firstRow = place.firstRow;
    sprite.rows = place.rows;
    if (place.rows == 0) {
      wl_surface_attach(sprite.surface, nullptr, 0, 0);
    } else {
      wl_buffer* buffer = app.frameBuffers[place.frame];
      if (place.rows != sheet.height()) {
        // Only the rows inside the output: a buffer over those rows of the frame's memory.
        const std::int32_t stride = sheet.width() * 4;
        buffer = wl_shm_pool_create_buffer(
            app.spritePool, stride * (sheet.height() * place.frame + place.firstRow), sheet.width(),
            place.rows, stride, WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(buffer, &kPartBufferListener, &app);
        app.partBuffers.push_back(buffer);
      }
      wl_surface_attach(sprite.surface, buffer, 0, 0);
      wl_surface_damage_buffer(sprite.surface, 0, 0, sheet.width(), place.rows);
    }
    wl_surface_commit(sprite.surface);
  }
  if (!moved.empty() || surface.needsCommit) {
    wl_surface_commit(surface.surface);
    surface.needsCommit = false;
    ++app.commits;
  }
}

// --- surfaces ---

void OnSurfaceEnter(void* data, wl_surface*, wl_output* entered) {
  auto& surface = *static_cast<Surface*>(data);
  for (const auto& output : surface.app->outputs) {
    if (output->output == entered &&
        std::find(surface.over.begin(), surface.over.end(), output.get()) == surface.over.end()) {
      surface.over.push_back(output.get());
    }
  }
}
void OnSurfaceLeave(void* data, wl_surface*, wl_output* left) {
  auto& surface = *static_cast<Surface*>(data);
  std::erase_if(surface.over, [&](const Output* output) { return output->output == left; });
}
const wl_surface_listener kSurfaceListener = {OnSurfaceEnter, OnSurfaceLeave};

void OnXdgSurfaceConfigure(void* data, xdg_surface* xdgSurface, std::uint32_t serial) {
  auto& surface = *static_cast<Surface*>(data);
  xdg_surface_ack_configure(xdgSurface, serial);
  std::int32_t width = surface.pendingWidth, height = surface.pendingHeight;
  if (width <= 0 || height <= 0) {
    // The compositor leaves the size to us: the output's for full screen, the default for
    // the window.
    const Output* output = surface.output;
    if (output != nullptr && output->modeWidth > 0) {
      width = output->modeWidth / std::max(output->scale, 1);
      height = output->modeHeight / std::max(output->scale, 1);
    } else {
      width = surface.width > 0 ? surface.width : kDefaultWindowWidth;
      height = surface.height > 0 ? surface.height : kDefaultWindowHeight;
    }
  }
  surface.width = width;
  surface.height = height;
  surface.configured = true;
  surface.needsCommit = true;
}
const xdg_surface_listener kXdgSurfaceListener = {OnXdgSurfaceConfigure};

void OnToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                         wl_array*) {
  auto& surface = *static_cast<Surface*>(data);
  surface.pendingWidth = width;
  surface.pendingHeight = height;
}
void OnToplevelClose(void* data, xdg_toplevel*) {
  // Closed by the user or the compositor: the normal end.
  static_cast<Surface*>(data)->app->running = false;
}
void OnToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void OnToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {OnToplevelConfigure, OnToplevelClose,
                                                 OnToplevelBounds, OnToplevelCapabilities};

void OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                      std::uint32_t width, std::uint32_t height) {
  auto& surface = *static_cast<Surface*>(data);
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  surface.width = static_cast<std::int32_t>(width);
  surface.height = static_cast<std::int32_t>(height);
  surface.configured = width > 0 && height > 0;
  surface.needsCommit = true;
}

void OnCloseCheckDone(void* data, wl_callback* callback, std::uint32_t) {
  auto& app = *static_cast<App*>(data);
  wl_callback_destroy(callback);
  app.closeCheck = nullptr;
  // A surface closed while its output stays: the compositor ended it, and so the run ends,
  // quietly. Those whose output went are dropped with the output.
  for (const auto& output : app.outputs) {
    if (output->surface && output->surface->closed) app.running = false;
  }
}
const wl_callback_listener kCloseCheckListener = {OnCloseCheckDone};

void OnLayerClosed(void* data, zwlr_layer_surface_v1*) {
  auto& surface = *static_cast<Surface*>(data);
  surface.closed = true;
  surface.configured = false;
  App& app = *surface.app;
  if (app.closeCheck == nullptr) {
    app.closeCheck = wl_display_sync(app.display);
    wl_callback_add_listener(app.closeCheck, &kCloseCheckListener, &app);
  }
}
const zwlr_layer_surface_v1_listener kLayerListener = {OnLayerConfigure, OnLayerClosed};

std::unique_ptr<Surface> MakeSurface(App& app, Output* output) {
  auto surface = std::make_unique<Surface>();
  surface->app = &app;
  surface->output = output;
  surface->surface = wl_compositor_create_surface(app.compositor);
  wl_surface_add_listener(surface->surface, &kSurfaceListener, surface.get());
  if (app.mode == WaylandMode::kBackground || app.mode == WaylandMode::kOverlay) {
    const bool overlay = app.mode == WaylandMode::kOverlay;
    surface->layer = zwlr_layer_shell_v1_get_layer_surface(
        app.layerShell, surface->surface, output->output,
        overlay ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND,
        "tovarin");
    zwlr_layer_surface_v1_add_listener(surface->layer, &kLayerListener, surface.get());
    zwlr_layer_surface_v1_set_anchor(
        surface->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                            ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(surface->layer, 0, 0);
    // The whole output, under or over any panel, which keeps its place.
    zwlr_layer_surface_v1_set_exclusive_zone(surface->layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        surface->layer, overlay ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                                : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  } else {
    surface->xdgSurface = xdg_wm_base_get_xdg_surface(app.wmBase, surface->surface);
    xdg_surface_add_listener(surface->xdgSurface, &kXdgSurfaceListener, surface.get());
    surface->toplevel = xdg_surface_get_toplevel(surface->xdgSurface);
    xdg_toplevel_add_listener(surface->toplevel, &kToplevelListener, surface.get());
    xdg_toplevel_set_title(surface->toplevel, "Tovarin");
    xdg_toplevel_set_app_id(surface->toplevel, "tovarin");
    if (output != nullptr) xdg_toplevel_set_fullscreen(surface->toplevel, output->output);
  }
  // The first commit, without a buffer, asks for the first configure.
  wl_surface_commit(surface->surface);
  return surface;
}

// --- outputs ---

void OnOutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t, const char*, const char*, std::int32_t) {}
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

// --- the loop ---

// The surfaces that show a picture, in output order, and whether all of them are configured.
std::vector<Surface*> LiveSurfaces(App& app, bool& allConfigured) {
  std::vector<Surface*> surfaces;
  allConfigured = true;
  if (app.window) {
    surfaces.push_back(app.window.get());
  } else {
    for (const auto& output : app.outputs) {
      if (output->surface && !output->surface->closed) surfaces.push_back(output->surface.get());
    }
  }
  for (const Surface* surface : surfaces) allConfigured = allConfigured && surface->configured;
  return surfaces;
}

std::int32_t ScaleOf(const Surface& surface) {
  if (surface.output != nullptr) return std::max(surface.output->scale, 1);
  std::int32_t scale = 1;
  for (const Output* output : surface.over) scale = std::max(scale, output->scale);
  return scale;
}

// The status line of --ticks, as it stands now.
std::string StatusLine(App& app) {
  std::string sizes, scales;
  for (std::size_t i = 0; i < app.shown.size(); ++i) {
    const Surface& surface = *app.shown[i];
    sizes += (i ? "," : "") + std::to_string(surface.bufferSize.width) + "x" +
             std::to_string(surface.bufferSize.height);
    scales += (i ? "," : "") + std::to_string(surface.scale);
  }
  char line[512];
  std::snprintf(line, sizeof line,
                "%s: mode %s surfaces %zu sizes %s scales %s sprites %d ticks %llu commits %llu "
                "ready-ns %lld first-frame-ns %lld",
                kProgram, ModeName(app.mode), app.shown.size(), sizes.empty() ? "-" : sizes.c_str(),
                scales.empty() ? "-" : scales.c_str(), app.sprites ? 1 : 0,
                static_cast<unsigned long long>(app.saver->ticks()),
                static_cast<unsigned long long>(app.commits), static_cast<long long>(app.readyNs),
                static_cast<long long>(app.firstFrameNs));
  return line;
}

void OnReportSyncDone(void* data, wl_callback* callback, std::uint32_t) {
  auto& app = *static_cast<App*>(data);
  wl_callback_destroy(callback);
  app.reportSync = nullptr;
  // A layout since the line was made (the compositor's next configure) makes it stale.
  if (app.reportLayout != app.layouts) return;
  std::printf("%s report-ns %lld\n", app.reportLine.c_str(), static_cast<long long>(MonotonicNs()));
  std::fflush(stdout);
}
const wl_callback_listener kReportSyncListener = {OnReportSyncDone};

// Lays the pictures out again when the surfaces that show them, or their sizes, changed.
void Reshape(App& app) {
  bool allConfigured = false;
  std::vector<Surface*> surfaces = LiveSurfaces(app, allConfigured);
  if (!allConfigured) {
    // Until every surface has its size (an output just came), the others go on as they are;
    // a surface of a picture that went stops showing it.
    if (std::all_of(app.shown.begin(), app.shown.end(), [&](const Surface* s) {
          return std::find(surfaces.begin(), surfaces.end(), s) != surfaces.end();
        })) {
      return;
    }
    std::erase_if(surfaces, [](const Surface* s) { return !s->configured; });
  }
  std::vector<PictureSize> sizes;
  for (Surface* surface : surfaces) {
    const std::int32_t scale = ScaleOf(*surface);
    sizes.push_back({surface->width * scale, surface->height * scale});
  }
  // Sprites where the compositor can show them at device pixels: every surface at scale 1.
  const bool sprites = !app.options->noSprites && app.subcompositor != nullptr &&
                       app.compositorVersion >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION &&
                       std::all_of(surfaces.begin(), surfaces.end(),
                                   [](const Surface* surface) { return ScaleOf(*surface) == 1; });
  if (sizes == app.layout && surfaces == app.shown && sprites == app.sprites) {
    // A new scale with the same device pixels (a full-screen surface whose output changed
    // its scale): the same picture, shown at the new scale.
    for (Surface* surface : surfaces) {
      if (ScaleOf(*surface) == surface->scale) continue;
      surface->scale = ScaleOf(*surface);
      wl_surface_set_buffer_scale(surface->surface, surface->scale);
      surface->needsCommit = true;
    }
    return;
  }

  app.layout = sizes;
  app.shown = surfaces;
  app.sprites = sprites;
  if (sprites) MakeSpriteBuffers(app);
  for (std::size_t i = 0; i < surfaces.size(); ++i) {
    Surface& surface = *surfaces[i];
    surface.scale = ScaleOf(surface);
    surface.damage.clear();
    if (sprites) {
      surface.bufferSize = sizes[i];
      ShowSprites(app, surface);
      continue;
    }
    surface.DropSprites();
    wl_surface_set_buffer_scale(surface.surface, surface.scale);
    if (surface.bufferSize != sizes[i] || surface.buffers[1].buffer == nullptr) {
      surface.bufferSize = sizes[i];
      for (Buffer& buffer : surface.buffers) MakeBuffer(app, buffer, sizes[i]);
    } else {
      for (Buffer& buffer : surface.buffers) buffer.stale.clear();
    }
  }
  app.saver->UseSprites(sprites);
  app.saver->Reshape(sizes, MonotonicNs());
  ++app.layouts;
  app.reportDue = false;
  app.ticking = !sizes.empty();
  if (app.readyNs == 0 && app.ticking) app.readyNs = MonotonicNs();
  if (app.options->ticks && *app.options->ticks == 0 && app.ticking) {
    app.ticking = false;
    app.reportDue = true;
  }
}

// The compositor's error or the lost connection, in one line.
std::string ConnectionError(wl_display* display) {
  const int error = wl_display_get_error(display);
  if (error == EPROTO) {
    const wl_interface* interface = nullptr;
    std::uint32_t id = 0;
    const std::uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
    return "the compositor reported protocol error " + std::to_string(code) + " on " +
           (interface != nullptr ? interface->name : "an object") + "@" + std::to_string(id);
  }
  return std::string("lost the connection to the Wayland compositor (") +
         std::strerror(error != 0 ? error : EPIPE) + ")";
}

std::string NoCompositorMessage() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (name == nullptr || *name == '\0') {
    return "no Wayland compositor: WAYLAND_DISPLAY is not set";
  }
  return "cannot reach the Wayland compositor of WAYLAND_DISPLAY='" + ShowArgument(name) + "'" +
         (runtime == nullptr || *runtime == '\0' ? " (XDG_RUNTIME_DIR is not set)"
                                                 : " (is it running, and is it this user's?)");
}

struct DisconnectDisplay {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};

int Run(WaylandOptions& options) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  wl_display* display = (name == nullptr || *name == '\0') ? nullptr : wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "%s: %s\n", kProgram, NoCompositorMessage().c_str());
    return 1;
  }
  const std::unique_ptr<wl_display, DisconnectDisplay> connection(display);

  // The settings file, seen through the command line, as `tovarin -window` reads it.
  if (!options.color.empty()) {
    const std::optional<std::uint32_t> rgb = ResolveColor(options.color, kColorDatabase);
    if (!rgb) throw UsageError{"--color: unknown colour '" + ShowArgument(options.color) + "'"};
    options.overrides["ColorSkirtR"] = (*rgb >> 16) & 0xFF;
    options.overrides["ColorSkirtG"] = (*rgb >> 8) & 0xFF;
    options.overrides["ColorSkirtB"] = *rgb & 0xFF;
  }
  // Without HOME or XDG_CONFIG_HOME there is no file: the defaults, as for the X11 window.
  const std::string path = FileSettingsStore::DefaultPath();
  std::unique_ptr<SettingsStore> file;
  if (path.empty()) {
    file = std::make_unique<MemorySettingsStore>();
  } else {
    file = std::make_unique<FileSettingsStore>(path);
  }
  OverrideSettingsStore store(*file, options.overrides);
  SaverState state;
  LoadSaverAssets(state, store);
  const std::int64_t period = TickPeriodNs(state.settings.Speed);

  App app;
  app.options = &options;
  app.mode = options.mode;
  app.display = display;
  app.saver = std::make_unique<WaylandSaver>(std::move(state), options.seed, period);
  app.registry = wl_display_get_registry(display);
  wl_registry_add_listener(app.registry, &kRegistryListener, &app);
  // The globals, then what each output and seat says of itself.
  if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) {
    throw StartFailure{ConnectionError(display)};
  }
  if (app.compositor == nullptr || app.shm == nullptr) {
    throw StartFailure{"the compositor offers no wl_compositor or wl_shm"};
  }
  if ((app.mode == WaylandMode::kBackground || app.mode == WaylandMode::kOverlay) &&
      app.layerShell == nullptr) {
    std::fprintf(stderr,
                 "%s: the compositor offers no zwlr_layer_shell_v1 for --%s: full "
                 "screen instead\n",
                 kProgram, ModeName(app.mode));
    app.mode = WaylandMode::kFullScreen;
  }
  if ((app.mode == WaylandMode::kFullScreen || app.mode == WaylandMode::kWindow) &&
      app.wmBase == nullptr) {
    throw StartFailure{"the compositor offers no xdg_wm_base (xdg-shell)"};
  }
  app.started = true;
  if (app.mode == WaylandMode::kWindow) {
    app.window = MakeSurface(app, nullptr);
  } else {
    for (const auto& output : app.outputs) {
      if (output->done) output->surface = MakeSurface(app, output.get());
    }
  }

  TakeStopSignalsInLoop();
  const int fd = wl_display_get_fd(display);
  const auto lost = [&] {
    std::fprintf(stderr, "%s: %s\n", kProgram, ConnectionError(display).c_str());
    app.status = 1;
    app.running = false;
  };
  std::int64_t deadline = 0;
  while (app.running) {
    if (wl_display_dispatch_pending(display) < 0) {
      lost();
      break;
    }
    if (!app.running) break;
    Reshape(app);

    if (app.ticking) {
      const std::int64_t now = MonotonicNs();
      if (options.noThrottle) {
        app.saver->Step();
        deadline = now;
      } else {
        deadline = app.saver->Draw(now);
      }
      if (options.ticks && app.saver->ticks() >= *options.ticks) {
        app.ticking = false;
        app.reportDue = true;
      }
    }
    if (app.sprites) {
      const std::vector<std::vector<SpritePlace>> moved = app.saver->TakeSprites();
      for (std::size_t i = 0; i < app.shown.size(); ++i) {
        PresentSprites(app, *app.shown[i],
                       i < moved.size() ? moved[i] : std::vector<SpritePlace>{});
      }
    } else {
      for (std::size_t i = 0; i < app.shown.size(); ++i) {
        Present(*app.shown[i], app.saver->picture(i));
      }
    }
    if (app.firstFrameNs == 0 && app.commits > 0) app.firstFrameNs = MonotonicNs();
    if (app.reportDue && app.reportSync == nullptr &&
        std::all_of(app.shown.begin(), app.shown.end(),
                    [](const Surface* s) { return s->damage.empty(); })) {
      app.reportDue = false;
      app.reportLine = StatusLine(app);
      app.reportLayout = app.layouts;
      app.reportSync = wl_display_sync(display);
      wl_callback_add_listener(app.reportSync, &kReportSyncListener, &app);
    }

    // Events queued meanwhile are handled first, so that no change waits for the next wake.
    if (wl_display_prepare_read(display) != 0) continue;
    bool wantWrite = false;
    if (wl_display_flush(display) < 0) {
      if (errno != EAGAIN) {
        wl_display_cancel_read(display);
        lost();
        break;
      }
      wantWrite = true;
    }
    // While it ticks, what the compositor sends is read at each tick and at least every
    // kReadEveryNs, not as it comes: its answers to every tick (the buffers it lets go) would
    // wake the process a second time a tick. Input still ends it within that time.
    const bool batch = app.ticking && !options.noThrottle;
    const short wanted = static_cast<short>((batch ? 0 : POLLIN) | (wantWrite ? POLLOUT : 0));
    pollfd fds[2] = {{fd, wanted, 0}, {StopSignalFd(), POLLIN, 0}};
    timespec wait{};
    timespec* timeout = nullptr;
    if (app.ticking) {
      std::int64_t left = std::max<std::int64_t>(0, deadline - MonotonicNs());
      if (batch) left = std::min(left, kReadEveryNs);
      wait.tv_sec = static_cast<time_t>(left / 1000000000);
      wait.tv_nsec = static_cast<long>(left % 1000000000);
      timeout = &wait;
    }
    if (ppoll(fds, 2, timeout, nullptr) < 0 && errno != EINTR) {
      wl_display_cancel_read(display);
      std::perror("tovarin-wayland: poll");
      app.status = 1;
      break;
    }
    if (batch || (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      if (wl_display_read_events(display) < 0) {
        lost();
        break;
      }
    } else {
      wl_display_cancel_read(display);
    }
    if ((fds[1].revents & POLLIN) != 0) break;
  }

  // The surfaces and buffers go before the connection.
  app.shown.clear();
  app.window.reset();
  app.outputs.clear();
  app.seats.clear();
  if (app.closeCheck != nullptr) wl_callback_destroy(app.closeCheck);
  if (app.reportSync != nullptr) wl_callback_destroy(app.reportSync);
  if (app.layerShell != nullptr) {
    if (app.layerShellVersion >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION) {
      zwlr_layer_shell_v1_destroy(app.layerShell);
    } else {
      wl_proxy_destroy(reinterpret_cast<wl_proxy*>(app.layerShell));
    }
  }
  FreeSpriteBuffers(app);
  if (app.subcompositor != nullptr) wl_subcompositor_destroy(app.subcompositor);
  if (app.wmBase != nullptr) xdg_wm_base_destroy(app.wmBase);
  if (app.shm != nullptr) wl_shm_destroy(app.shm);
  if (app.compositor != nullptr) wl_compositor_destroy(app.compositor);
  wl_registry_destroy(app.registry);
  if (app.status == 0) wl_display_flush(display);
  return app.status;
}

}  // namespace
}  // namespace tovarin

int main(int argc, char** argv) {
  using namespace tovarin;
  if (!InstallStopSignals()) {
    std::perror("tovarin-wayland: signals");
    return 1;
  }
  try {
    WaylandOptions options =
        ParseWaylandOptions(std::vector<std::string_view>(argv + 1, argv + argc));
    if (options.help) {
      std::fputs(WaylandUsage().c_str(), stdout);
      return 0;
    }
    if (options.version) {
      std::printf("tovarin-wayland %s\n", TOVARIN_VERSION);
      return 0;
    }
    const int status = Run(options);
    DieOfStopSignal();
    return status;
  } catch (const UsageError& error) {
    std::fprintf(stderr, "tovarin-wayland: %s\n", error.message.c_str());
    return 2;
  } catch (const StartFailure& error) {
    std::fprintf(stderr, "tovarin-wayland: %s\n", error.message.c_str());
    DieOfStopSignal();
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tovarin-wayland: %s\n", error.what());
    return 1;
  }
}
