#include "x11/canvas.h"

#include <X11/Xutil.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/frame_images.h"

namespace tovarin {
namespace {

// An 8-bit component scaled into the bits of `mask`.
unsigned long ToMask(std::uint32_t component, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const unsigned long top = mask >> shift;
  return ((component * top + 127) / 255) << shift;
}

}  // namespace

X11PixelFormat::X11PixelFormat(Display* display, Visual* visual, Colormap colormap)
    : display_(display),
      visual_(visual),
      colormap_(colormap),
      computed_(visual->c_class == TrueColor) {}

unsigned long X11PixelFormat::Pixel(std::uint32_t rgb) {
  const std::uint32_t red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
  if (computed_) {
    return ToMask(red, visual_->red_mask) | ToMask(green, visual_->green_mask) |
           ToMask(blue, visual_->blue_mask);
  }
  if (const auto known = allocated_.find(rgb); known != allocated_.end()) return known->second;
  XColor color{};
  color.red = static_cast<unsigned short>(red * 257);
  color.green = static_cast<unsigned short>(green * 257);
  color.blue = static_cast<unsigned short>(blue * 257);
  color.flags = DoRed | DoGreen | DoBlue;
  unsigned long pixel = 0;
  if (XAllocColor(display_, colormap_, &color) != 0) {
    pixel = color.pixel;
  } else {
    pixel = (red + green + blue) / 3 >= 128 ? WhitePixel(display_, DefaultScreen(display_))
                                            : BlackPixel(display_, DefaultScreen(display_));
  }
  allocated_[rgb] = pixel;
  return pixel;
}

X11ImageSheet::X11ImageSheet(Display* display, XErrorTrap& trap, Visual* visual, int depth,
                             int width, int height, int count, bool useShm)
    : display_(display), width_(width), height_(height) {
  const auto rows = static_cast<unsigned>(height * count);
  if (useShm && XShmQueryExtension(display)) {
    image_ = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                             &segment_, static_cast<unsigned>(width), rows);
    if (image_ != nullptr) {
      // The segment is marked for removal before anything else is done with it, so that it
      // goes away with the last detach however we end: killed, or dying on a lost connection
      // while the server attaches it. Linux lets the server attach a segment so marked. A stop
      // signal at start-up ends the process at once, so it is held off for these three calls,
      // none of which waits on the server.
      sigset_t stops, previousMask;
      sigemptyset(&stops);
      sigaddset(&stops, SIGTERM);
      sigaddset(&stops, SIGINT);
      pthread_sigmask(SIG_BLOCK, &stops, &previousMask);
      segment_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * rows,
                              IPC_CREAT | 0600);
      void* address =
          segment_.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(segment_.shmid, nullptr, 0);
      if (segment_.shmid >= 0) shmctl(segment_.shmid, IPC_RMID, nullptr);
      pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
      if (address != reinterpret_cast<void*>(-1)) {
        segment_.shmaddr = image_->data = static_cast<char*>(address);
        segment_.readOnly = True;  // the server only ever reads the pictures
        Status status = 0;
        shared_ = trap.Try([&] { status = XShmAttach(display, &segment_); }) && status != 0;
        if (!shared_) {
          shmdt(address);
          image_->data = nullptr;
        }
      }
      if (!shared_) {
        XDestroyImage(image_);
        image_ = nullptr;
      }
    }
  }
  if (image_ == nullptr) {
    image_ = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                          static_cast<unsigned>(width), rows, 32, 0);
    if (image_ != nullptr) {
      image_->data = static_cast<char*>(
          std::calloc(static_cast<std::size_t>(image_->bytes_per_line) * rows, 1));
      if (image_->data == nullptr) {
        XDestroyImage(image_);
        image_ = nullptr;
      }
    }
    // An InputOnly window has no depth to make pictures in.
    if (image_ == nullptr) {
      throw std::runtime_error("cannot make " + std::to_string(width) + "x" + std::to_string(rows) +
                               " pictures of depth " + std::to_string(depth) + " for the window");
    }
  }
  const int probe = 1;
  const bool littleEndian = *reinterpret_cast<const char*>(&probe) == 1;
  fastPixels_ = image_->bits_per_pixel == 32 && (image_->byte_order == LSBFirst) == littleEndian;
}

X11ImageSheet::~X11ImageSheet() {
  if (shared_) {
    XShmDetach(display_, &segment_);
    XSync(display_, False);
    shmdt(segment_.shmaddr);
    image_->data = nullptr;
  }
  XDestroyImage(image_);
}

void X11ImageSheet::Set(int index, int x, int y, unsigned long pixel) {
  const int row = index * height_ + y;
  if (fastPixels_) {
    const auto value = static_cast<std::uint32_t>(pixel);
    std::memcpy(image_->data + static_cast<std::ptrdiff_t>(row) * image_->bytes_per_line + x * 4,
                &value, 4);
  } else {
    XPutPixel(image_, x, row, pixel);
  }
}

void X11ImageSheet::Put(Drawable drawable, GC gc, int index, int x, int y) {
  const int top = index * height_;
  const auto width = static_cast<unsigned>(width_), height = static_cast<unsigned>(height_);
  if (shared_) {
    XShmPutImage(display_, drawable, gc, image_, 0, top, x, y, width, height, False);
  } else {
    XPutImage(display_, drawable, gc, image_, 0, top, x, y, width, height);
  }
}

X11Canvas::X11Canvas(Display* display, XErrorTrap& trap, Window window,
                     const XWindowAttributes& attributes, const FrameSet& frames,
                     const PreviewIconImages& icons, std::int32_t scale, std::int32_t iconSize,
                     bool allowShm)
    : display_(display), window_(window) {
  X11PixelFormat format(display, attributes.visual, attributes.colormap);

  // The frames at `scale` through the shared colour table, in the window's pixels. The
  // table's colours are turned into pixels first, in its order, so that a colormap gets its
  // cells as it always has.
  const std::array<std::uint32_t, kColorTableSize> shared = SharedColorsRgb(frames);
  std::array<unsigned long, kColorTableSize> colors;
  for (int i = 0; i < kColorTableSize; ++i) colors[i] = format.Pixel(shared[i]);
  const SpriteFrame& first = frames.FrameTable[0];
  const std::int32_t width = first.width * scale, height = first.height * scale;
  // Both sheets before any picture: making a sheet in shared memory holds the stop signals
  // back over a round trip to the server, and a server that stops answering while the
  // pictures are made (tens of milliseconds) must find the process with them let through.
  frames_ = std::make_unique<X11ImageSheet>(display, trap, attributes.visual, attributes.depth,
                                            width, height, kFrameCount, allowShm);
  icons_ = std::make_unique<X11ImageSheet>(display, trap, attributes.visual, attributes.depth,
                                           iconSize, iconSize, kPreviewIconCount, allowShm);
  // Every decoded pixel is one of the table's colours, and runs of one colour are long: the
  // pixel value is looked up again only where the colour changes.
  FrameImages decoded(frames);
  std::uint32_t lastRgb = shared[0];
  unsigned long lastPixel = colors[0];
  for (int f = 0; f < kFrameCount; ++f) {
    const std::uint32_t* rgb = decoded.Frame(f, width, height);
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x, ++rgb) {
        if (*rgb != lastRgb) {
          lastRgb = *rgb;
          lastPixel = colors[std::find(shared.begin(), shared.end(), lastRgb) - shared.begin()];
        }
        frames_->Set(f, x, y, lastPixel);
      }
    }
  }

  // Each preview square: black, then the icon through its mask (keep what is under the
  // transparent pixels, clear the rest, then add the colour), scaled by whole pixels.
  for (int i = 0; i < kPreviewIconCount; ++i) {
    const IconImage& image = icons[i];
    for (std::int32_t y = 0; y < iconSize; ++y) {
      for (std::int32_t x = 0; x < iconSize; ++x) {
        std::uint32_t rgb = 0;
        if (image.size > 0) {
          const std::size_t at = static_cast<std::size_t>(y * image.size / iconSize) * image.size +
                                 static_cast<std::size_t>(x * image.size / iconSize);
          rgb = (image.mask[at] ? rgb : 0) ^ image.color[at];
        }
        icons_->Set(i, x, y, format.Pixel(rgb));
      }
    }
  }

  // Last, so that nothing is left to free when making the pictures throws.
  XGCValues values{};
  values.foreground = format.Pixel(0);
  values.graphics_exposures = False;
  gc_ = XCreateGC(display, window, GCForeground | GCGraphicsExposures, &values);
}

X11Canvas::~X11Canvas() {
  frames_.reset();
  icons_.reset();
  XFreeGC(display_, gc_);
}

void X11Canvas::FillBlack(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return;
  XFillRectangle(display_, window_, gc_, x, y, static_cast<unsigned>(width),
                 static_cast<unsigned>(height));
}

void X11Canvas::BeginMonitor(std::uint32_t, const Rect& monitor) {
  XRectangle clip{};
  if (monitor.left < monitor.right && monitor.top < monitor.bottom) {
    clip = {static_cast<short>(monitor.left), static_cast<short>(monitor.top),
            static_cast<unsigned short>(monitor.right - monitor.left),
            static_cast<unsigned short>(monitor.bottom - monitor.top)};
  }
  XSetClipRectangles(display_, gc_, 0, 0, &clip, 1, Unsorted);
  clipped_ = true;
}

void X11Canvas::EndWalkerTick() {
  if (!clipped_) return;
  XSetClipMask(display_, gc_, None);
  clipped_ = false;
}

void X11Canvas::EraseStrip(const Rect& strip) {
  FillBlack(strip.left, strip.top, strip.right - strip.left, strip.bottom - strip.top);
}

void X11Canvas::DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t,
                          std::int32_t) {
  frames_->Put(window_, gc_, frame, x, y);
  ++draws_;
}

void X11Canvas::DrawPreviewIcon(std::int32_t icon, std::int32_t x, std::int32_t y, std::int32_t) {
  icons_->Put(window_, gc_, icon, x, y);
  ++draws_;
}

}  // namespace tovarin
