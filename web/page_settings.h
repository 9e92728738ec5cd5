// The page's settings: the ten option values of the core's schema, each with the range the
// settings panel offers (the schema's, which the Linux options and the Windows dialog take),
// read from two sources the page hands in as text: the address (a link's values,
// which override) and localStorage (the page's own store, under the stored names).
//
// A value that is not a plain decimal number, or lies outside its range, cannot be read and
// takes its default as the native stores' unreadable values do: in localStorage the default is
// written back at once; in the address it stands in for the value (the address is never
// written).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings_store.h"

namespace tovarin {

struct SettingRange {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
};

// The range of each of kOptionSettings, in its order.
const std::array<SettingRange, kOptionCount>& SettingRanges();

// `text` as a value of option `index` of kOptionSettings, or nothing when it is not a plain
// decimal number in the option's range.
std::optional<std::uint32_t> ParseSetting(int index, std::string_view text);

// The schema as JSON, for the page's script: every setting (name, default, low, high) in
// stored order, and the panel's controls in the Linux options' order, each with its option's
// name (under which the page's language tables hold its texts) and the settings it sets (the
// colour sets three components from #RRGGBB); a number's control is a slider, with its range
// and whether it runs from high to low (inverted).
std::string SchemaJson();

// A source of setting texts: the text stored under a name, or nothing when there is none.
using TextSource = std::function<std::optional<std::string>(std::string_view name)>;

// localStorage seen as a settings store. The 16 custom colours belong to the Windows colour
// chooser, which the page does not have: they read as their defaults and are not kept.
class PageSettingsStore : public SettingsStore {
 public:
  using Writer = std::function<void(std::string_view name, std::uint32_t value)>;
  PageSettingsStore(TextSource read, Writer write)
      : read_(std::move(read)), write_(std::move(write)) {}

  std::optional<std::uint32_t> QueryValue(std::string_view name) override;
  std::int32_t WriteValue(std::string_view name, std::uint32_t value) override;

 private:
  TextSource read_;
  Writer write_;
};

// The values a link gives: for every option named in the address, its value, or its default
// when the text cannot be read.
std::map<std::string, std::uint32_t, std::less<>> LinkOverrides(const TextSource& link);

}  // namespace tovarin
