#include "posix/options.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tovarin {
namespace {

using Overrides = std::map<std::string, std::uint32_t, std::less<>>;

// A program's own options are offered first, even under a common name, and may take a value;
// the rest are the common ones, the setting options by the schema's spellings.
TEST(CommonOptions, OwnOptionsComeFirst) {
  std::vector<std::string> seen;
  const OwnOptions own = [&](std::string_view name, const auto& value) {
    if (name == "step-by") {
      seen.push_back(std::string(value()));
    } else if (name == "seed") {
      seen.push_back("own seed");
    } else {
      return false;
    }
    return true;
  };
  CommonOptions options;
  ParseCommonOptions({"--step-by", "3", "-seed", "--speed", "10", "-no-wind", "--ticks", "5",
                      "-color", "navy", "--hosiery", "-help", "--version", "-no-throttle"},
                     "--", options, own);
  EXPECT_EQ(seen, (std::vector<std::string>{"3", "own seed"}));
  EXPECT_FALSE(options.seed);
  EXPECT_EQ(options.overrides, (Overrides{{"Speed", 10}, {"ActionWind", 0}, {"ColorMode", 1}}));
  EXPECT_EQ(options.ticks, 5u);
  EXPECT_EQ(options.color, "navy");
  EXPECT_TRUE(options.help && options.version && options.noThrottle);
}

// Every message names the option in the program's own spelling, whichever way it was typed,
// except where it shows the argument as typed; the numbers are worded alike for all programs.
TEST(CommonOptions, MessagesSpellOptionsWithTheProgramsDash) {
  struct Case {
    std::string_view dash;
    std::vector<std::string_view> args;
    std::string message;
  };
  const Case cases[] = {
      {"--", {"-speed", "x"}, "--speed needs a number, not 'x'"},
      {"--", {"--speed", "30001"}, "--speed must be 0 to 30000, not 30001"},
      {"-", {"--count", "17"}, "-count must be 1 to 16, not 17"},
      {"-", {"-count", "0"}, "-count must be 1 to 16, not 0"},
      {"--", {"--seed", "4294967296"}, "--seed must be 0 to 4294967295, not 4294967296"},
      {"-", {"-ticks", "+1"}, "-ticks needs a number, not '+1'"},
      {"--", {"-color", ""}, "--color needs a colour"},
      {"--", {"-speed"}, "-speed needs a value"},
      {"--", {"--no-count"}, "unknown option '--no-count'"},
      {"-", {"speed"}, "unexpected argument 'speed'"},
  };
  for (const Case& c : cases) {
    CommonOptions options;
    try {
      ParseCommonOptions(c.args, c.dash, options,
                         [](std::string_view, const auto&) { return false; });
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const UsageError& error) {
      EXPECT_EQ(error.message, c.message);
    }
  }
}

// How the usage texts show each setting option: its form in the program's dash, its help, and
// the schema's range and default.
TEST(CommonOptions, UsageOfASettingOption) {
  struct Case {
    const char* name;
    std::string_view dash;
    std::string form, what;
  };
  const Case cases[] = {
      {"speed", "-", "-speed N",
       "the step period in milliseconds: smaller is faster, 0 to 30000 (default 120)"},
      {"count", "--", "--count N",
       "how many walk at once (fewer when the screen is too narrow), 1 to 16 (default 4)"},
      {"color", "--", "--color COLOUR",
       "the uniform colour: #RRGGBB or an X colour name (default #0000FF)"},
      {"smile", "-", "-smile, -no-smile", "a walker may stop and smile (default on)"},
      {"large", "--", "--large, --no-large", "draw the walkers at twice their size (default off)"},
  };
  for (const Case& c : cases) {
    const SettingOption* option = FindSettingOption(c.name);
    ASSERT_NE(option, nullptr) << c.name;
    const SettingOptionUsage usage = UsageOf(*option, c.dash);
    EXPECT_EQ(usage.form, c.form);
    EXPECT_EQ(usage.what, c.what);
  }
}

TEST(TickSchedule, KeepsItsPhaseAndSkipsMissedTicks) {
  constexpr std::int64_t ms = 1000000;
  struct Case {
    std::int64_t deadline, now, next;
  };
  const Case cases[] = {
      {1000 * ms, 1000 * ms, 1120 * ms},  // on time
      {1000 * ms, 1003 * ms, 1120 * ms},  // a little late: no drift
      {1000 * ms, 1119 * ms, 1120 * ms},
      {1000 * ms, 1120 * ms, 1240 * ms},  // a whole period late: that tick is not made up
      {1000 * ms, 1500 * ms, 1600 * ms},  // three missed: the next one in phase
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextTickDeadline(c.deadline, 120 * ms, c.now), c.next) << c.now / ms;
  }
  EXPECT_EQ(TickPeriodNs(0), kMinimumTickPeriodMs * ms);
  EXPECT_EQ(TickPeriodNs(9), kMinimumTickPeriodMs * ms);
  EXPECT_EQ(TickPeriodNs(120), 120 * ms);
  EXPECT_EQ(TickPeriodNs(4294967295u), 4294967295ll * ms);
}

}  // namespace
}  // namespace tovarin
