#include "tools/gif_animation.h"

#include <algorithm>

#include "core/software_canvas.h"
#include "tools/gif_writer.h"
#include "tools/png_writer.h"

namespace tovarin {
namespace {

// Plays the animation from its layout, giving `frame` the picture after the layout and after
// each tick, from tick options.from on; stops early when `frame` returns false. The same
// options play the same pictures.
template <typename Frame>
bool Play(RunOptions& options, std::uint32_t& speed, Frame frame) {
  const std::unique_ptr<Saver> saver = CreateSaver(options);
  speed = saver->settings().Speed;
  const PreviewIconImages icons = LoadPreviewIconImages();
  SoftwareCanvas canvas(options.width, options.height, saver->state().frames, icons);
  if (options.from == 0 && !frame(canvas.pixels())) return false;
  for (std::uint64_t tick = 1; tick <= options.ticks; ++tick) {
    saver->Step(canvas);
    if (tick >= options.from && !frame(canvas.pixels())) return false;
  }
  return true;
}

}  // namespace

bool WriteGifAnimation(const std::string& path, RunOptions& options, std::string& error) {
  // A GIF's palette comes before its frames, so a first run finds the colours.
  std::vector<std::uint32_t> colors;
  std::uint32_t speed = 0;
  if (!Play(options, speed, [&](const std::vector<std::uint32_t>& pixels) {
        CollectColors(pixels, colors);
        return colors.size() <= kMaxGifColors;
      })) {
    error = "the animation has more than 256 colours, more than a GIF holds";
    return false;
  }
  // GIF delays are in hundredths of a second, and viewers run anything under 2 slower.
  const int delay = static_cast<int>(std::max<std::uint32_t>(2, (speed + 5) / 10));
  return WritePicture(
      path,
      [&](int fd, std::string& cause) {
        const std::int32_t side = static_cast<std::int32_t>(options.scale);
        GifWriter gif(fd, options.width * side, options.height * side, colors, delay);
        std::uint32_t played = 0;
        std::vector<std::uint32_t> scaled;
        const bool written =
            Play(options, played,
                 [&](const std::vector<std::uint32_t>& pixels) {
                   return gif.AddFrame(
                       ScalePicture(pixels, options.width, options.height, options.scale, scaled));
                 }) &&
            gif.Finish();
        if (!written) cause = gif.error();
        return written;
      },
      error);
}

}  // namespace tovarin
