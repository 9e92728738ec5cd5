// The WebAssembly module's interface to the page's script (web/tovarin.js), as plain C
// functions: numbers, and pointers into the module's memory. The script instantiates the
// module itself; the two functions it imports (tovarin_page_read, tovarin_page_write) are
// declared for the linker in web/imports.js.
//
// Times and seeds cross as doubles, which JavaScript numbers are: every value passed fits
// exactly in one. The page's clock is performance.now(), in milliseconds; the module's
// schedule counts its nanoseconds.
#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "core/numbers.h"
#include "core/override_store.h"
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

std::int64_t Nanoseconds(double ms) { return static_cast<std::int64_t>(std::llround(ms * 1e6)); }

// kNoDeadline is Infinity, which setTimeout cannot be asked for by mistake.
double Milliseconds(std::int64_t ns) {
  return ns == kNoDeadline ? HUGE_VAL : static_cast<double>(ns) / 1e6;
}

}  // namespace
}  // namespace tovarin

using tovarin::SaverWindow;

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

// A new saver window, its settings read from the address over localStorage; `seed` is the
// generator state after seeding, or negative to seed from the time at each reshape as the
// saver does. Nothing is laid out until tovarin_reshape.
EMSCRIPTEN_KEEPALIVE SaverWindow* tovarin_create(int preview, double seed) {
  using namespace tovarin;
  PageSettingsStore local(PageSource(kLocalStorage),
                          [](std::string_view name, std::uint32_t value) {
                            tovarin_page_write(name.data(), static_cast<int>(name.size()), value);
                          });
  const auto overrides = LinkOverrides(PageSource(kAddress));
  OverrideSettingsStore store(local, overrides);
  return new SaverWindow(store, {.preview = preview != 0, .seed = SeedFrom(seed)});
}

EMSCRIPTEN_KEEPALIVE void tovarin_free(SaverWindow* window) { delete window; }

// A layout for a width by height picture of device pixels (each at least 1), black; the next
// tovarin_draw ticks at once.
EMSCRIPTEN_KEEPALIVE void tovarin_reshape(SaverWindow* window, int width, int height,
                                          double secondsSinceEpoch) {
  window->Reshape(width, height, tovarin::Seconds(secondsSinceEpoch));
}

// The tick due at `nowMs`, if one is (the first after a reshape is due at once), drawn into
// the picture; returns when the next one is due, in the same milliseconds (Infinity before
// the first reshape). A tick a period or more late skips the missed ones.
EMSCRIPTEN_KEEPALIVE double tovarin_draw(SaverWindow* window, double nowMs) {
  return tovarin::Milliseconds(window->saver.Draw(*window->canvas, tovarin::Nanoseconds(nowMs)));
}

// One tick now, whatever the schedule (the ticks at once of ?ticks=N).
EMSCRIPTEN_KEEPALIVE void tovarin_step(SaverWindow* window) { window->saver.Step(*window->canvas); }

// Ticks drawn since the last reshape.
EMSCRIPTEN_KEEPALIVE double tovarin_ticks(SaverWindow* window) {
  return static_cast<double>(window->saver.ticks());
}

// The number of rectangles the last tovarin_draw or tovarin_step changed (none when it drew
// nothing), found as left, top, right, bottom (32-bit integers) at tovarin_changes.
EMSCRIPTEN_KEEPALIVE int tovarin_change_count(SaverWindow* window) {
  return static_cast<int>(window->saver.Changed().size());
}

EMSCRIPTEN_KEEPALIVE const tovarin::Rect* tovarin_changes(SaverWindow* window) {
  return window->saver.Changed().data();
}

// The picture, width times height times 4 bytes R, G, B, A, top row first; it moves at each
// reshape.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* tovarin_pixels(SaverWindow* window) {
  return window->canvas->pixels().data();
}

// Setting `index` of the schema as read (Girls before the field capped it).
EMSCRIPTEN_KEEPALIVE double tovarin_setting(SaverWindow* window, int index) {
  return window->saver.settings().*tovarin::kOptionSettings[index].field;
}

// The tick period for the settings' Speed, in milliseconds.
EMSCRIPTEN_KEEPALIVE double tovarin_period_ms(SaverWindow* window) {
  return static_cast<double>(window->saver.periodNs()) / 1e6;
}

}  // extern "C"
