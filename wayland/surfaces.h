// The surfaces of tovarin-wayland and what they show. Every surface shows one output's picture of
// the SaverWindow at device pixels: at the output's integer scale, or, for a surface of a whole
// output at a scale that does not divide its mode (sway's fractional scales), at the mode's
// size through a wp_viewport (FitSurface). It shows it in one of two ways. By default each tick
// is drawn here into one of two wl_shm buffers of device pixels, only where it changes the
// picture, and only that is damaged. With --sprites (where the compositor offers subsurfaces
// and every surface is at scale 1 without a viewport, so that a sprite is at device pixels), the
// surface shows a black buffer and each walker is a subsurface showing her frame, so that a
// tick only moves subsurfaces and the compositor composes the picture, as the X server does for
// the X11 hack: the client does less, but a software compositor (sway's pixman renderer)
// spends far more on the composing than the drawing costs here (BENCHMARKS.md).
#pragma once

#include <wayland-client.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "viewporter-client-protocol.h"
#include "wayland/saver_window.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace tovarin::wayland {

struct App;
struct Output;

// One wl_shm buffer of a surface, in memory of its own.
struct Buffer {
  wl_buffer* buffer = nullptr;
  std::uint32_t* data = nullptr;
  std::size_t bytes = 0;
  bool busy = false;  // the compositor holds it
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
  bool closed = false;       // the compositor closed it
  bool needsCommit = false;  // acknowledged a configure since the last commit
  std::int32_t scale = 1;    // the buffer scale it is drawn at
  // Made when first needed; its destination (logical pixels; 0 by 0: none, the buffer at its
  // scale) as last set.
  wp_viewport* viewport = nullptr;
  PictureSize destination;
  // The window geometry as last set (logical pixels): the surface itself, never its sprites,
  // which a compositor would otherwise count in the toplevel's size.
  PictureSize geometry;
  std::vector<Output*> over;  // the window: the outputs it is on
  std::array<Buffer, 2> buffers;
  BufferPair pictures;  // what the two buffers hold of the picture
  int target = -1;      // the buffer the current tick draws into
  PictureSize bufferSize;
  std::vector<Rect> damage;  // to announce with the next buffer
  bool attached = false;
  // The frame callback asked with the last picture committed: until the compositor answers it
  // (it has shown that picture and wants another), no new picture is committed, and the
  // changes wait in `damage`. None comes while the output is off or the compositor is stopped.
  wl_callback* frame = nullptr;
  bool FrameWanted() const { return frame == nullptr; }
  std::vector<SpriteSurface> sprites;
  void DropSprites();
  ~Surface();
};

// The surface of `output` (none: the window) in the role of the app's mode, committed once
// without a buffer to ask for its first configure.
std::unique_ptr<Surface> MakeSurface(App& app, Output* output);

// Lays the pictures out again when the surfaces that show them, or their sizes, changed.
void Reshape(App& app);

// Hands each shown surface that wants a frame what the saver's ticks changed since it last
// took a picture: the sprites they moved, or the changed rectangles of its picture. Stops at a
// surface after which the connection's buffer could not be sent whole (the compositor is not
// reading): the rest wait.
void PresentPictures(App& app);

// Whether a tick drawn now reaches the screen: a shown surface wants a frame, and every shown
// surface has a buffer to draw it in that the compositor does not hold.
bool ReadyToDraw(const App& app);

// The pictures a tick drawn now draws into, one per shown surface (none with sprites); false
// when a surface has no buffer free. After the tick, TickDrawn brings each surface's other
// pixels up to date and damages its changes.
bool TickTargets(App& app, std::vector<PictureTarget>& targets);
void TickDrawn(App& app);

// The frames' shared memory and the part buffers still held; before the compositor goes.
void FreeSpriteBuffers(App& app);

}  // namespace tovarin::wayland
