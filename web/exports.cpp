// The WebAssembly module's interface to the page's script (web/tovarin.js), as plain C
// functions: numbers, and pointers into the module's memory. The script instantiates the
// module itself; the two functions it imports (tovarin_page_read, tovarin_page_write) are
// declared for the linker in web/imports.js.
//
// Times and seeds cross as doubles, which JavaScript numbers are: every value passed fits
// exactly in one.
#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "core/schedule.h"
#include "posix/options.h"
#include "web/page_settings.h"
#include "web/saver.h"

extern "C" {
// Copies the text found under `name` into `buffer` (at most `capacity` bytes, UTF-8) and
// returns its whole length in bytes, or -1 when there is none. `source` 0 is the address's
// query, 1 is localStorage.
int tovarin_page_read(int source, const char* name, int nameLength, char* buffer, int capacity);
// Stores `value` in decimal under `name` in localStorage.
void tovarin_page_write(const char* name, int nameLength, std::uint32_t value);
}

namespace tovarin {
namespace {

constexpr int kAddress = 0;
constexpr int kLocalStorage = 1;

TextSource PageSource(int source) {
  return [source](std::string_view name) -> std::optional<std::string> {
    std::string text(64, '\0');
    for (;;) {
      const int length = tovarin_page_read(source, name.data(), static_cast<int>(name.size()),
                                           text.data(), static_cast<int>(text.size()));
      if (length < 0) return std::nullopt;
      if (static_cast<std::size_t>(length) <= text.size()) {
        text.resize(static_cast<std::size_t>(length));
        return text;
      }
      text.resize(static_cast<std::size_t>(length));
    }
  };
}

// Text the script writes into the module's memory for tovarin_parse_number.
std::string scratch;

std::optional<std::uint32_t> SeedFrom(double seed) {
  if (seed < 0) return std::nullopt;
  return static_cast<std::uint32_t>(seed);
}

std::int64_t Seconds(double secondsSinceEpoch) {
  return static_cast<std::int64_t>(std::floor(secondsSinceEpoch));
}

}  // namespace
}  // namespace tovarin

using tovarin::WebSaver;

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* tovarin_schema() {
  static const std::string json = tovarin::SchemaJson();
  return json.c_str();
}

// A buffer of `size` bytes for text the script hands in.
EMSCRIPTEN_KEEPALIVE char* tovarin_text(int size) {
  tovarin::scratch.assign(static_cast<std::size_t>(size), '\0');
  return tovarin::scratch.data();
}

// The text in the buffer as a plain decimal number of 32 bits, as the native stores and
// command lines read numbers; -1 for any other text.
EMSCRIPTEN_KEEPALIVE double tovarin_parse_number() {
  const std::optional<std::uint64_t> value = tovarin::ParseDecimal(tovarin::scratch);
  if (!value || *value > 0xFFFFFFFFu) return -1;
  return static_cast<double>(*value);
}

// A new saver of width by height device pixels, its settings read from the address over
// localStorage; `seed` is the generator state after seeding, or negative to seed from the
// time as the saver does.
EMSCRIPTEN_KEEPALIVE WebSaver* tovarin_create(int width, int height, int preview, double seed,
                                              double secondsSinceEpoch) {
  using namespace tovarin;
  PageSettingsStore local(PageSource(kLocalStorage),
                          [](std::string_view name, std::uint32_t value) {
                            tovarin_page_write(name.data(), static_cast<int>(name.size()), value);
                          });
  const auto overrides = LinkOverrides(PageSource(kAddress));
  OverrideSettingsStore store(local, overrides);
  return InitSaver(width, height, store, preview != 0, SeedFrom(seed), Seconds(secondsSinceEpoch))
      .release();
}

EMSCRIPTEN_KEEPALIVE void tovarin_free(WebSaver* saver) { delete saver; }

EMSCRIPTEN_KEEPALIVE void tovarin_reshape(WebSaver* saver, int width, int height,
                                          double secondsSinceEpoch) {
  tovarin::ReshapeSaver(*saver, width, height, tovarin::Seconds(secondsSinceEpoch));
}

// One tick: the number of changed rectangles, found as left, top, right, bottom (32-bit
// integers) at tovarin_changes.
EMSCRIPTEN_KEEPALIVE int tovarin_draw(WebSaver* saver) {
  return static_cast<int>(tovarin::DrawSaver(*saver).size());
}

EMSCRIPTEN_KEEPALIVE const tovarin::Rect* tovarin_changes(WebSaver* saver) {
  return saver->canvas->changes().data();
}

// The picture, width times height times 4 bytes R, G, B, A, top row first.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* tovarin_pixels(WebSaver* saver) {
  return saver->canvas->picture().pixels().data();
}

// Setting `index` of the schema as read (Girls before the field capped it).
EMSCRIPTEN_KEEPALIVE double tovarin_setting(WebSaver* saver, int index) {
  return saver->settings.*tovarin::kOptionSettings[index].field;
}

EMSCRIPTEN_KEEPALIVE double tovarin_period_ms(WebSaver* saver) {
  return static_cast<double>(tovarin::TickPeriodNs(saver->settings.Speed)) / 1e6;
}

// The native schedule's next deadline, in milliseconds of the page's clock.
EMSCRIPTEN_KEEPALIVE double tovarin_next_deadline(double deadlineMs, double periodMs,
                                                  double nowMs) {
  const auto ns = [](double ms) { return static_cast<std::int64_t>(std::llround(ms * 1e6)); };
  return static_cast<double>(tovarin::NextTickDeadline(ns(deadlineMs), ns(periodMs), ns(nowMs))) /
         1e6;
}

}  // extern "C"
