#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/arguments.h"
#include "core/memory_store.h"
#include "core/numbers.h"
#include "core/override_store.h"

#ifndef TOVARIN_SOURCE_DIR
#error TOVARIN_SOURCE_DIR must name the source tree
#endif

namespace tovarin {
namespace {

// Ten options followed by sixteen custom colours. Reading an empty store and writing a record must
// both follow this order, and so must the indices of StoredValueAt.
const char* const kStoredOrder[] = {
    "Speed",       "Girls",       "ColorMode",   "ImageSize",   "ActionSmile", "ActionSlip",
    "ActionWind",  "ColorSkirtR", "ColorSkirtG", "ColorSkirtB", "UserColor0",  "UserColor1",
    "UserColor2",  "UserColor3",  "UserColor4",  "UserColor5",  "UserColor6",  "UserColor7",
    "UserColor8",  "UserColor9",  "UserColor10", "UserColor11", "UserColor12", "UserColor13",
    "UserColor14", "UserColor15"};

TEST(ReadSettings, AnEmptyStoreGivesTheDefaultsAndCreatesAll26ValuesInOrder) {
  MemorySettingsStore store;
  SaverSettings settings;
  ReadSettings(settings, store);

  EXPECT_EQ(settings.Speed, 120u);
  EXPECT_EQ(settings.Girls, 4u);
  EXPECT_EQ(settings.ColorMode, 0u);
  EXPECT_EQ(settings.ImageSize, 0u);
  EXPECT_EQ(settings.ActionSmile, 1u);
  EXPECT_EQ(settings.ActionSlip, 1u);
  EXPECT_EQ(settings.ActionWind, 1u);
  // A COLORREF has red in its lowest byte and blue in the third, so the default parts 0, 0, 255
  // compose to 0xFF0000.
  EXPECT_EQ(settings.SkirtColor, 0xFF0000u) << "pure blue as a COLORREF";
  EXPECT_EQ(settings.CustomColors[4], 0x808080u);
  EXPECT_EQ(settings.CustomColors[7], MakeColorRef(115, 155, 111));
  EXPECT_EQ(settings.CustomColors[15], MakeColorRef(252, 192, 231));

  ASSERT_EQ(store.writeLog.size(), 26u);
  for (int i = 0; i < 26; ++i) {
    EXPECT_EQ(store.writeLog[i], kStoredOrder[i]);
    EXPECT_EQ(StoredValueAt(i).name, kStoredOrder[i]);
    EXPECT_EQ(store.QueryValue(kStoredOrder[i]), StoredValueAt(i).defaultValue);
  }
  const SaverSettings defaults = DefaultSettings();
  EXPECT_EQ(settings.Speed, defaults.Speed);
  EXPECT_EQ(settings.CustomColors, defaults.CustomColors);
}

TEST(ReadSettings, RestoresOnlyWhatIsMissing) {
  MemorySettingsStore store;
  SaverSettings settings;
  ReadSettings(settings, store);
  store.Set("Speed", 77);
  store.values.erase("UserColor10");
  // The first read has logged its own 26 writes; clearing them leaves just what the second read
  // restores.
  store.writeLog.clear();
  ReadSettings(settings, store);
  EXPECT_EQ(settings.Speed, 77u);
  EXPECT_EQ(store.writeLog, std::vector<std::string>{"UserColor10"});
  EXPECT_EQ(settings.CustomColors[10], MakeColorRef(199, 202, 70));
}

struct DataCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::uint32_t read;
  bool rewritten;
};

class StoredData : public ::testing::TestWithParam<DataCase> {};

TEST_P(StoredData, FitsInFourBytesOrFallsBackToTheDefault) {
  MemorySettingsStore store;
  // Put in as raw bytes, so that the length can differ from the four bytes of a normal value.
  store.values["Speed"] = GetParam().bytes;
  SaverSettings settings;
  ReadSettings(settings, store);
  EXPECT_EQ(settings.Speed, GetParam().read);
  // The other 25 values are missing and get written in any case, so the log is never empty. Its
  // first entry is "Speed" if that was replaced, and otherwise "Girls", the next in order.
  EXPECT_EQ(store.writeLog.front() == "Speed", GetParam().rewritten);
  EXPECT_EQ(store.QueryValue("Speed"), GetParam().read);
}

// Up to four bytes are read as a little-endian number with the missing high bytes zero: 0xDC, 0x05
// is 0x05DC = 1500. Empty data therefore reads as 0, not as the default, and is left alone. Five
// bytes are too many even when the extra one is zero.
INSTANTIATE_TEST_SUITE_P(
    Lengths, StoredData,
    ::testing::Values(DataCase{"four", {0xE8, 0x03, 0, 0}, 1000, false},
                      DataCase{"two", {0xDC, 0x05}, 1500, false}, DataCase{"one", {0x07}, 7, false},
                      DataCase{"empty", {}, 0, false}, DataCase{"five", {1, 0, 0, 0, 0}, 120, true},
                      DataCase{"long", std::vector<std::uint8_t>(40, 'x'), 120, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ReadSettings, WithoutFullAccessEverythingReadsAsDefaultAndNothingChanges) {
  MemorySettingsStore store;
  store.Set("Speed", 55);
  store.fullAccess = false;
  SaverSettings settings;
  ReadSettings(settings, store);
  EXPECT_EQ(settings.Speed, 120u);
  store.fullAccess = true;
  EXPECT_EQ(store.QueryValue("Speed"), 55u);
  // One value means that none of the 25 missing defaults was created while access was denied.
  EXPECT_EQ(store.values.size(), 1u);
}

TEST(SkirtColor, ComposesFromTheLow8BitsAndSplitsBack) {
  MemorySettingsStore store;
  store.Set("ColorSkirtR", 511);
  store.Set("ColorSkirtG", 0x180);
  store.Set("ColorSkirtB", 3);
  SaverSettings settings;
  ReadSettings(settings, store);
  // The low bytes are 0xFF, 0x80 and 0x03, placed from the lowest byte up as red, green and blue.
  EXPECT_EQ(settings.SkirtColor, 0x0380FFu);
  EXPECT_EQ(settings.ColorSkirtR, 511u) << "the record keeps the stored value";
  SplitSkirtColor(settings);
  EXPECT_EQ(settings.ColorSkirtR, 255u);
  EXPECT_EQ(settings.ColorSkirtG, 0x80u);
  EXPECT_EQ(settings.ColorSkirtB, 3u);
}

TEST(WriteSettings, WritesAll26ValuesInOrderAsTheyStand) {
  SaverSettings settings = DefaultSettings();
  settings.Speed = 1500;
  settings.ColorSkirtR = 300;  // not split here
  settings.SkirtColor = 0x123456;
  settings.CustomColors[9] = 42;
  MemorySettingsStore store;
  // The parts are stored without being derived from SkirtColor, so a caller that has changed
  // SkirtColor must call SplitSkirtColor first for the change to be kept.
  WriteSettings(settings, store);
  ASSERT_EQ(store.writeLog.size(), 26u);
  for (int i = 0; i < 26; ++i) EXPECT_EQ(store.writeLog[i], kStoredOrder[i]);
  EXPECT_EQ(store.QueryValue("Speed"), 1500u);
  EXPECT_EQ(store.QueryValue("ColorSkirtR"), 300u);
  EXPECT_EQ(store.QueryValue("UserColor9"), 42u);
  // SkirtColor exists in the record alone; the store holds its three parts.
  EXPECT_FALSE(store.QueryValue("SkirtColor"));
}

TEST(Schema, NamesAndLookups) {
  EXPECT_EQ(CustomColorName(9), "UserColor9");
  EXPECT_EQ(CustomColorName(10), "UserColor10");
  ASSERT_NE(FindOptionSetting("ImageSize"), nullptr);
  EXPECT_EQ(FindOptionSetting("ImageSize")->field, &SaverSettings::ImageSize);
  // Lookup is case-sensitive.
  EXPECT_EQ(FindOptionSetting("imagesize"), nullptr);
  EXPECT_EQ(FindOptionSetting("UserColor0"), nullptr) << "only the ten options";
}

// Options win over the file; the file still gets every value it lacks, with the default and
// not with the option's value, and keeps what it holds.
TEST(OverrideSettingsStore, OptionsWinAndTheFileIsRepaired) {
  MemorySettingsStore file;
  file.Set("Speed", 500);
  file.Set("Girls", 9);
  file.values["ImageSize"] = {1, 2, 3, 4, 5};  // unreadable: longer than 4 bytes
  const std::map<std::string, std::uint32_t, std::less<>> overrides{
      {"Girls", 2}, {"ImageSize", 1}, {"ColorSkirtR", 200}};
  OverrideSettingsStore store(file, overrides);

  SaverSettings settings;
  ReadSettings(settings, store);
  EXPECT_EQ(settings.Speed, 500u);
  EXPECT_EQ(settings.Girls, 2u);
  EXPECT_EQ(settings.ImageSize, 1u);
  EXPECT_EQ(settings.ColorSkirtR, 200u);
  EXPECT_EQ(settings.SkirtColor, MakeColorRef(200, 0, 255));
  EXPECT_EQ(settings.ActionWind, 1u);

  EXPECT_EQ(file.QueryValue("Girls"), 9u);
  EXPECT_EQ(file.QueryValue("ImageSize"), 0u);
  EXPECT_EQ(file.QueryValue("ColorSkirtR"), 0u);
  EXPECT_EQ(file.QueryValue("UserColor15"), kDefaultCustomColors[15]);
  EXPECT_EQ(file.values.size(), static_cast<std::size_t>(kStoredValueCount));
}

// The separators that the number boxes meet: what an up-down control writes (a comma under
// Wine in every locale) and what the user's locale gives (de_DE ".", fr_FR U+00A0 or U+202F,
// ru_RU U+00A0, de_CH "'", some locales a space), whichever of them the user locale names.
TEST(ParseGroupedNumber, ReadsAnyUsualGroupingAndNothingElse) {
  struct Case {
    const wchar_t* text;
    const wchar_t* locale;  // the user locale's separator
    std::optional<std::uint32_t> value;
  };
  const std::optional<std::uint32_t> none;
  // Accepted text is plain digits, or a first group of one to three digits followed by groups of
  // exactly three, all with the same separator. Spaces around the number are dropped, but a space
  // beside a separator is refused. The usual separators work whatever the locale names, even when
  // it names none, as the last row shows.
  for (const Case& c : {
           Case{L"1500", L",", 1500},
           Case{L"2,000", L",", 2000},
           Case{L"2,000", L".", 2000},  // the up-down control's comma under de_DE
           Case{L"2.000", L".", 2000},
           Case{L"2,000", L"\u00a0", 2000},
           Case{L"2\u00a0000", L"\u00a0", 2000},
           Case{L"2\u202f000", L"\u00a0", 2000},
           Case{L"2 000", L",", 2000},
           Case{L"2'000", L",", 2000},
           Case{L"2.000", L",", 2000},
           Case{L"30,000", L",", 30000},
           Case{L"1,234,567", L",", 1234567},
           Case{L"1.234.567", L"\u00a0", 1234567},
           Case{L"1ab234", L"ab", 1234},  // a locale separator of several characters
           Case{L"  42 ", L",", 42},
           Case{L"  2 000  ", L",", 2000},
           Case{L"0", L",", 0},
           Case{L"4294967295", L",", 4294967295u},
           Case{L"4,294,967,295", L",", 4294967295u},
           Case{L"4,294,967,296", L",", none},  // beyond 32 bits
           Case{L"99999999999999999999", L",", none},
           Case{L"", L",", none},
           Case{L"   ", L",", none},
           Case{L",500", L",", none},
           Case{L"1,", L",", none},
           Case{L"1,,500", L",", none},
           Case{L"1, 500", L",", none},
           Case{L"12,34,567", L",", none},  // groups of three only
           Case{L"1,5000", L",", none},
           Case{L"1234,567", L",", none},
           Case{L"1,234.567", L",", none},  // one separator throughout
           Case{L"1_500", L",", none},
           Case{L"1\u2019500", L",", none},
           Case{L"1\t500", L",", none},
           Case{L"-5", L",", none},
           Case{L"+5", L",", none},
           Case{L"0x10", L",", none},
           Case{L"12a", L",", none},
           Case{L"1a500", L"a5", none},  // a separator that would swallow a digit
           Case{L"1500", L"", 1500},
           Case{L"1,500", L"", 1500},
       }) {
    // PrintToString writes the unusual spaces as escapes, so that a failing row can be told from
    // its neighbours.
    EXPECT_EQ(ParseGroupedNumber(c.text, c.locale), c.value)
        << "text \"" << testing::PrintToString(std::wstring(c.text)) << "\" with separator "
        << testing::PrintToString(std::wstring(c.locale));
  }
}

// Whatever could break a message's line or reorder it on a terminal is escaped; other text,
// whole UTF-8 characters included, shows as typed.
TEST(ShowArgument, EscapesWhatWouldBreakOrReorderTheLine) {
  struct Case {
    const char* text;
    const char* shown;
  };
  for (const Case& c : {
           Case{"plain 7", "plain 7"},
           Case{"a\\b", "a\\\\b"},
           Case{"\n\t\r\x1B[2J\x7F", "\\n\\t\\r\\x1B[2J\\x7F"},
           Case{"\xC2\x9B"
                "31m",
                "\\u009B31m"},  // CSI as a C1 control
           Case{"\xC2\x85"
                "x",
                "\\u0085x"},  // NEL ends a line
           Case{"\x9B"
                "31m",
                "\\x9B31m"},  // a lone CSI byte
           Case{"abc\xE2\x80\xAE"
                "gpj.exe",
                "abc\\u202Egpj.exe"},  // right-to-left override
           Case{"\xE2\x81\xA6"
                "x\xE2\x81\xA9",
                "\\u2066x\\u2069"},                         // an isolate
           Case{"\xE2\x80\x8F\xD8\x9C", "\\u200F\\u061C"},  // the marks
           Case{"a\xE2\x80\xA8"
                "b",
                "a\\u2028b"},                                 // line separator
           Case{"\xFF\xC0\xAF", "\\xFF\\xC0\\xAF"},           // not UTF-8; an overlong slash
           Case{"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
           Case{"\xE2\x82", "\\xE2\\x82"},                    // cut short
           Case{"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
           Case{"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
       }) {
    EXPECT_EQ(ShowArgument(c.text), c.shown) << testing::PrintToString(std::string(c.text));
  }
  // The limit counts shown characters, as the input is just 6 bytes long. The first escape takes 6
  // of the 7; the second would reach 12, so it is left out whole, and the cut mark is added beyond
  // the limit.
  EXPECT_EQ(ShowArgument("\xE2\x80\xAE\xE2\x80\xAE", 7), "\\u202E...[cut]")
      << "an escape is never cut";
}

// A manual page as a reader sees it: font changes gone, escaped dashes as dashes, lines joined.
std::string ManualText(const std::string& text) {
  std::string flat = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
  flat = std::regex_replace(flat, std::regex(R"(\\-)"), "-");
  return std::regex_replace(flat, std::regex("\n"), " ");
}

// Option name -> its paragraph: each option is a ".TP" paragraph whose tag line starts
// ".B \-name" or ".BR \-\-name", its text running to the next paragraph or section.
std::map<std::string, std::string> ManualOptions(const std::string& page) {
  std::map<std::string, std::string> entries;
  std::istringstream lines(page);
  std::string line, current;
  bool tag = false;
  const std::regex option(R"(^\.BR? \\-(?:\\-)?([a-z]+(?:\\-[a-z]+)*)(.*)$)");
  while (std::getline(lines, line)) {
    std::smatch match;
    if (line.starts_with(".TP")) {
      tag = true;
      current.clear();
    } else if (tag && std::regex_match(line, match, option)) {
      tag = false;
      current = std::regex_replace(match[1].str(), std::regex(R"(\\-)"), "-");
      entries[current] = match[2].str() + "\n";
    } else if (line.starts_with(".SH") || line.starts_with(".PP")) {
      tag = false;
      current.clear();
    } else {
      tag = false;
      if (!current.empty()) entries[current] += line + "\n";
    }
  }
  for (auto& [name, text] : entries) text = ManualText(text);
  return entries;
}

// Every manual page states what the schema holds: the X11 hack's and the Wayland client's
// describe each setting option with the table's range and default (and, for a slider, the
// settings panel's range), and a page that lists the stored names lists the table's, in its
// order.
TEST(Schema, ManualPagesAgreeWithTheTable) {
  struct Page {
    const char* path;
    bool describesOptions;
    int nameLists;  // lists of the stored names the page holds
  };
  const Page pages[] = {
      {"x11/tovarin.6x", true, 1},
      {"wayland/tovarin-wayland.1", true, 0},
      {"tools/tovarin-render.1", false, 1},
      {"tools/tovarin-trace.1", false, 1},
  };
  std::vector<std::string> storedNames;
  for (const OptionSetting& setting : kOptionSettings) storedNames.push_back(setting.name);
  for (const Page& page : pages) {
    SCOPED_TRACE(page.path);
    std::ifstream file(std::string(TOVARIN_SOURCE_DIR) + "/" + page.path);
    ASSERT_TRUE(file);
    std::stringstream buffer;
    buffer << file.rdbuf();
    const std::string text = buffer.str();

    if (page.describesOptions) {
      const std::map<std::string, std::string> entries = ManualOptions(text);
      for (const SettingOption& option : kSettingOptions) {
        SCOPED_TRACE(option.name);
        ASSERT_TRUE(entries.contains(option.name));
        const std::string& entry = entries.at(option.name);
        // The default closes its parenthesis or goes on after a semicolon.
        EXPECT_TRUE(std::regex_search(
            entry, std::regex(R"(\(default )" + SettingOptionDefaultText(option) + "[);]")))
            << entry;
        if (option.kind == OptionKind::kNumber) {
          EXPECT_TRUE(
              std::regex_search(entry, std::regex("[^0-9]" + std::to_string(option.low) + " to " +
                                                  std::to_string(option.high) + "[^0-9]")))
              << entry;
          const std::size_t panel = entry.find("settings panel offers ");
          if (panel != std::string::npos) {
            EXPECT_EQ(entry.find(std::to_string(option.sliderLow) + " to " +
                                     std::to_string(option.sliderHigh) + " ",
                                 panel),
                      panel + 22)
                << entry;
          }
        }
        if (option.kind == OptionKind::kFlag) {
          EXPECT_NE(entry.find("-no-" + std::string(option.name)), std::string::npos) << entry;
        }
      }
    }

    const std::string flat = ManualText(text);
    int lists = 0;
    const std::regex list(R"(\((Speed,[^)]*)\))");
    for (auto it = std::sregex_iterator(flat.begin(), flat.end(), list);
         it != std::sregex_iterator(); ++it, ++lists) {
      const std::string names = (*it)[1];
      std::vector<std::string> listed;
      const std::regex word("[A-Z][A-Za-z]+[0-9]*");
      for (auto w = std::sregex_iterator(names.begin(), names.end(), word);
           w != std::sregex_iterator(); ++w) {
        listed.push_back((*w)[0]);
      }
      ASSERT_GE(listed.size(), storedNames.size()) << names;
      EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.begin() + kOptionCount),
                storedNames)
          << names;
      // Any more are the custom colours, first to last.
      if (listed.size() > storedNames.size()) {
        EXPECT_EQ(
            std::vector<std::string>(listed.begin() + kOptionCount, listed.end()),
            (std::vector<std::string>{CustomColorName(0), CustomColorName(kCustomColorCount - 1)}))
            << names;
      }
    }
    EXPECT_EQ(lists, page.nameLists);
  }
}

}  // namespace
}  // namespace tovarin
