#include "tools/run_options.h"

#include <gtest/gtest.h>

namespace tovarin {
namespace {

std::vector<std::string_view> Split(std::string_view line) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const auto space = line.find(' ');
    words.push_back(line.substr(0, space));
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  return words;
}

constexpr std::string_view kBase = "--width 640 --height 480 --seed 7 --ticks 3";

TEST(RunOptions, ParsesEveryOptionAndTheLastSetOfANameWins) {
  RunOptions options =
      ParseRunOptions(Split("--ticks 9 --seed 4294967295 --width 100000 --height 0 --preview "
                            "--set Girls=16 --set ImageSize=1 --set Girls=3"),
                      nullptr);
  EXPECT_EQ(options.width, 100000);
  EXPECT_EQ(options.height, 0);
  EXPECT_EQ(options.seed, 4294967295u);
  EXPECT_EQ(options.ticks, 9u);
  EXPECT_TRUE(options.preview);
  SaverSettings settings;
  ReadSettings(settings, options.store);
  EXPECT_EQ(settings.Girls, 3u);
  EXPECT_EQ(settings.ImageSize, 1u);
  EXPECT_EQ(settings.Speed, 120u) << "unset values take their defaults";
}

struct BadCase {
  const char* args;
  const char* message;
};

class BadArguments : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadArguments, AreRejectedWithAMessageNamingTheProblem) {
  try {
    ParseRunOptions(Split(GetParam().args), nullptr);
    FAIL() << "accepted: " << GetParam().args;
  } catch (const UsageError& error) {
    EXPECT_NE(error.message.find(GetParam().message), std::string::npos) << error.message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadArguments,
    ::testing::Values(
        BadCase{"--width 640 --height 480 --seed 7", "missing --ticks"},
        BadCase{"--height 480 --seed 7 --ticks 3", "missing --width"},
        BadCase{"--width 640 --height 480 --seed 7 --ticks", "missing value for --ticks"},
        BadCase{"--width 640 --height 480 --seed 7 --ticks 3 --bogus", "unknown option --bogus"},
        BadCase{"--width 100001 --height 480 --seed 7 --ticks 3", "--width is out of range"},
        BadCase{"--width -5 --height 480 --seed 7 --ticks 3", "--width is not a number"},
        BadCase{"--width 640 --height 4x --seed 7 --ticks 3", "--height is not a number"},
        BadCase{"--width 640 --height 480 --seed 4294967296 --ticks 3", "--seed is out of range"},
        BadCase{"--width 640 --height 480 --seed 7 --ticks 3 --colour 5",
                "unknown option --colour"},
        BadCase{"--width 640 --height 480 --seed 7 --ticks 3 --set Legs=2",
                "unknown setting 'Legs'"},
        BadCase{"--width 640 --height 480 --seed 7 --ticks 3 --set UserColor0=2",
                "unknown setting 'UserColor0'"},
        BadCase{"--width 640 --height 480 --seed 7 --ticks 3 --set Girls",
                "--set needs Name=Value"},
        BadCase{"--width 640 --height 480 --seed 7 --ticks 3 --set Girls=",
                "Girls is not a number"},
        BadCase{"--width 640 --height 480 --seed 7 --ticks 3 --set Speed=99999999999",
                "Speed is out of range"},
        BadCase{"--width 640 --height 480 --seed 7 --ticks 3 stray",
                "unexpected argument 'stray'"}));

TEST(RunOptions, ToolOptionsAreOfferedToTheTool) {
  std::string out;
  std::vector<std::string_view> args = Split(kBase);
  args.push_back("--out");
  args.push_back("x.png");
  const ExtraOption takeOut = [&](std::string_view option, std::optional<std::string_view> value) {
    if (option != "--out") return false;
    if (value) out = *value;
    return true;
  };
  ParseRunOptions(args, takeOut);
  EXPECT_EQ(out, "x.png");

  // A tool's own option without its value is missing a value; anything else is unknown.
  for (const auto& [last, message] : {std::pair{"--out", "missing value for --out"},
                                      std::pair{"--bogus", "unknown option --bogus"}}) {
    std::vector<std::string_view> cut = Split(kBase);
    cut.push_back(last);
    try {
      ParseRunOptions(cut, takeOut);
      ADD_FAILURE() << "accepted " << last;
    } catch (const UsageError& error) {
      EXPECT_EQ(error.message, message);
    }
  }
}

}  // namespace
}  // namespace tovarin
