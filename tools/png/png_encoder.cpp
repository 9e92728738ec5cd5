#include "tools/png/png_encoder.h"

#include <png.h>

#include <cstring>

namespace tovarin {
namespace {

// What the callbacks share with the encoder. It lives outside the frame that calls setjmp, so
// its contents are well defined after a longjmp.
struct Session {
  const PngSink* sink = nullptr;
  int sinkError = 0;       // the sink's errno, when it failed
  std::string pngMessage;  // libpng's message otherwise
};

void WriteData(png_structp png, png_bytep data, png_size_t length) {
  auto* session = static_cast<Session*>(png_get_io_ptr(png));
  if (const int error = (*session->sink)(data, length); error != 0) {
    session->sinkError = error;
    png_error(png, "write error");
  }
}

void FlushData(png_structp) {}

void OnPngError(png_structp png, png_const_charp message) {
  static_cast<Session*>(png_get_error_ptr(png))->pngMessage = message;
  png_longjmp(png, 1);
}

// Nothing written here draws a warning; any would be dropped rather than printed.
void OnPngWarning(png_structp, png_const_charp) {}

bool Encode(Session& session, const PngImage& image) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &session, &OnPngError, &OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    session.pngMessage = "out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &session, &WriteData, &FlushData);
  if (image.compressionLevel >= 0) png_set_compression_level(png, image.compressionLevel);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8,
               image.alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::int32_t y = 0; y < image.height; ++y) {
    png_write_row(png, image.row(y));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool EncodePng(const PngImage& image, const PngSink& sink, std::string& error) {
  Session session;
  session.sink = &sink;
  if (Encode(session, image)) return true;
  error =
      session.sinkError != 0 ? std::strerror(session.sinkError) : "libpng: " + session.pngMessage;
  return false;
}

}  // namespace tovarin
