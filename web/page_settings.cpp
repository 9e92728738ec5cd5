#include "web/page_settings.h"

#include "core/numbers.h"
#include "core/schedule.h"
#include "core/settings_schema.h"

namespace tovarin {
namespace {

int OptionIndex(std::string_view name) {
  for (int i = 0; i < kOptionCount; ++i) {
    if (name == kOptionSettings[i].name) return i;
  }
  return -1;
}

// A colour option names the first of the uniform colour's three components, which follow it
// in the schema's order (red, green, blue).
constexpr int kColorComponents = 3;

std::array<SettingRange, kOptionCount> MakeRanges() {
  std::array<SettingRange, kOptionCount> ranges{};
  for (int i = 0; i < kOptionCount; ++i) {
    ranges[i] = {kOptionSettings[i].low, kOptionSettings[i].high};
  }
  return ranges;
}

void AppendString(std::string& json, std::string_view text) {
  json += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  json += '"';
}

}  // namespace

const std::array<SettingRange, kOptionCount>& SettingRanges() {
  static const std::array<SettingRange, kOptionCount> ranges = MakeRanges();
  return ranges;
}

std::optional<std::uint32_t> ParseSetting(int index, std::string_view text) {
  const std::optional<std::uint64_t> value = ParseDecimal(text);
  const SettingRange range = SettingRanges()[index];
  if (!value || *value < range.low || *value > range.high) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

std::string SchemaJson() {
  std::string json = "{\"settings\":[";
  for (int i = 0; i < kOptionCount; ++i) {
    if (i > 0) json += ',';
    json += "{\"name\":";
    AppendString(json, kOptionSettings[i].name);
    json += ",\"default\":" + std::to_string(kOptionSettings[i].defaultValue) +
            ",\"low\":" + std::to_string(SettingRanges()[i].low) +
            ",\"high\":" + std::to_string(SettingRanges()[i].high) + '}';
  }
  json += "],\"controls\":[";
  bool first = true;
  for (const SettingOption& option : kSettingOptions) {
    if (!first) json += ',';
    first = false;
    json += "{\"kind\":";
    AppendString(json, option.kind == OptionKind::kNumber ? "number"
                       : option.kind == OptionKind::kFlag ? "flag"
                                                          : "color");
    json += ",\"name\":";
    AppendString(json, option.name);
    if (option.kind == OptionKind::kNumber) {
      json += ",\"sliderLow\":" + std::to_string(option.sliderLow) +
              ",\"sliderHigh\":" + std::to_string(option.sliderHigh) +
              ",\"inverted\":" + (option.inverted ? "true" : "false");
    }
    json += ",\"settings\":[";
    const int index = OptionIndex(option.setting);
    const int count = option.kind == OptionKind::kColor ? kColorComponents : 1;
    for (int i = 0; i < count; ++i) {
      if (i > 0) json += ',';
      AppendString(json, kOptionSettings[index + i].name);
    }
    json += "]}";
  }
  json += "],\"minimumPeriodMs\":" + std::to_string(kMinimumTickPeriodMs) + '}';
  return json;
}

std::optional<std::uint32_t> PageSettingsStore::QueryValue(std::string_view name) {
  const int index = OptionIndex(name);
  if (index < 0) {
    for (int i = kOptionCount; i < kStoredValueCount; ++i) {
      const StoredValue value = StoredValueAt(i);
      if (value.name == name) return value.defaultValue;
    }
    return std::nullopt;
  }
  const std::optional<std::string> text = read_(name);
  if (!text) return std::nullopt;
  return ParseSetting(index, *text);
}

std::int32_t PageSettingsStore::WriteValue(std::string_view name, std::uint32_t value) {
  if (OptionIndex(name) >= 0) write_(name, value);
  return 0;
}

std::map<std::string, std::uint32_t, std::less<>> LinkOverrides(const TextSource& link) {
  std::map<std::string, std::uint32_t, std::less<>> overrides;
  for (int i = 0; i < kOptionCount; ++i) {
    const OptionSetting& option = kOptionSettings[i];
    if (const std::optional<std::string> text = link(option.name)) {
      overrides[option.name] = ParseSetting(i, *text).value_or(option.defaultValue);
    }
  }
  return overrides;
}

}  // namespace tovarin
