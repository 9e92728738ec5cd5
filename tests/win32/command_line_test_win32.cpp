// The screen saver's command line: every accepted form, and a table of malformed lines that
// must each be refused.
#include <gtest/gtest.h>

#include "host/command_line.h"

namespace {

using tovarin::CommandLine;
using tovarin::DialogOwner;
using tovarin::ParseCommandLine;
using tovarin::SaverMode;

// A row of the accepted table. The whole CommandLine is compared, so a row must state the mode,
// the dialog owner and the window, even where the line names no window.
struct Accepted {
  const char* line;
  CommandLine expected;
};

class AcceptedLineTest : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedLineTest, Parses) {
  const std::optional<CommandLine> parsed = ParseCommandLine(GetParam().line);
  // Ends the test on an empty result, which the next line would otherwise dereference. The quotes
  // in the message make blank lines such as "   " visible.
  ASSERT_TRUE(parsed.has_value()) << '"' << GetParam().line << '"';
  EXPECT_EQ(*parsed, GetParam().expected) << '"' << GetParam().line << '"';
}

// Window 0 means that the line gave no handle; "/p 0" and "/c 0" are in the malformed table.
constexpr CommandLine FullScreen{SaverMode::kFullScreen, DialogOwner::kNone, 0};
constexpr CommandLine Preview(std::uint32_t window) {
  return {SaverMode::kPreview, DialogOwner::kNone, window};
}
// kGiven sets this apart from a bare "/c", which expects kForeground, and from a blank line, which
// expects kNone.
constexpr CommandLine ConfigureOwnedBy(std::uint32_t window) {
  return {SaverMode::kConfigure, DialogOwner::kGiven, window};
}

// The rows mix both switch characters, both letter cases, and a colon, spaces or a tab before the
// handle. 4294967295 is the largest 32-bit value, and "0001" shows that leading zeros are decimal
// padding.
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
  // Refusal is an empty optional, unlike a blank line, which parses as configure.
  EXPECT_FALSE(ParseCommandLine(GetParam()).has_value()) << '"' << GetParam() << '"';
}

// Several rows sit one step from an accepted form: "/c:" has a colon but no number, "/p12" no
// separator, "/p  :12" blanks before the colon. 4294967296 is one past the limit and would wrap to
// 0, which is refused anyway; 99999999999 would wrap to 1215752191, so it catches a parser that
// lacks an overflow check.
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

}  // namespace
