#include "tools/run_options.h"

#include <gtest/gtest.h>

#include "core/software_canvas.h"
#include "tests/lib/recording_canvas.h"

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
        BadCase{"--width 640 --height 480 --seed 7 --ticks 3 stray", "unexpected argument 'stray'"},
        BadCase{"--width 640 --height 480 --seed 7 --ticks 3 --monitor",
                "missing value for --monitor"},
        BadCase{"--width 640 --height 480 --seed 7 --ticks 3 --monitor 1,2,3",
                "--monitor needs X,Y,W,H"},
        BadCase{"--width 640 --height 480 --seed 7 --ticks 3 --monitor 1,2,3,4,5",
                "--monitor needs X,Y,W,H"},
        BadCase{"--width 640 --height 480 --seed 7 --ticks 3 --monitor 0,0,10,x",
                "--monitor needs X,Y,W,H"},
        BadCase{"--width 640 --height 480 --seed 7 --ticks 3 --monitor 0,0,0,10",
                "--monitor needs X,Y,W,H"},
        BadCase{"--width 640 --height 480 --seed 7 --ticks 3 --monitor 0,0,10,0",
                "--monitor needs X,Y,W,H"},
        BadCase{"--width 640 --height 480 --seed 7 --ticks 3 --monitor 0,0,+5,10",
                "--monitor needs X,Y,W,H"},
        BadCase{"--width 640 --height 480 --seed 7 --ticks 3 --monitor 600,0,41,10",
                "--monitor 600,0,41,10 lies outside the 640x480 picture"},
        BadCase{"--width 640 --height 480 --seed 7 --ticks 3 --monitor 0,470,10,11",
                "--monitor 0,470,10,11 lies outside the 640x480 picture"},
        BadCase{"--monitor 0,0,2000,2000 --width 640 --height 480 --seed 7 --ticks 3",
                "lies outside the 640x480 picture"},
        BadCase{"--width 640 --height 480 --seed 7 --ticks 3 --monitor 0,0,100,100 "
                "--monitor 100,0,100,100 --monitor 199,99,5,5",
                "--monitor 199,99,5,5 overlaps --monitor 100,0,100,100"}));

// The tools word a bad number their own way, byte for byte, showing the argument as every
// message does.
TEST(ParseNumber, WordsTheToolsMessages) {
  struct Case {
    std::string_view what, text;
    std::uint64_t low, high;
    std::string message;
  };
  const Case cases[] = {
      {"--width", "-5", 0, 100000, "--width is not a number: '-5'"},
      {"--width", "100001", 0, 100000, "--width is out of range (0 to 100000): 100001"},
      {"Girls", "", 0, 4294967295u, "Girls is not a number: ''"},
      {"--seed", "4294967296", 0, 4294967295u,
       "--seed is out of range (0 to 4294967295): 4294967296"},
      {"--ticks", "1\n", 0, 9, "--ticks is not a number: '1\\n'"},
      {"--ticks", "3", 4, 9, "--ticks is out of range (4 to 9): 3"},
  };
  for (const Case& c : cases) {
    try {
      ParseNumber(c.what, c.text, c.low, c.high);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const UsageError& error) {
      EXPECT_EQ(error.message, c.message);
    }
  }
  EXPECT_EQ(ParseNumber("--ticks", "09", 0, 9), 9u);
  EXPECT_EQ(ParseNumber("--seed", "4294967295", 0, 4294967295u), 4294967295u);
}

TEST(RunOptions, MonitorsKeepTheirOrderAndMayTouch) {
  const RunOptions options = ParseRunOptions(
      Split("--width 2304 --height 1024 --seed 7 --ticks 3 --monitor 1280,0,1024,768 "
            "--monitor 0,0,1280,1024 --monitor 1280,768,1024,256"),
      nullptr);
  EXPECT_EQ(options.monitors,
            (std::vector<Rect>{{1280, 0, 2304, 768}, {0, 0, 1280, 1024}, {1280, 768, 2304, 1024}}));
}

// The renderer's picture with monitors: each monitor's part is exactly the picture of its own
// operations alone on a canvas of its size, so nothing of one monitor reaches another (the
// monitors touch), and the rest of the picture stays black.
TEST(CreateSaver, EachMonitorIsAWholePictureAndTheRestStaysBlack) {
  RunOptions options =
      ParseRunOptions(Split("--width 1000 --height 700 --seed 31 --ticks 0 --set Girls=16 "
                            "--monitor 400,0,600,300 --monitor 400,300,600,400 "
                            "--monitor 0,100,400,500"),
                      nullptr);
  const std::unique_ptr<Saver> saver = CreateSaver(options), twin = CreateSaver(options);
  const FrameSet& frames = saver->state().frames;
  const PreviewIconImages icons = LoadPreviewIconImages();
  SoftwareCanvas picture(options.width, options.height, frames, icons);
  std::vector<SoftwareCanvas> alone;
  for (const Rect& m : options.monitors) {
    alone.emplace_back(m.right - m.left, m.bottom - m.top, frames, icons);
  }
  // Plays the recorded operations of each monitor on its own canvas, moved to its origin.
  testing::RecordingCanvas recording;
  for (int tick = 0; tick < 250; ++tick) {
    recording.ops.clear();
    saver->Step(picture);
    twin->Step(recording);
    int monitor = -1;
    for (const testing::Operation& op : recording.ops) {
      if (op.kind == testing::Operation::kMonitor) monitor = op.a;
      if (monitor < 0) continue;
      const Rect& m = options.monitors[static_cast<std::size_t>(monitor)];
      if (op.kind == testing::Operation::kErase) {
        alone[monitor].EraseStrip({op.a - m.left, op.b - m.top, op.c - m.left, op.d - m.top});
      } else if (op.kind == testing::Operation::kDraw) {
        alone[monitor].DrawFrame(op.a, op.b - m.left, op.c - m.top, op.d, op.e);
      }
    }
  }
  std::size_t drawn = 0, wrong = 0;
  std::string first;
  for (std::int32_t y = 0; y < options.height; ++y) {
    for (std::int32_t x = 0; x < options.width; ++x) {
      std::uint32_t expected = 0;
      for (std::size_t i = 0; i < options.monitors.size(); ++i) {
        const Rect& m = options.monitors[i];
        if (x >= m.left && x < m.right && y >= m.top && y < m.bottom) {
          expected = alone[i].At(x - m.left, y - m.top);
        }
      }
      if (picture.At(x, y) != expected && wrong++ == 0) {
        first = std::to_string(x) + "," + std::to_string(y);
      }
      drawn += expected != 0;
    }
  }
  EXPECT_EQ(wrong, 0u) << "first wrong pixel at " << first;
  EXPECT_GT(drawn, 20000u) << "walkers are on the monitors";
}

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
