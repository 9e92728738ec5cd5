// The command line of tovarin-wayland: modes and setting options with the X11 hack's names
// and ranges, the messages of bad ones, colour names and an unknown colour, the session's
// environment, and --help and the manual page against the parser.
#include "wayland/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings_schema.h"
#include "posix/options.h"

namespace tovarin {
namespace {

// Runs argument lists through ParseWaylandOptions and compares the returned options, or the text
// of the UsageError it throws, with literals. Parse serves the cases expected to succeed and lets
// an error escape, which fails the test, while ErrorOf turns the error into a string. A colour
// takes a second step after parsing: ApplyColorOption resolves the stored text against a database
// path and writes the result into the overrides. SessionOf gets the two environment values as
// arguments, so the process environment is left alone.
WaylandOptions Parse(std::vector<std::string_view> args) { return ParseWaylandOptions(args); }

// Only a UsageError becomes text; an exception of another type passes through and fails the
// calling test.
std::string ErrorOf(std::vector<std::string_view> args) {
  try {
    ParseWaylandOptions(args);
  } catch (const UsageError& error) {
    return error.message;
  }
  // Stands for "no error", so an accepted command line fails a comparison with an expected message
  // instead of matching an empty one.
  return "(accepted)";
}

TEST(WaylandOptions, ModesSeedTicksAndSettings) {
  EXPECT_EQ(Parse({}).mode, WaylandMode::kFullScreen);
  EXPECT_EQ(Parse({"--window"}).mode, WaylandMode::kWindow);
  // One dash works as well as two.
  EXPECT_EQ(Parse({"-background"}).mode, WaylandMode::kBackground);
  EXPECT_EQ(Parse({"--overlay"}).mode, WaylandMode::kOverlay);
  // Naming the same mode twice is accepted, even in both spellings; only two different modes
  // clash.
  EXPECT_EQ(Parse({"--overlay", "-overlay"}).mode, WaylandMode::kOverlay);
  // Drawn pictures unless --sprites, the later of the two counting.
  EXPECT_FALSE(Parse({}).sprites);
  EXPECT_TRUE(Parse({"--no-sprites", "-sprites"}).sprites);
  EXPECT_FALSE(Parse({"--sprites", "--no-sprites"}).sprites);

  // The numbers sit on the ends of their ranges: 4294967295 is the largest 32-bit value, and 30001
  // or a count of 0 is refused in the next test. --hosiery followed by --no-hosiery must leave
  // ColorMode at 0.
  const WaylandOptions options =
      Parse({"--seed", "4294967295", "--ticks", "0", "--speed", "30000", "-count", "16", "--large",
             "--no-smile", "--hosiery", "--no-hosiery", "--color", "#102030", "--no-throttle"});
  EXPECT_EQ(options.seed, 4294967295u);
  EXPECT_EQ(options.ticks, 0u);
  EXPECT_TRUE(options.noThrottle);
  // Parsing keeps the colour as text; it is not yet among the overrides compared below.
  EXPECT_EQ(options.color, "#102030");
  // The whole map is compared, so a setting that the command line did not name fails the test as
  // much as a missing one.
  const std::map<std::string, std::uint32_t, std::less<>> expected{
      {"Speed", 30000}, {"Girls", 16}, {"ImageSize", 1}, {"ActionSmile", 0}, {"ColorMode", 0}};
  EXPECT_EQ(options.overrides, expected);
  EXPECT_TRUE(Parse({"--help"}).help);
  EXPECT_TRUE(Parse({"--version"}).version);
}

TEST(WaylandOptions, EachBadOptionIsNamedInOneLine) {
  const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases{
      {{"--speed", "30001"}, "--speed must be 0 to 30000, not 30001"},
      {{"--count", "0"}, "--count must be 1 to 16, not 0"},
      {{"--count", "x\n"}, "--count needs a number, not 'x\\n'"},
      {{"--seed", "4294967296"}, "--seed must be 0 to 4294967295, not 4294967296"},
      {{"--ticks"}, "--ticks needs a value"},
      {{"--color", ""}, "--color needs a colour"},
      {{"--no-speed"}, "unknown option '--no-speed'"},
      {{"--root"}, "unknown option '--root'"},
      {{"window"}, "unexpected argument 'window'"},
      // Two modes are a mistake, whichever comes last.
      {{"--window", "--overlay"}, "--window and --overlay cannot be used together"},
      {{"-overlay", "--full-screen"}, "--overlay and --full-screen cannot be used together"},
      {{"--background", "--background", "--window"},
       "--background and --window cannot be used together"},
  };
  // Messages spell options with two dashes even when one was typed, as -overlay shows.
  for (const auto& [args, message] : cases) {
    EXPECT_EQ(ErrorOf(args), message);
    // The newline in the bad count has to come out as a backslash and an n, or the message would
    // break into two lines.
    EXPECT_EQ(message.find('\n'), std::string::npos);
  }
}

TEST(WaylandOptions, ColoursByHexOrByTheColourDatabase) {
  const std::string path = ::testing::TempDir() + "/rgb.txt";
  {
    // The inner block closes the stream, so the text is on disk before ResolveColor opens the
    // file.
    std::ofstream database(path);
    database << "! a comment\n255 250 250\t\tsnow\n  0 191 255\t\tdeep sky blue\n"
                "  0 191 255\t\tDeepSkyBlue\n300 0 0 broken\n";
  }
  // Hex digits may mix cases.
  EXPECT_EQ(ResolveColor("#0A0b0C", path.c_str()), 0x0A0B0Cu);
  // Names match without regard to case: 255 250 250 gives FF FA FA.
  EXPECT_EQ(ResolveColor("Snow", path.c_str()), 0xFFFAFAu);
  EXPECT_EQ(ResolveColor("deep sky blue", path.c_str()), 0x00BFFFu);
  EXPECT_EQ(ResolveColor("deepskyblue", path.c_str()), 0x00BFFFu);
  // Its red of 300 does not fit a byte, so the entry gives no colour.
  EXPECT_EQ(ResolveColor("broken", path.c_str()), std::nullopt);
  // The start of a name is not enough to match it.
  EXPECT_EQ(ResolveColor("sno", path.c_str()), std::nullopt);
  EXPECT_EQ(ResolveColor("#12345", path.c_str()), std::nullopt);
  EXPECT_EQ(ResolveColor("snow", "/nonexistent/rgb.txt"), std::nullopt);
  std::remove(path.c_str());
}

// An unknown colour is a warning and the default colour, as for the X11 hack; a known one goes
// into the three stored components.
TEST(WaylandOptions, AnUnknownColourWarnsAndTakesTheDefault) {
  const std::string path = ::testing::TempDir() + "/rgb-small.txt";
  {
    std::ofstream database(path);
    database << "255  69   0\t\tOrangeRed\n";
  }
  // at() throws when a component is absent, so this also checks that all three were stored.
  const auto components = [](const WaylandOptions& options) {
    return std::vector<std::uint32_t>{options.overrides.at("ColorSkirtR"),
                                      options.overrides.at("ColorSkirtG"),
                                      options.overrides.at("ColorSkirtB")};
  };
  WaylandOptions named = Parse({"--color", "orangered"});
  EXPECT_EQ(ApplyColorOption(named, path.c_str()), "");
  EXPECT_EQ(components(named), (std::vector<std::uint32_t>{255, 69, 0}));

  // The name carries an escape byte, which the warning must show as \x1B rather than send to the
  // terminal. The count has to survive the fallback to the default colour.
  WaylandOptions typo = Parse({"--color", "nosuch\x1b[2Jcolour", "--count", "3"});
  EXPECT_EQ(ApplyColorOption(typo, path.c_str()),
            "--color: unknown colour 'nosuch\\x1B[2Jcolour': using the default #0000FF");
  EXPECT_EQ(components(typo), (std::vector<std::uint32_t>{0, 0, 255}));
  EXPECT_EQ(typo.overrides.at("Girls"), 3u);

  // Without the colour database only #RRGGBB is known.
  WaylandOptions noDatabase = Parse({"--color", "OrangeRed"});
  EXPECT_NE(ApplyColorOption(noDatabase, "/nonexistent/rgb.txt"), "");
  // Hex 45 is 69, so this gives the same components as OrangeRed without a database.
  WaylandOptions hex = Parse({"--color", "#FF4500"});
  EXPECT_EQ(ApplyColorOption(hex, "/nonexistent/rgb.txt"), "");
  EXPECT_EQ(components(hex), (std::vector<std::uint32_t>{255, 69, 0}));

  // With no --color nothing is stored, not even the default.
  WaylandOptions none = Parse({});
  EXPECT_EQ(ApplyColorOption(none, path.c_str()), "");
  EXPECT_TRUE(none.overrides.empty());
  std::remove(path.c_str());
}

// What the environment names: the socket, the lock beside it, and the one line when it names
// none, blaming the variable that is missing.
TEST(WaylandOptions, TheSessionsSocketLockAndProblems) {
  // A null pointer stands for an unset variable; the cases expect an empty string to be treated
  // the same way.
  struct Case {
    const char* display;
    const char* runtime;
    std::string socket, lock, problem;
  };
  const std::vector<Case> cases{
      {"wayland-1", "/run/user/1000", "/run/user/1000/wayland-1",
       "/run/user/1000/tovarin-wayland.wayland-1.lock", ""},
      // An absolute path needs no runtime folder: the lock goes beside the socket.
      {"/tmp/sock/wl", nullptr, "/tmp/sock/wl", "/tmp/sock/tovarin-wayland.wl.lock", ""},
      {"wayland-1", nullptr, "", "",
       "XDG_RUNTIME_DIR is not set, so the socket of WAYLAND_DISPLAY='wayland-1' cannot be "
       "found (it is in that folder)"},
      {"wayland-\n1", "", "", "",
       "XDG_RUNTIME_DIR is not set, so the socket of WAYLAND_DISPLAY='wayland-\\n1' cannot be "
       "found (it is in that folder)"},
      {nullptr, "/run/user/1000", "", "", "no Wayland compositor: WAYLAND_DISPLAY is not set"},
      {"", nullptr, "", "", "no Wayland compositor: WAYLAND_DISPLAY is not set"},
  };
  for (const Case& c : cases) {
    const WaylandSession session = SessionOf(c.display, c.runtime);
    // Building a std::string from a null pointer is undefined, hence the check.
    const std::string shown = c.display != nullptr ? c.display : "(unset)";
    // When there is a problem both paths are expected to be empty.
    EXPECT_EQ(session.SocketPath(), c.socket) << shown;
    EXPECT_EQ(session.LockPath(), c.lock) << shown;
    EXPECT_EQ(session.Problem(), c.problem) << shown;
  }
}

// Every option that --help shows is one the parser takes and the manual page describes, and
// the help keeps to 79 columns.
TEST(WaylandOptions, HelpAndManualPageDescribeWhatTheParserTakes) {
  const std::string help = WaylandUsage();
  std::ifstream file(TOVARIN_WAYLAND_MAN);
  ASSERT_TRUE(file.good());
  std::stringstream page;
  page << file.rdbuf();
  // Manual page source writes a hyphen as \-, which would hide the option names from the search
  // below.
  const std::string man = std::regex_replace(page.str(), std::regex(R"(\\-)"), "-");

  std::istringstream lines(help);
  std::string line;
  while (std::getline(lines, line)) EXPECT_LE(line.size(), 79u) << line;
  std::vector<std::string> shown;
  // Captures the name without its dashes and stops at the first character that is not a lowercase
  // letter or a dash.
  const std::regex option(R"(--([a-z][a-z-]*))");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
       it != std::sregex_iterator(); ++it) {
    shown.push_back((*it)[1]);
  }
  // The other direction: a setting in the parser's table but absent from the help is caught here.
  for (const SettingOption& setting : kSettingOptions) {
    EXPECT_NE(std::find(shown.begin(), shown.end(), setting.name), shown.end()) << setting.name;
  }
  for (const std::string& name : shown) {
    const std::string spelled = "--" + name;
    // No value is given, so an option that needs one still reports an error; only "unknown option"
    // counts as a failure.
    const std::string message = ErrorOf({spelled});
    EXPECT_EQ(message.find("unknown option"), std::string::npos) << name << ": " << message;
    // The character after the name must end it, so --count is not satisfied by a longer word such
    // as --counter.
    EXPECT_TRUE(std::regex_search(man, std::regex(spelled + "([^a-z-]|$)")))
        << spelled << " is not in the manual";
  }
}

}  // namespace
}  // namespace tovarin
