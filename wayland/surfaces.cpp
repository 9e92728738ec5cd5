// The surfaces in their roles (full-screen or window toplevels, layer surfaces), their wl_shm
// buffers and sprites, and the layout of the saver's pictures over them.
#include "wayland/surfaces.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "viewporter-client-protocol.h"
#include "wayland/client.h"
#include "wayland/saver_window.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace tovarin::wayland {
namespace {

constexpr std::int32_t kDefaultWindowWidth = 1024;
constexpr std::int32_t kDefaultWindowHeight = 768;

// --- frame callbacks ---

void OnFrameDone(void* data, wl_callback* callback, std::uint32_t) {
  wl_callback_destroy(callback);
  static_cast<Surface*>(data)->frame = nullptr;
}
const wl_callback_listener kFrameListener = {OnFrameDone};

// Asks for the compositor's frame callback with the commit that follows.
void AskForFrame(Surface& surface) {
  surface.frame = wl_surface_frame(surface.surface);
  wl_callback_add_listener(surface.frame, &kFrameListener, &surface);
}

// --- buffers ---

void OnBufferRelease(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener = {OnBufferRelease};

void FreeBuffer(Buffer& buffer) {
  if (buffer.buffer != nullptr) wl_buffer_destroy(buffer.buffer);
  if (buffer.data != nullptr) munmap(buffer.data, buffer.bytes);
  buffer = Buffer{};
}

// Shared memory for a wl_shm pool: `bytes` mapped for writing, and its descriptor, which the
// caller hands to the compositor and then closes. `what` names it in the one line of a failure.
struct SharedMemory {
  int fd;
  void* memory;
};
SharedMemory MakeSharedMemory(const char* name, std::size_t bytes, const char* what) {
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    const int error = errno;
    if (fd >= 0) close(fd);
    throw StartFailure{std::string("cannot make ") + what + ": " + std::strerror(error)};
  }
  // Populated at once: one fault per page as the walkers first reach it costs more, and
  // every page is drawn on in time.
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
  if (memory == MAP_FAILED) {
    const int error = errno;
    close(fd);
    throw StartFailure{std::string("cannot map ") + what + ": " + std::strerror(error)};
  }
  return {fd, memory};
}

void MakeBuffer(App& app, Buffer& buffer, PictureSize size) {
  FreeBuffer(buffer);
  buffer.bytes = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4;
  const auto [fd, memory] = MakeSharedMemory("tovarin-wayland", buffer.bytes, "a picture buffer");
  buffer.data = static_cast<std::uint32_t*>(memory);
  wl_shm_pool* pool = wl_shm_create_pool(app.shm, fd, static_cast<std::int32_t>(buffer.bytes));
  buffer.buffer = wl_shm_pool_create_buffer(pool, 0, size.width, size.height, size.width * 4,
                                            WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  wl_buffer_add_listener(buffer.buffer, &kBufferListener, &buffer);
}

std::array<bool, 2> Held(const Surface& surface) {
  return {surface.buffers[0].busy, surface.buffers[1].busy};
}

// Hands the latest picture to the compositor with the damage of every change since the last
// commit, when it wants a frame; before any tick, a black one.
void Present(Surface& surface) {
  BufferPair& pictures = surface.pictures;
  if (surface.damage.empty() || pictures.shown()) {
    if (surface.needsCommit && surface.attached) {
      wl_surface_commit(surface.surface);
      surface.needsCommit = false;
    }
    return;
  }
  if (!surface.FrameWanted()) return;
  if (pictures.latest() < 0) {
    const int target = pictures.Target(Held(surface));
    if (target < 0) return;
    pictures.Drawn(target, {});
  }
  Buffer& buffer = surface.buffers[static_cast<std::size_t>(pictures.latest())];
  wl_surface_attach(surface.surface, buffer.buffer, 0, 0);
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
  AskForFrame(surface);
  wl_surface_commit(surface.surface);
  buffer.busy = true;
  pictures.Shown();
  surface.attached = true;
  surface.needsCommit = false;
  ++surface.app->commits;
}

// The frames and the black pixel in one shared-memory pool: made once, never written again.
void MakeSpriteBuffers(App& app) {
  if (app.spritePool != nullptr) return;
  const SpriteSheet& sheet = app.saver->sheet();
  const std::size_t frameBytes =
      static_cast<std::size_t>(sheet.width()) * static_cast<std::size_t>(sheet.height()) * 4;
  app.spriteBytes = frameBytes * kFrameCount;
  const auto [fd, memory] =
      MakeSharedMemory("tovarin-wayland-frames", app.spriteBytes, "the frame buffers");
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

// Sets a surface up for sprites: black all over, a hidden subsurface for each of the 16 slots.
void ShowSprites(App& app, Surface& surface) {
  surface.DropSprites();
  // A new buffer is black (a new memfd reads as zeros) and is never written: an identity
  // copy, which a compositor draws fastest.
  for (Buffer& buffer : surface.buffers) FreeBuffer(buffer);
  MakeBuffer(app, surface.buffers[0], surface.bufferSize);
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
  const SpriteSheet& sheet = app.saver->sheet();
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
    AskForFrame(surface);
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
  // The toplevel is the surface alone: the walkers' subsurfaces reach past its edges, and a
  // compositor that counted them would find it larger than the size it configured (Weston's
  // kiosk shell ends the client with a protocol error).
  if (surface.geometry != PictureSize{width, height}) {
    xdg_surface_set_window_geometry(xdgSurface, 0, 0, width, height);
    surface.geometry = {width, height};
  }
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

// The output's mode as its surface lies on it, when the surface stands for the whole output
// (full screen or a layer surface); 0 by 0 for the window.
PictureSize ModeOf(const Surface& surface) {
  const Output* output = surface.output;
  if (output == nullptr || output->modeWidth <= 0 || output->modeHeight <= 0) return {};
  switch (output->transform) {
    case WL_OUTPUT_TRANSFORM_90:
    case WL_OUTPUT_TRANSFORM_270:
    case WL_OUTPUT_TRANSFORM_FLIPPED_90:
    case WL_OUTPUT_TRANSFORM_FLIPPED_270:
      return {output->modeHeight, output->modeWidth};
    default:
      return {output->modeWidth, output->modeHeight};
  }
}

SurfaceFit FitOf(const App& app, const Surface& surface) {
  // A viewport's picture is damaged in buffer pixels (wl_surface version 4).
  const bool viewporter =
      app.viewporter != nullptr && app.compositorVersion >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
  return FitSurface({surface.width, surface.height}, ScaleOf(surface), ModeOf(surface), viewporter);
}

// The surface's buffer scale and viewport as `fit` has them, applied with its next commit.
void ApplyFit(App& app, Surface& surface, const SurfaceFit& fit) {
  if (fit.bufferScale != surface.scale) {
    surface.scale = fit.bufferScale;
    wl_surface_set_buffer_scale(surface.surface, surface.scale);
    surface.needsCommit = true;
  }
  const PictureSize destination =
      fit.viewport ? PictureSize{surface.width, surface.height} : PictureSize{};
  if (destination == surface.destination) return;
  if (surface.viewport == nullptr) {
    surface.viewport = wp_viewporter_get_viewport(app.viewporter, surface.surface);
  }
  // -1 by -1 unsets it: the buffer at its scale again.
  wp_viewport_set_destination(surface.viewport, fit.viewport ? destination.width : -1,
                              fit.viewport ? destination.height : -1);
  surface.destination = destination;
  surface.needsCommit = true;
}

// The same pictures, shown as each surface's fit is now (a full-screen surface whose output
// changed its scale keeps its device pixels).
void ShowAtNewFits(App& app, const std::vector<Surface*>& surfaces,
                   const std::vector<SurfaceFit>& fits) {
  for (std::size_t i = 0; i < surfaces.size(); ++i) ApplyFit(app, *surfaces[i], fits[i]);
}

// A new layout of the saver's pictures over `surfaces`, shown as `fits` say (their pictures'
// sizes are `sizes`): each surface gets its sprites or its two buffers, and the saver a new
// field.
void LayOut(App& app, const std::vector<Surface*>& surfaces, const std::vector<SurfaceFit>& fits,
            const std::vector<PictureSize>& sizes, bool sprites) {
  app.layout = sizes;
  app.shown = surfaces;
  app.sprites = sprites;
  if (sprites) MakeSpriteBuffers(app);
  for (std::size_t i = 0; i < surfaces.size(); ++i) {
    Surface& surface = *surfaces[i];
    ApplyFit(app, surface, fits[i]);
    surface.damage.clear();
    if (sprites) {
      surface.bufferSize = sizes[i];
      ShowSprites(app, surface);
      continue;
    }
    surface.DropSprites();
    // New buffers are black (a new memfd reads as zeros); kept ones are made so as drawn.
    const bool made = surface.bufferSize != sizes[i] || surface.buffers[1].buffer == nullptr;
    if (made) {
      surface.bufferSize = sizes[i];
      for (Buffer& buffer : surface.buffers) MakeBuffer(app, buffer, sizes[i]);
    }
    surface.pictures.Reset(sizes[i], {surface.buffers[0].data, surface.buffers[1].data}, made);
    surface.damage.push_back({0, 0, sizes[i].width, sizes[i].height});
  }
  app.saver->UseSprites(sprites);
  app.saver->Reshape(sizes, std::time(nullptr));
  app.deadline = 0;
  ++app.layouts;
  app.reportDue = false;
  app.ticking = !sizes.empty();
  if (app.readyNs == 0 && app.ticking) app.readyNs = MonotonicNs();
  if (app.options->ticks && *app.options->ticks == 0 && app.ticking) {
    app.ticking = false;
    app.reportDue = true;
  }
}

// For the tests, where a compositor's capture cannot show the client's own pixels (Weston's
// kiosk shell, or a compositor that resamples a surface it shows): with
// TOVARIN_WAYLAND_PICTURES=PREFIX, the pictures of the last tick of --ticks, as drawn into the
// buffers, go to PREFIX-0.ppm, PREFIX-1.ppm... in output order (binary PPM, device pixels).
void WritePictures(const App& app) {
  const char* prefix = std::getenv("TOVARIN_WAYLAND_PICTURES");
  if (prefix == nullptr || *prefix == '\0') return;
  for (std::size_t i = 0; i < app.shown.size(); ++i) {
    const Surface& surface = *app.shown[i];
    const PictureSize size = surface.bufferSize;
    const std::uint32_t* pixels = surface.pictures.Pixels(surface.pictures.latest()).pixels;
    const std::string path = std::string(prefix) + "-" + std::to_string(i) + ".ppm";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) continue;
    std::fprintf(file, "P6\n%d %d\n255\n", size.width, size.height);
    std::vector<unsigned char> row(static_cast<std::size_t>(size.width) * 3);
    for (std::int32_t y = 0; y < size.height; ++y) {
      for (std::int32_t x = 0; x < size.width; ++x) {
        const std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * size.width + x];
        row[x * 3] = static_cast<unsigned char>(pixel >> 16);
        row[x * 3 + 1] = static_cast<unsigned char>(pixel >> 8);
        row[x * 3 + 2] = static_cast<unsigned char>(pixel);
      }
      std::fwrite(row.data(), 1, row.size(), file);
    }
    std::fclose(file);
  }
}

}  // namespace

void Surface::DropSprites() {
  for (SpriteSurface& sprite : sprites) {
    wl_subsurface_destroy(sprite.subsurface);
    wl_surface_destroy(sprite.surface);
  }
  sprites.clear();
}

Surface::~Surface() {
  if (frame != nullptr) wl_callback_destroy(frame);
  DropSprites();
  for (Buffer& buffer : buffers) FreeBuffer(buffer);
  if (viewport != nullptr) wp_viewport_destroy(viewport);
  if (layer != nullptr) zwlr_layer_surface_v1_destroy(layer);
  if (toplevel != nullptr) xdg_toplevel_destroy(toplevel);
  if (xdgSurface != nullptr) xdg_surface_destroy(xdgSurface);
  if (surface != nullptr) wl_surface_destroy(surface);
}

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
  std::vector<SurfaceFit> fits;
  std::vector<PictureSize> sizes;
  for (Surface* surface : surfaces) {
    fits.push_back(FitOf(app, *surface));
    sizes.push_back(fits.back().picture);
  }
  // Sprites where the compositor shows them at device pixels: every surface at scale 1, none
  // through a viewport.
  const bool sprites = app.options->sprites && app.subcompositor != nullptr &&
                       app.compositorVersion >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION &&
                       std::all_of(fits.begin(), fits.end(), [](const SurfaceFit& fit) {
                         return fit.bufferScale == 1 && !fit.viewport;
                       });
  if (sizes == app.layout && surfaces == app.shown && sprites == app.sprites) {
    // A new scale with the same device pixels (a full-screen surface whose output changed
    // its scale): the same picture, shown at the new scale.
    ShowAtNewFits(app, surfaces, fits);
    return;
  }
  LayOut(app, surfaces, fits, sizes, sprites);
}

void PresentPictures(App& app) {
  for (std::size_t i = 0; i < app.shown.size() && !app.flushBlocked; ++i) {
    Surface& surface = *app.shown[i];
    if (app.sprites) {
      if (!surface.FrameWanted()) continue;
      PresentSprites(app, surface, app.saver->TakeSprites(i));
    } else {
      Present(surface);
    }
    // Each surface's requests are sent before the next's are made: libwayland ends the
    // connection when a request finds its buffer full and cannot send it.
    if (wl_display_flush(app.display) < 0 && errno == EAGAIN) app.flushBlocked = true;
  }
}

bool ReadyToDraw(const App& app) {
  if (!std::any_of(app.shown.begin(), app.shown.end(),
                   [](const Surface* surface) { return surface->FrameWanted(); })) {
    return false;
  }
  return app.sprites || std::all_of(app.shown.begin(), app.shown.end(), [](const Surface* surface) {
           return surface->pictures.Target(Held(*surface)) >= 0;
         });
}

bool TickTargets(App& app, std::vector<PictureTarget>& targets) {
  targets.clear();
  if (app.sprites) return true;
  for (Surface* surface : app.shown) {
    surface->target = surface->pictures.Target(Held(*surface));
    if (surface->target < 0) return false;
    targets.push_back(surface->pictures.Pixels(surface->target));
  }
  return true;
}

void TickDrawn(App& app) {
  if (app.sprites) return;
  for (std::size_t i = 0; i < app.shown.size(); ++i) {
    Surface& surface = *app.shown[i];
    const std::vector<Rect>& changed = app.saver->changed(i);
    surface.pictures.Drawn(surface.target, changed);
    for (const Rect& rect : changed) AddCappedDamage(surface.damage, rect);
  }
  if (app.options->ticks && app.saver->ticks() == *app.options->ticks) WritePictures(app);
}

}  // namespace tovarin::wayland
