// The screen saver's command line: every accepted form, a table of malformed lines that must
// each be refused, and a handle on the line naming the same window in a 32- or 64-bit program.
#include "win32/scrnsave/command_line.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

using tovarin::CommandLine;
using tovarin::DialogOwner;
using tovarin::ParseCommandLine;
using tovarin::SaverMode;

struct Accepted {
  const char* line;
  CommandLine expected;
};

class AcceptedLineTest : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedLineTest, Parses) {
  const std::optional<CommandLine> parsed = ParseCommandLine(GetParam().line);
  ASSERT_TRUE(parsed.has_value()) << '"' << GetParam().line << '"';
  EXPECT_EQ(*parsed, GetParam().expected) << '"' << GetParam().line << '"';
}

constexpr CommandLine FullScreen{SaverMode::kFullScreen, DialogOwner::kNone, 0};
constexpr CommandLine Preview(std::uint32_t window) {
  return {SaverMode::kPreview, DialogOwner::kNone, window};
}
constexpr CommandLine ConfigureOwnedBy(std::uint32_t window) {
  return {SaverMode::kConfigure, DialogOwner::kGiven, window};
}

INSTANTIATE_TEST_SUITE_P(
    Forms, AcceptedLineTest,
    testing::Values(Accepted{"/s", FullScreen}, Accepted{"/S", FullScreen},
                    Accepted{"-s", FullScreen}, Accepted{"  /s  ", FullScreen},
                    Accepted{"", {SaverMode::kConfigure, DialogOwner::kNone, 0}},
                    Accepted{"   ", {SaverMode::kConfigure, DialogOwner::kNone, 0}},
                    Accepted{"/c", {SaverMode::kConfigure, DialogOwner::kForeground, 0}},
                    Accepted{"-C", {SaverMode::kConfigure, DialogOwner::kForeground, 0}},
                    Accepted{"/c:1234", ConfigureOwnedBy(1234)},
                    Accepted{"/c 1234", ConfigureOwnedBy(1234)},
                    Accepted{"/C\t 65538", ConfigureOwnedBy(65538)}, Accepted{"/p 42", Preview(42)},
                    Accepted{"/P:42", Preview(42)},
                    Accepted{"-p   4294967295", Preview(4294967295u)},
                    Accepted{"/p 0001", Preview(1)},
                    Accepted{"/a", {SaverMode::kChangePassword, DialogOwner::kNone, 0}},
                    Accepted{"/A 77", {SaverMode::kChangePassword, DialogOwner::kNone, 77}},
                    Accepted{"-a:77", {SaverMode::kChangePassword, DialogOwner::kNone, 77}}));

class MalformedLineTest : public testing::TestWithParam<const char*> {};

TEST_P(MalformedLineTest, IsRefused) {
  EXPECT_FALSE(ParseCommandLine(GetParam()).has_value()) << '"' << GetParam() << '"';
}

INSTANTIATE_TEST_SUITE_P(Lines, MalformedLineTest,
                         testing::Values(
                             // Preview without a usable handle.
                             "/p", "/P", "-p", "/p:", "/p ", "/p  :12", "/p:abc", "/p 12abc",
                             "/p 12 34", "/p -12", "/p +12", "/p 0", "/p 0x1F", "/p 4294967296",
                             "/p 99999999999", "/p 1.5", "/p12",
                             // Configure with a bad handle.
                             "/c:", "/c:x", "/c 0", "/c 12 13", "/cx",
                             // Full screen takes nothing after it.
                             "/s 12", "/s:12", "/ss", "/scr", "/s/c",
                             // Unknown or missing switches.
                             "/x", "/", "-", "s", "p 12", "//s", "\\s", "--s", "/ s", "/?",
                             "/a:", "/a x",
                             // Stray characters before the switch.
                             "x /s", "\"/s\""));

// A handle travels as the decimal text of its low 32 bits, as a control panel of either width
// writes it, and comes back as the same window in this program, 32- or 64-bit.
TEST(HandleValueTest, ALineHandleIsTheWindowItNames) {
  HWND window = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  const auto low = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
  const std::optional<CommandLine> parsed = ParseCommandLine("/p " + std::to_string(low));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(reinterpret_cast<HWND>(tovarin::HandleBits(parsed->window)), window);
  DestroyWindow(window);

  // Values with the top bit set widen with it set, as the system widens 32-bit handles.
  const auto wide = static_cast<std::uintptr_t>(tovarin::HandleBits(0xFFFF1234u));
  if constexpr (sizeof(void*) == 8) {
    EXPECT_EQ(static_cast<std::uint64_t>(wide), 0xFFFFFFFFFFFF1234u);
  } else {
    EXPECT_EQ(wide, 0xFFFF1234u);
  }
  EXPECT_EQ(tovarin::HandleBits(0x7FFFFFFFu), 0x7FFFFFFF);
}

}  // namespace
