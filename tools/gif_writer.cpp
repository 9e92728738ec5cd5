#include "tools/gif_writer.h"

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tovarin {

void CollectColors(const std::vector<std::uint32_t>& pixels, std::vector<std::uint32_t>& colors) {
  // Most pixels repeat their neighbour's colour (the black ground above all), so each run is
  // looked up once.
  bool first = true;
  std::uint32_t last = 0;
  for (const std::uint32_t pixel : pixels) {
    if (!first && pixel == last) continue;
    first = false;
    last = pixel;
    const auto at = std::lower_bound(colors.begin(), colors.end(), pixel);
    if (at == colors.end() || *at != pixel) colors.insert(at, pixel);
  }
}

GifWriter::GifWriter(int fd, std::int32_t width, std::int32_t height,
                     std::vector<std::uint32_t> colors, int delay)
    : fd_(fd),
      width_(width),
      height_(height),
      colors_(std::move(colors)),
      delay_(delay),
      transparent_(colors_.size() < kMaxGifColors ? static_cast<int>(colors_.size()) : -1),
      line_(static_cast<std::size_t>(width)) {}

GifWriter::~GifWriter() {
  if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
}

int GifWriter::Output(::GifFileType* gif, const std::uint8_t* data, int length) {
  auto* self = static_cast<GifWriter*>(gif->UserData);
  int left = length;
  while (left > 0) {
    const ssize_t wrote = write(self->fd_, data, static_cast<std::size_t>(left));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      self->writeErrno_ = wrote < 0 ? errno : EIO;
      return length - left;  // short: giflib gives up with a write error
    }
    data += wrote;
    left -= static_cast<int>(wrote);
  }
  return length;
}

bool GifWriter::Fail(const std::string& what, int code) {
  failed_ = true;
  if (writeErrno_ != 0) {
    error_ = std::strerror(writeErrno_);
  } else {
    const char* message = GifErrorString(code);
    error_ = "giflib: " + what + (message != nullptr ? std::string(": ") + message : "");
  }
  return false;
}

bool GifWriter::Start() {
  if (colors_.empty() || colors_.size() > kMaxGifColors || width_ <= 0 || height_ <= 0 ||
      width_ > kMaxGifSide || height_ > kMaxGifSide) {
    failed_ = true;
    error_ = colors_.size() > kMaxGifColors ? "more than 256 colours" : "no picture to write";
    return false;
  }
  int code = 0;
  gif_ = EGifOpen(this, &GifWriter::Output, &code);
  if (gif_ == nullptr) return Fail("open", code);
  EGifSetGifVersion(gif_, true);

  // The palette: the colours, the transparent entry after them, padded to a power of two.
  const int entries = static_cast<int>(colors_.size()) + (transparent_ >= 0 ? 1 : 0);
  ColorMapObject* map = GifMakeMapObject(1 << GifBitSize(entries), nullptr);
  if (map == nullptr) return Fail("palette", E_GIF_ERR_NOT_ENOUGH_MEM);
  for (std::size_t i = 0; i < colors_.size(); ++i) {
    map->Colors[i] = {static_cast<GifByteType>(colors_[i] >> 16),
                      static_cast<GifByteType>(colors_[i] >> 8),
                      static_cast<GifByteType>(colors_[i])};
  }
  const int put = EGifPutScreenDesc(gif_, width_, height_, map->BitsPerPixel, 0, map);
  GifFreeMapObject(map);
  if (put == GIF_ERROR) return Fail("screen", gif_->Error);

  // Loop for ever (the application extension that browsers and viewers read for it).
  static const GifByteType kLoopName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoopForever[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, sizeof kLoopName, kLoopName) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, sizeof kLoopForever, kLoopForever) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
    return Fail("loop", gif_->Error);
  }
  started_ = true;
  return true;
}

int GifWriter::Index(std::uint32_t color) {
  const auto at = std::lower_bound(colors_.begin(), colors_.end(), color);
  return at != colors_.end() && *at == color ? static_cast<int>(at - colors_.begin()) : -1;
}

bool GifWriter::AddFrame(const std::vector<std::uint32_t>& pixels) {
  if (failed_) return false;
  if (!started_ && !Start()) return false;
  const std::size_t size = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  if (pixels.size() != size) {
    failed_ = true;
    error_ = "a frame of the wrong size";
    return false;
  }

  // The rectangle that changed: the whole picture for the first frame; a single pixel when
  // nothing changed, since each frame must still take its time.
  std::int32_t left = 0, top = 0, right = width_, bottom = height_;
  const bool first = previous_.empty();
  if (!first) {
    left = width_, top = height_, right = 0, bottom = 0;
    for (std::int32_t y = 0; y < height_; ++y) {
      const std::uint32_t* now = pixels.data() + static_cast<std::size_t>(y) * width_;
      const std::uint32_t* before = previous_.data() + static_cast<std::size_t>(y) * width_;
      for (std::int32_t x = 0; x < width_; ++x) {
        if (now[x] == before[x]) continue;
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
    }
    if (right == 0) left = 0, top = 0, right = 1, bottom = 1;
  }

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay_;
  control.TransparentColor = first ? NO_TRANSPARENT_COLOR : transparent_;
  GifByteType extension[4];
  const std::size_t length = EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
          GIF_ERROR ||
      EGifPutImageDesc(gif_, left, top, right - left, bottom - top, false, nullptr) == GIF_ERROR) {
    return Fail("frame", gif_->Error);
  }
  for (std::int32_t y = top; y < bottom; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * width_;
    for (std::int32_t x = left; x < right; ++x) {
      const std::uint32_t color = pixels[row + x];
      int index = !first && transparent_ >= 0 && previous_[row + x] == color ? transparent_ : -1;
      if (index < 0) index = Index(color);
      if (index < 0) {
        failed_ = true;
        error_ = "a colour outside the palette";
        return false;
      }
      line_[x - left] = static_cast<std::uint8_t>(index);
    }
    if (EGifPutLine(gif_, line_.data(), right - left) == GIF_ERROR) {
      return Fail("frame", gif_->Error);
    }
  }
  previous_ = pixels;
  return true;
}

bool GifWriter::Finish() {
  if (failed_) return false;
  if (!started_) {
    failed_ = true;
    error_ = "no frame to write";
    return false;
  }
  int code = 0;
  const int closed = EGifCloseFile(gif_, &code);
  gif_ = nullptr;
  failed_ = true;  // no frame after the end
  if (closed == GIF_ERROR) return Fail("end", code);
  return true;
}

}  // namespace tovarin
