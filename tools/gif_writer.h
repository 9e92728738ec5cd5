// Animated GIF through giflib, lossless: a GIF holds at most 256 colours, and a picture of the
// saver has far fewer (black, the recoloured colour table, the preview icons), so every frame
// is stored exactly. Each frame after the first holds only the rectangle that changed, with the
// pixels in it that did not change left transparent, which keeps a loop of walkers small.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GifFileType;  // giflib's, kept out of this header

namespace tovarin {

inline constexpr std::size_t kMaxGifColors = 256;
// A GIF's logical screen and its frames are at most this wide and high (16-bit fields).
inline constexpr std::int32_t kMaxGifSide = 65535;

// Adds the colours of `pixels` (0xRRGGBB) to `colors`, which stays sorted and without repeats.
void CollectColors(const std::vector<std::uint32_t>& pixels, std::vector<std::uint32_t>& colors);

// Writes one looping animation to an open descriptor, frame by frame. Every method returns
// false once something failed, with the cause in error() (giflib's message, or the write's
// errno in writeErrno()); nothing more is written after that.
class GifWriter {
 public:
  // `colors`: every colour the frames use, sorted, at most kMaxGifColors. `delay`: how long each
  // frame shows, in hundredths of a second.
  GifWriter(int fd, std::int32_t width, std::int32_t height, std::vector<std::uint32_t> colors,
            int delay);
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // The next frame, the whole width x height picture.
  bool AddFrame(const std::vector<std::uint32_t>& pixels);
  // Ends the file. The writer takes no frame after it.
  bool Finish();

  const std::string& error() const { return error_; }
  int writeErrno() const { return writeErrno_; }

 private:
  bool Fail(const std::string& what, int code);
  bool Start();
  int Index(std::uint32_t color);

  ::GifFileType* gif_ = nullptr;
  int fd_;
  std::int32_t width_, height_;
  std::vector<std::uint32_t> colors_;
  int delay_;
  int transparent_;  // the palette index that shows the frame before; -1 with a full palette
  std::vector<std::uint32_t> previous_;
  std::vector<std::uint8_t> line_;
  std::string error_;
  int writeErrno_ = 0;
  bool started_ = false;
  bool failed_ = false;

  static int Output(::GifFileType* gif, const std::uint8_t* data, int length);
};

}  // namespace tovarin
