// The X11 hack's command line: its modes and own options over the common ones, its messages,
// --help, and the XScreenSaver settings file and the manual page against the schema's table.
#include "x11/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#ifndef TOVARIN_MAN_PATH
#error TOVARIN_MAN_PATH must name the manual page
#endif

namespace tovarin {
namespace {

using Overrides = std::map<std::string, std::uint32_t, std::less<>>;

HackOptions Parse(std::vector<std::string_view> args) { return ParseHackOptions(args); }

TEST(HackOptions, ParsesModesAndSettings) {
  struct Case {
    std::vector<std::string_view> args;
    HackMode mode;
    std::uint64_t windowId;
    Overrides overrides;
  };
  const Case cases[] = {
      {{}, HackMode::kWindow, 0, {}},
      {{"-root"}, HackMode::kRoot, 0, {}},
      {{"--root"}, HackMode::kRoot, 0, {}},
      {{"-window-id", "12345"}, HackMode::kWindowId, 12345, {}},
      {{"--window-id", "0x2a00007"}, HackMode::kWindowId, 0x2a00007, {}},
      {{"-root", "-window"}, HackMode::kWindow, 0, {}},
      {{"-speed", "0", "--count", "16"}, HackMode::kWindow, 0, {{"Speed", 0}, {"Girls", 16}}},
      {{"-speed", "30000", "-speed", "5"}, HackMode::kWindow, 0, {{"Speed", 5}}},
      {{"-hosiery", "--large", "-no-smile", "--no-slip", "-wind"},
       HackMode::kWindow,
       0,
       {{"ColorMode", 1},
        {"ImageSize", 1},
        {"ActionSmile", 0},
        {"ActionSlip", 0},
        {"ActionWind", 1}}},
      {{"-large", "-no-large"}, HackMode::kWindow, 0, {{"ImageSize", 0}}},
  };
  for (const Case& c : cases) {
    const HackOptions options = Parse(c.args);
    std::string joined;
    for (auto arg : c.args) joined += std::string(arg) + " ";
    EXPECT_EQ(options.mode, c.mode) << joined;
    EXPECT_EQ(options.windowId, c.windowId) << joined;
    EXPECT_EQ(options.overrides, c.overrides) << joined;
  }
}

TEST(HackOptions, ColourAndTestOptions) {
  HackOptions options =
      Parse({"-color", "#12aBFf", "-seed", "4294967295", "-ticks", "0", "-preview", "-no-shm",
             "--no-throttle", "-geometry", "640x480", "-fps"});
  ASSERT_EQ(options.color, "#12aBFf");
  SetColorOverride(options, *ParseHexColor(options.color));
  EXPECT_EQ(options.overrides,
            (Overrides{{"ColorSkirtR", 0x12}, {"ColorSkirtG", 0xAB}, {"ColorSkirtB", 0xFF}}));
  EXPECT_EQ(options.seed, 4294967295u);
  EXPECT_EQ(options.ticks, 0u);
  EXPECT_TRUE(options.preview && options.noShm && options.noThrottle && options.fps);
  EXPECT_FALSE(Parse({"-fps", "--no-fps"}).fps);
  EXPECT_EQ(options.windowWidth, 640);
  EXPECT_EQ(options.windowHeight, 480);
  // Only #RRGGBB is taken here; names and other forms go to the X server.
  for (const char* text : {"red", "#123", "#1234567", "#12345g", "123456", "#-12345"}) {
    EXPECT_FALSE(ParseHexColor(text)) << text;
  }
}

TEST(HackOptions, BadOptionsNameWhatIsWrong) {
  struct Case {
    std::vector<std::string_view> args;
    std::string message;
  };
  // What the user typed is shown escaped and cut, so that every message stays one line.
  const std::string longValue(5000, '7');
  const std::string longOption = "-" + std::string(200, 'x');
  const Case cases[] = {
      {{"-bogus"}, "unknown option '-bogus'"},
      {{"-bo\ngus\x1b[31m"}, "unknown option '-bo\\ngus\\x1B[31m'"},
      {{longOption}, "unknown option '-" + std::string(79, 'x') + "...[cut]'"},
      {{"-speed", "1\n2"}, "-speed needs a number, not '1\\n2'"},
      {{"-count", longValue}, "-count needs a number, not '" + std::string(80, '7') + "...[cut]'"},
      {{"-no-speed"}, "unknown option '-no-speed'"},
      {{"-no-color"}, "unknown option '-no-color'"},
      {{"---root"}, "unexpected argument '---root'"},
      {{"root"}, "unexpected argument 'root'"},
      {{"-speed"}, "-speed needs a value"},
      {{"-speed", "fast"}, "-speed needs a number, not 'fast'"},
      {{"-speed", "-1"}, "-speed needs a number, not '-1'"},
      {{"-speed", "30001"}, "-speed must be 0 to 30000, not 30001"},
      {{"-count", "0"}, "-count must be 1 to 16, not 0"},
      {{"-count", "17"}, "-count must be 1 to 16, not 17"},
      {{"-count", "99999999999999999999"}, "-count needs a number"},
      {{"-color", ""}, "-color needs a colour"},
      {{"-window-id", "0"}, "-window-id needs a window id, not '0'"},
      {{"-window-id", "0x"}, "-window-id needs a window id, not '0x'"},
      {{"-window-id", "0x1g"}, "-window-id needs a window id"},
      {{"-window-id", "0x100000000"}, "-window-id needs a window id"},
      {{"-seed", "4294967296"}, "-seed must be 0 to 4294967295"},
      {{"-geometry", "640"}, "-geometry needs WIDTHxHEIGHT"},
      {{"-geometry", "0x480"}, "-geometry needs WIDTHxHEIGHT"},
      {{"-geometry", "640x480+10"}, "-geometry needs WIDTHxHEIGHT"},
      {{"-geometry", "640x480+10+"}, "-geometry needs WIDTHxHEIGHT"},
      {{"-geometry", "640x480+x+y"}, "-geometry needs WIDTHxHEIGHT"},
      {{"-geometry", "640x480+1+40000"}, "-geometry needs WIDTHxHEIGHT"},
      {{"-geometry", "+5"}, "-geometry needs WIDTHxHEIGHT"},
  };
  for (const Case& c : cases) {
    try {
      Parse(c.args);
      ADD_FAILURE() << "accepted: " << c.args[0];
    } catch (const UsageError& error) {
      EXPECT_NE(error.message.find(c.message), std::string::npos)
          << "got: " << error.message << "\nwanted: " << c.message;
      EXPECT_EQ(error.message.find('\n'), std::string::npos);
      EXPECT_LT(error.message.size(), 160u) << error.message;
    }
  }
}

// -geometry as X programs take it: a size, a place, or both; a minus counts from the far edge.
TEST(HackOptions, GeometryTakesSizeAndPlace) {
  struct Case {
    std::string_view text;
    std::int32_t width, height;
    bool placed;
    std::int32_t x, y;
    bool fromRight, fromBottom;
  };
  const Case cases[] = {
      {"800x600", 800, 600, false, 0, 0, false, false},
      {"800x600+10+10", 800, 600, true, 10, 10, false, false},
      {"300X200-5-7", 300, 200, true, 5, 7, true, true},
      {"1x1+0-0", 1, 1, true, 0, 0, false, true},
      {"+40+30", 0, 0, true, 40, 30, false, false},
  };
  for (const Case& c : cases) {
    const HackOptions options = Parse({"-geometry", c.text});
    EXPECT_EQ(options.windowWidth, c.width) << c.text;
    EXPECT_EQ(options.windowHeight, c.height) << c.text;
    EXPECT_EQ(options.windowPlaced, c.placed) << c.text;
    EXPECT_EQ(options.windowX, c.x) << c.text;
    EXPECT_EQ(options.windowY, c.y) << c.text;
    EXPECT_EQ(options.windowXFromRight, c.fromRight) << c.text;
    EXPECT_EQ(options.windowYFromBottom, c.fromBottom) << c.text;
  }
  // A message names the window as it was typed, not as the parser read it.
  EXPECT_EQ(Parse({"-window-id", "12345678"}).windowIdText, "12345678");
  EXPECT_EQ(Parse({"-window-id", "0x00BC614E"}).windowIdText, "0x00BC614E");
}

// --help fits a terminal: no line reaches 80 columns, every option's text stands apart from
// the option by two spaces or starts on a line of its own, and a period is made of steps, as
// the manual says, the word "tick" being only the -ticks option's name.
TEST(Documentation, UsageFitsEightyColumns) {
  const std::string usage = HackUsage();
  std::istringstream lines(usage);
  std::string line;
  const std::regex option(R"(^  (-[a-z][-a-z]*(, -[a-z][-a-z]*)?( [A-Z]+[A-Zx+]*)?)(.*)$)");
  while (std::getline(lines, line)) {
    EXPECT_LT(line.size(), 80u) << line;
    std::smatch match;
    if (std::regex_match(line, match, option)) {
      const std::string rest = match[4];
      EXPECT_TRUE(rest.empty() || rest.rfind("  ", 0) == 0) << "no gap: " << line;
    }
    const std::string words = std::regex_replace(line, std::regex("-ticks"), "");
    EXPECT_EQ(words.find("tick"), std::string::npos) << line;
  }
}

// Only a window of its own, or a root that XScreenSaver did not hand over, uses the file.
TEST(HackOptions, SettingsFileOnlyOutsideXScreenSaver) {
  struct Case {
    std::vector<std::string_view> args;
    const char* screenSaverWindow;
    bool usesFile;
  };
  const Case cases[] = {
      {{"-window"}, nullptr, true},   {{"-window"}, "0x200007", true},
      {{"-root"}, nullptr, true},     {{"-root"}, "", true},
      {{"-root"}, "0x200007", false}, {{"-window-id", "0x200007"}, nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UsesSettingsFile(Parse(c.args), c.screenSaverWindow), c.usesFile)
        << c.args[0]
        << " XSCREENSAVER_WINDOW=" << (c.screenSaverWindow ? c.screenSaverWindow : "-");
  }
}

// tovarin.xml is what XScreenSaver's settings dialog turns into a command line; every
// control must be an option of the core's schema with its label, slider range and default,
// within the range the table gives the stored value, and every option must have its control.
std::string ReadText(const char* path) {
  std::ifstream file(path);
  EXPECT_TRUE(file) << path;
  std::stringstream buffer;
  buffer << file.rdbuf();
  return buffer.str();
}

TEST(XScreenSaverSettingsFile, AgreesWithTheOptionTable) {
  const std::string xml = ReadText(TOVARIN_XML_PATH);

  std::map<std::string, std::map<std::string, std::string>> controls;  // id -> attributes
  std::map<std::string, std::string> tags;                             // id -> element
  const std::regex element(R"(<(number|string|boolean|select|file|command)\b([^>]*)>)");
  const std::regex attribute(R"(([-_a-zA-Z]+)\s*=\s*\"([^\"]*)\")");
  std::vector<std::string> commandArgs;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), element);
       it != std::sregex_iterator(); ++it) {
    std::map<std::string, std::string> attributes;
    const std::string body = (*it)[2];
    for (auto a = std::sregex_iterator(body.begin(), body.end(), attribute);
         a != std::sregex_iterator(); ++a) {
      attributes[(*a)[1]] = (*a)[2];
    }
    if ((*it)[1] == "command") {
      commandArgs.push_back(attributes["arg"]);
      continue;
    }
    const std::string id = attributes["id"];
    EXPECT_FALSE(controls.contains(id)) << "two controls for " << id;
    controls[id] = attributes;
    tags[id] = (*it)[1];
  }

  // The command line the dialog builds with every control away from its default.
  std::vector<std::string> argv = commandArgs;
  for (const SettingOption& option : kSettingOptions) {
    SCOPED_TRACE(option.name);
    ASSERT_TRUE(controls.contains(option.name));
    auto& attributes = controls[option.name];
    const std::string dash = std::string("-") + option.name;
    EXPECT_EQ(attributes["_label"], option.label);
    switch (option.kind) {
      case OptionKind::kNumber:
        EXPECT_EQ(tags[option.name], "number");
        EXPECT_EQ(attributes["type"], "slider");
        EXPECT_EQ(attributes["arg"], dash + " %");
        // The slider's ends lie within what the command line and the stores' readers take.
        EXPECT_EQ(option.low, FindOptionSetting(option.setting)->low);
        EXPECT_EQ(option.high, FindOptionSetting(option.setting)->high);
        EXPECT_LE(option.low, option.sliderLow);
        EXPECT_LT(option.sliderLow, option.sliderHigh);
        EXPECT_LE(option.sliderHigh, option.high);
        EXPECT_EQ(attributes["low"], std::to_string(option.sliderLow));
        EXPECT_EQ(attributes["high"], std::to_string(option.sliderHigh));
        EXPECT_EQ(attributes["default"], std::to_string(SettingOptionDefault(option)));
        EXPECT_LE(option.sliderLow, SettingOptionDefault(option));
        EXPECT_LE(SettingOptionDefault(option), option.sliderHigh);
        // A linear slider whose default lies near its middle (within a tenth of its length
        // either way), so that both directions are a real choice.
        if (option.inverted) {
          const double middle = (option.sliderLow + option.sliderHigh) / 2.0;
          EXPECT_LE(std::abs(SettingOptionDefault(option) - middle),
                    (option.sliderHigh - option.sliderLow) / 10.0);
        }
        EXPECT_EQ(attributes["convert"], option.inverted ? "invert" : "");
        EXPECT_EQ(attributes["_low-label"], option.lowLabel);
        EXPECT_EQ(attributes["_high-label"], option.highLabel);
        argv.push_back(dash);
        argv.push_back(std::to_string(option.sliderHigh));
        break;
      case OptionKind::kColor:
        EXPECT_EQ(tags[option.name], "string");
        EXPECT_EQ(attributes["arg"], dash + " %");
        argv.push_back(dash);
        argv.push_back("#102030");
        break;
      case OptionKind::kFlag:
        EXPECT_EQ(tags[option.name], "boolean");
        // A check box passes its option only when it leaves the default.
        if (SettingOptionDefault(option) == 0) {
          EXPECT_EQ(attributes["arg-set"], dash);
          EXPECT_FALSE(attributes.contains("arg-unset"));
          argv.push_back(attributes["arg-set"]);
        } else {
          EXPECT_EQ(attributes["arg-unset"], "-no-" + std::string(option.name));
          EXPECT_FALSE(attributes.contains("arg-set"));
          argv.push_back(attributes["arg-unset"]);
        }
        break;
    }
    controls.erase(option.name);
  }
  // XScreenSaver's usual frame-rate check box.
  ASSERT_TRUE(controls.contains("showfps"));
  EXPECT_EQ(tags["showfps"], "boolean");
  EXPECT_EQ(controls["showfps"]["_label"], "Show frame rate");
  EXPECT_EQ(controls["showfps"]["arg-set"], "-fps");
  argv.push_back("-fps");
  controls.erase("showfps");
  for (const auto& [id, attributes] : controls) ADD_FAILURE() << "no option for control " << id;

  // The panel's text speaks of what a user sees there, not of the program's own files.
  const std::size_t description = xml.find("<_description>");
  ASSERT_NE(description, std::string::npos);
  EXPECT_EQ(xml.find("settings file", description), std::string::npos);

  // And the program takes that command line, each setting away from its default.
  const std::vector<std::string_view> args(argv.begin(), argv.end());
  HackOptions options = ParseHackOptions(args);
  EXPECT_EQ(options.mode, HackMode::kRoot);
  EXPECT_TRUE(options.fps);
  SetColorOverride(options, *ParseHexColor(options.color));
  for (const OptionSetting& setting : kOptionSettings) {
    ASSERT_TRUE(options.overrides.contains(setting.name)) << setting.name;
    EXPECT_NE(options.overrides[setting.name], setting.defaultValue) << setting.name;
  }
}

// Option name (as spelled after the dash, "no-" forms folded into their option) -> the text
// that describes it, from --help: one option a line, "  -name ...".
// An option's text may wrap onto lines that start with more spaces.
std::map<std::string, std::string> UsageEntries(const std::string& usage) {
  std::map<std::string, std::string> entries;
  const std::regex option(R"(^  -([a-z][-a-z]*)([ ,].*)?$)");
  std::istringstream lines(usage);
  std::string line, current;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (std::regex_match(line, match, option)) {
      current = match[1];
      EXPECT_FALSE(entries.contains(current)) << "listed twice: " << current;
      entries[current] = match[2];
    } else if (!current.empty() && line.rfind("   ", 0) == 0) {
      entries[current] += " " + line.substr(line.find_first_not_of(' '));
    } else {
      current.clear();
    }
  }
  return entries;
}

// The same from the manual page: each option is a ".TP" paragraph whose tag line starts
// ".B \-name", its text running to the next paragraph or section.
std::map<std::string, std::string> ManualEntries(const std::string& manual) {
  std::map<std::string, std::string> entries;
  std::istringstream lines(manual);
  std::string line, current;
  bool tag = false;
  const std::regex option(R"(^\.B \\-([a-z]+(?:\\-[a-z]+)*)(.*)$)");
  while (std::getline(lines, line)) {
    std::smatch match;
    if (line.rfind(".TP", 0) == 0) {
      tag = true;
      current.clear();
    } else if (tag && std::regex_match(line, match, option)) {
      tag = false;
      current = std::regex_replace(match[1].str(), std::regex(R"(\\-)"), "-");
      EXPECT_FALSE(entries.contains(current)) << "described twice: " << current;
      entries[current] = match[2];
    } else if (line.rfind(".SH", 0) == 0 || line.rfind(".PP", 0) == 0) {
      tag = false;
      current.clear();
    } else {
      tag = false;
      if (!current.empty()) entries[current] += " " + line;
    }
  }
  for (auto& [name, text] : entries) {
    // Font changes and escaped dashes aside, as a reader sees it.
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  }
  return entries;
}

// --help and the manual page describe the same options, and every option that stands for a
// setting with the same range and default as the table that the parser and tovarin.xml
// follow.
TEST(Documentation, UsageAndManualAgreeWithTheOptionTable) {
  const std::map<std::string, std::string> usage = UsageEntries(HackUsage());
  const std::map<std::string, std::string> manual = ManualEntries(ReadText(TOVARIN_MAN_PATH));
  std::vector<std::string> usageNames, manualNames;
  for (const auto& entry : usage) usageNames.push_back(entry.first);
  for (const auto& entry : manual) manualNames.push_back(entry.first);
  EXPECT_EQ(usageNames, manualNames);

  // Every option the parser takes is among them (each name parses on its own or with a value).
  for (const std::string& name : usageNames) {
    const std::string dash = "-" + name;
    bool parses = false;
    for (const std::vector<std::string_view>& args :
         {std::vector<std::string_view>{dash}, {dash, "7"}, {dash, "0x2a"}, {dash, "64x48"}}) {
      try {
        Parse(args);
        parses = true;
      } catch (const UsageError&) {
      }
    }
    EXPECT_TRUE(parses) << dash << " is documented but not taken";
  }

  for (const SettingOption& option : kSettingOptions) {
    SCOPED_TRACE(option.name);
    std::string wanted = "(default " + SettingOptionDefaultText(option) + ")";
    if (option.kind == OptionKind::kNumber) {
      wanted = std::to_string(option.low) + " to " + std::to_string(option.high);
      for (const auto* entries : {&usage, &manual}) {
        ASSERT_TRUE(entries->contains(option.name));
        EXPECT_NE(entries->at(option.name).find(wanted), std::string::npos)
            << entries->at(option.name);
      }
      wanted = "(default " + SettingOptionDefaultText(option) + ")";
    }
    if (option.kind == OptionKind::kFlag) wanted = "-no-" + std::string(option.name);
    for (const auto* entries : {&usage, &manual}) {
      ASSERT_TRUE(entries->contains(option.name));
      EXPECT_NE(entries->at(option.name).find(wanted), std::string::npos)
          << entries->at(option.name);
    }
    wanted = "(default " + SettingOptionDefaultText(option) + ")";
    for (const auto* entries : {&usage, &manual}) {
      ASSERT_TRUE(entries->contains(option.name));
      EXPECT_NE(entries->at(option.name).find(wanted), std::string::npos)
          << entries->at(option.name);
    }
  }
}

}  // namespace
}  // namespace tovarin
