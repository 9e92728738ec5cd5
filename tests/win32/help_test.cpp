// The settings dialog's help: through the help engine when its file lies beside the program
// (each control's topic, the contents, the engine let go on closing), and otherwise the
// program's own help window and popups in every language, with every topic's text.
#include "win32/help.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/win32/dialog_fixture.h"
#include "win32/dialog_language.h"
#include "win32/resource_ids.h"
#include "win32/scrnsave/host.h"
#include "win32/settings_dialog.h"
#include "win32/system_calls.h"

namespace {

using namespace tovarin_test;  // the dialog fixture
using tovarin::Help;
using tovarin::HelpWindowText;
using tovarin::kHelpPopupClass;
using tovarin::kHelpWindowClass;
using tovarin::LoadLanguageString;
using tovarin::WinHelpAvailable;

// --- Help through the help engine -------------------------------------------------------------

// With TOVARIN.HLP beside the program (here the test program), which is also the current
// directory, and Wine's help engine installed, help goes to WinHelpA with the bare name.
class WinHelpRoute : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    helpFile_ = module;
    helpFile_.erase(helpFile_.find_last_of(L"\\/") + 1);
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    previousDirectory_ = current;
    ASSERT_TRUE(SetCurrentDirectoryW(helpFile_.c_str()));
    helpFile_ += L"TOVARIN.HLP";
    HANDLE file = CreateFileW(helpFile_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    ASSERT_TRUE(WinHelpAvailable()) << "no help engine in the Windows directory";
  }
  void TearDown() override {
    DialogTest::TearDown();
    DeleteFileW(helpFile_.c_str());
    SetCurrentDirectoryW(previousDirectory_.c_str());
  }
  std::wstring helpFile_;
  std::wstring previousDirectory_;
};

// A help file beside the program where the engine does not look (the program is not in the
// current, Windows or system directory, nor on PATH) goes to the engine by its full path.
TEST_F(WinHelpRoute, HelpFileOnlyBesideTheProgramGoesByItsPath) {
  wchar_t temporary[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temporary);
  ASSERT_TRUE(SetCurrentDirectoryW(temporary));
  ASSERT_TRUE(WinHelpAvailable());
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  ScreenSaverConfigureDialog(dialog, WM_COMMAND, TOVARIN_IDC_HELP, 0);
  ScreenSaverConfigureDialog(dialog, WM_COMMAND, IDOK, 0);
  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  std::string expected = module;
  expected.erase(expected.find_last_of("\\/") + 1);
  expected += "TOVARIN.HLP";
  ASSERT_EQ(helpCalls.size(), 2u);
  EXPECT_EQ(helpCalls[0].file, expected);
  EXPECT_EQ(helpCalls[0].command, static_cast<UINT>(HELP_FINDER));
  EXPECT_EQ(helpCalls[1].file, expected);
  EXPECT_EQ(helpCalls[1].command, static_cast<UINT>(HELP_QUIT));
}

// A program in a folder whose name the ANSI code page lacks (Hangul, in neither code page 932
// nor 1252): its help file is found by the wide-character path, and WinHelpA gets a name of
// it that the code page holds and that opens the same file.
TEST(HelpFileBeside, FolderOutsideTheAnsiCodePage) {
  wchar_t temporary[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temporary), 0u);
  const std::wstring folder = std::wstring(temporary) + L"\ub3c4\uc6c0\ub9d0";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring helpFile = folder + L"\\TOVARIN.HLP";
  HANDLE file = CreateFileW(helpFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const char content[] = "the help file beside the program";
  DWORD written = 0;
  WriteFile(file, content, sizeof content - 1, &written, nullptr);
  CloseHandle(file);

  const std::string given = tovarin::HelpFileBeside(folder + L"\\TOVARIN.SCR");
  EXPECT_FALSE(given.empty()) << "not found";
  EXPECT_EQ(given.find('?'), std::string::npos) << given;
  HANDLE opened = CreateFileA(given.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(opened, INVALID_HANDLE_VALUE) << given;
  if (opened != INVALID_HANDLE_VALUE) {
    char read[64] = {};
    DWORD length = 0;
    ReadFile(opened, read, sizeof read - 1, &length, nullptr);
    CloseHandle(opened);
    EXPECT_STREQ(read, content);
  }
  // No file beside the program, or no folder in the path: nothing.
  EXPECT_EQ(tovarin::HelpFileBeside(folder + L"\\missing\\TOVARIN.SCR"), "");
  EXPECT_EQ(tovarin::HelpFileBeside(L"TOVARIN.SCR"), "");

  DeleteFileW(helpFile.c_str());
  RemoveDirectoryW(folder.c_str());
}

TEST_F(WinHelpRoute, ContextHelpGivesEachControlItsOwnTopic) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  // Each control with the topic of the setting it shows or the button it is; the labels and
  // up-down controls share their box's.
  const std::map<int, DWORD> topics = {{TOVARIN_IDC_SPEED_BOX, TOVARIN_IDH_SPEED},
                                       {TOVARIN_IDC_SPEED_UPDOWN, TOVARIN_IDH_SPEED},
                                       {TOVARIN_IDC_SPEED_LABEL, TOVARIN_IDH_SPEED},
                                       {TOVARIN_IDC_GIRLS_BOX, TOVARIN_IDH_GIRLS},
                                       {TOVARIN_IDC_GIRLS_UPDOWN, TOVARIN_IDH_GIRLS},
                                       {TOVARIN_IDC_GIRLS_LABEL, TOVARIN_IDH_GIRLS},
                                       {TOVARIN_IDC_COLOR_BUTTON, TOVARIN_IDH_COLOR},
                                       {TOVARIN_IDC_COLOR_LABEL, TOVARIN_IDH_COLOR},
                                       {TOVARIN_IDC_PANTYHOSE, TOVARIN_IDH_PANTYHOSE},
                                       {TOVARIN_IDC_LARGE_IMAGE, TOVARIN_IDH_LARGE_IMAGE},
                                       {TOVARIN_IDC_SMILE, TOVARIN_IDH_SMILE},
                                       {TOVARIN_IDC_SLIP, TOVARIN_IDH_SLIP},
                                       {TOVARIN_IDC_WIND, TOVARIN_IDH_WIND},
                                       {IDOK, TOVARIN_IDH_OK},
                                       {IDCANCEL, TOVARIN_IDH_CANCEL},
                                       {TOVARIN_IDC_ABOUT, TOVARIN_IDH_ABOUT},
                                       {TOVARIN_IDC_HELP, TOVARIN_IDH_HELP}};
  // The engine's table holds those pairs, each once, and ends in (0, 0).
  std::map<int, DWORD> table;
  std::size_t pairCount = 0;
  for (const DWORD* pair = tovarin::kHelpIdTable; pair[0] != 0 && pairCount < 40; pair += 2) {
    table[static_cast<int>(pair[0])] = pair[1];
    ++pairCount;
  }
  EXPECT_EQ(table, topics);
  EXPECT_EQ(pairCount, topics.size());
  for (const auto& [id, topic] : topics) {
    SCOPED_TRACE("control " + std::to_string(id));
    HWND control = GetDlgItem(dialog, id);
    ASSERT_NE(control, nullptr);
    helpCalls.clear();
    EXPECT_EQ(ScreenSaverConfigureDialog(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control),
                                         MAKELPARAM(10, 10)),
              0);
    HELPINFO info{sizeof info, HELPINFO_WINDOW, id, control, 0, {10, 10}};
    EXPECT_EQ(ScreenSaverConfigureDialog(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), 0);
    ASSERT_EQ(helpCalls.size(), 2u);
    const UINT commands[] = {HELP_CONTEXTMENU, HELP_WM_HELP};
    for (int call = 0; call < 2; ++call) {
      EXPECT_EQ(helpCalls[call].window, control);
      EXPECT_EQ(helpCalls[call].file, "TOVARIN.HLP");
      EXPECT_EQ(helpCalls[call].command, commands[call]);
      // The table from the control's own pair on.
      const DWORD* pairs = reinterpret_cast<const DWORD*>(helpCalls[call].data);
      ASSERT_NE(pairs, nullptr);
      EXPECT_EQ(pairs[0], static_cast<DWORD>(id));
      EXPECT_EQ(pairs[1], topic);
      EXPECT_GE(pairs, tovarin::kHelpIdTable);
      EXPECT_LT(pairs, tovarin::kHelpIdTable + 2 * pairCount);
      EXPECT_EQ((pairs - tovarin::kHelpIdTable) % 2, 0);
    }
  }
}

TEST_F(WinHelpRoute, WindowsWithoutATopicCallNoHelp) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  HWND groupBox = FindWindowExW(dialog, nullptr, L"Button", L"Action");
  ASSERT_NE(groupBox, nullptr);
  for (HWND window : {groupBox, dialog}) {
    EXPECT_EQ(ScreenSaverConfigureDialog(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window),
                                         MAKELPARAM(10, 10)),
              0);
  }
  // A real right click on the group box's face reaches the dialog the same way.
  RECT box{};
  GetWindowRect(groupBox, &box);
  POINT inside{box.left + 20, box.top + 30};
  ScreenToClient(dialog, &inside);
  SendMessageA(dialog, WM_RBUTTONUP, 0, MAKELPARAM(inside.x, inside.y));
  PumpMessages();
  EXPECT_TRUE(helpCalls.empty());
}

TEST_F(WinHelpRoute, HelpButtonOpensTheContents) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(
      ScreenSaverConfigureDialog(dialog, WM_COMMAND, MAKEWPARAM(TOVARIN_IDC_HELP, BN_CLICKED), 0),
      0);
  ASSERT_EQ(helpCalls.size(), 1u);
  EXPECT_EQ(helpCalls[0].window, dialog);
  EXPECT_EQ(helpCalls[0].file, "TOVARIN.HLP");
  EXPECT_EQ(helpCalls[0].command, static_cast<UINT>(HELP_FINDER));
  EXPECT_EQ(helpCalls[0].data, 0u);
  // Any other command does nothing and answers 0.
  EXPECT_EQ(ScreenSaverConfigureDialog(dialog, WM_COMMAND, 999, 0), 0);
  EXPECT_EQ(helpCalls.size(), 1u);
  EXPECT_TRUE(chooserCalls.empty());
  EXPECT_EQ(Help().window, nullptr) << "the in-program help opened beside the help engine";
}

// The help engine is let go as the dialog closes, once it has been called, so that its
// process does not outlive the dialog; a dialog that never called it does not call it then.
TEST_F(WinHelpRoute, ClosingLetsTheHelpEngineGo) {
  for (const int end : {IDOK, IDCANCEL}) {
    for (const bool helped : {true, false}) {
      SCOPED_TRACE(std::string(end == IDOK ? "OK" : "Cancel") + (helped ? " after help" : ""));
      helpCalls.clear();
      HWND dialog = OpenModeless();
      ASSERT_NE(dialog, nullptr);
      if (helped) ScreenSaverConfigureDialog(dialog, WM_COMMAND, TOVARIN_IDC_HELP, 0);
      ScreenSaverConfigureDialog(dialog, WM_COMMAND, static_cast<WPARAM>(end), 0);
      DestroyWindow(std::exchange(modeless_, nullptr));
      std::vector<UINT> commands;
      for (const HelpCall& call : helpCalls) commands.push_back(call.command);
      const std::vector<UINT> expected =
          helped ? std::vector<UINT>{HELP_FINDER, HELP_QUIT} : std::vector<UINT>{};
      EXPECT_EQ(commands, expected);
      if (helped) {
        EXPECT_EQ(helpCalls.back().window, dialog);
        EXPECT_EQ(helpCalls.back().file, "TOVARIN.HLP");
      }
    }
  }
}

// --- Help without the help engine's file ----------------------------------------------------

class InProgramHelp : public DialogTest, public ::testing::WithParamInterface<LANGID> {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    uiLanguage = GetParam();
    ASSERT_FALSE(WinHelpAvailable()) << "a TOVARIN.HLP is where the help engine would look";
  }
};

TEST_P(InProgramHelp, HelpButtonOpensTheHelpWindowAndEscClosesIt) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(
      ScreenSaverConfigureDialog(dialog, WM_COMMAND, MAKEWPARAM(TOVARIN_IDC_HELP, BN_CLICKED), 0),
      0);
  EXPECT_TRUE(helpCalls.empty());
  HWND help = Help().window;
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(FindWindowW(kHelpWindowClass, nullptr), help);
  EXPECT_EQ(GetWindow(help, GW_OWNER), dialog);
  EXPECT_TRUE(IsWindowVisible(help));
  EXPECT_EQ(WindowTextOf(help), LoadLanguageString(TOVARIN_IDS_HELP_CAPTION, GetParam()));
  HWND text = GetWindow(help, GW_CHILD);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(WindowTextOf(text), HelpWindowText(GetParam()));
  // Longer than the window: it scrolls.
  SCROLLINFO scroll{};
  scroll.cbSize = sizeof scroll;
  scroll.fMask = SIF_RANGE | SIF_PAGE;
  GetScrollInfo(text, SB_VERT, &scroll);
  EXPECT_GT(scroll.nMax - scroll.nMin + 1, static_cast<int>(scroll.nPage));

  // A second click brings the same window forward.
  ScreenSaverConfigureDialog(dialog, WM_COMMAND, TOVARIN_IDC_HELP, 0);
  EXPECT_EQ(Help().window, help);

  PostKey(text, VK_ESCAPE);
  PumpMessages();
  EXPECT_EQ(Help().window, nullptr);
  EXPECT_FALSE(IsWindow(help));
  EXPECT_TRUE(IsWindow(dialog)) << "Esc in the help window closed the dialog";
}

TEST_P(InProgramHelp, ClosingTheDialogClosesTheHelpWindow) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  ScreenSaverConfigureDialog(dialog, WM_COMMAND, TOVARIN_IDC_HELP, 0);
  HWND help = Help().window;
  ASSERT_NE(help, nullptr);
  ScreenSaverConfigureDialog(dialog, WM_COMMAND, IDCANCEL, 0);
  DestroyWindow(std::exchange(modeless_, nullptr));
  EXPECT_FALSE(IsWindow(help));
  EXPECT_EQ(Help().window, nullptr);
}

TEST_P(InProgramHelp, ContextHelpShowsThePopupBesideTheControl) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  struct Case {
    int control;
    UINT message;
    DWORD topic;
  };
  for (const Case& c : {Case{TOVARIN_IDC_GIRLS_BOX, WM_HELP, TOVARIN_IDH_GIRLS},
                        Case{TOVARIN_IDC_COLOR_BUTTON, WM_CONTEXTMENU, TOVARIN_IDH_COLOR},
                        Case{TOVARIN_IDC_SPEED_UPDOWN, WM_HELP, TOVARIN_IDH_SPEED},
                        Case{TOVARIN_IDC_HELP, WM_CONTEXTMENU, TOVARIN_IDH_HELP}}) {
    SCOPED_TRACE("control " + std::to_string(c.control));
    HWND control = GetDlgItem(dialog, c.control);
    HELPINFO info{sizeof info, HELPINFO_WINDOW, c.control, control, 0, {10, 10}};
    if (c.message == WM_HELP) {
      ScreenSaverConfigureDialog(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    } else {
      ScreenSaverConfigureDialog(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control),
                                 MAKELPARAM(10, 10));
    }
    HWND popup = Help().popup;
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(FindWindowW(kHelpPopupClass, nullptr), popup);
    EXPECT_TRUE(IsWindowVisible(popup));
    EXPECT_EQ(WindowTextOf(popup), LoadLanguageString(c.topic, GetParam()));
    // Just below the control (or just above it), starting at its left edge.
    RECT at{}, beside{};
    GetWindowRect(popup, &at);
    GetWindowRect(control, &beside);
    EXPECT_TRUE(at.top >= beside.bottom || at.bottom <= beside.top);
    EXPECT_LE(std::abs(at.top - beside.bottom), 4);
    EXPECT_EQ(at.left, beside.left);
    // A key goes to the popup and closes it.
    PostKey(popup, VK_SPACE);
    PumpMessages();
    EXPECT_EQ(Help().popup, nullptr);
    EXPECT_FALSE(IsWindow(popup));
  }
  // Windows without a topic get no popup.
  HWND groupBox = GroupBoxOf(dialog);
  ASSERT_NE(groupBox, nullptr);
  for (HWND window : {groupBox, dialog}) {
    ScreenSaverConfigureDialog(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), 0);
    EXPECT_EQ(Help().popup, nullptr);
  }
  EXPECT_TRUE(helpCalls.empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, InProgramHelp, ::testing::ValuesIn(AllLanguages()),
                         LanguageCaseName);

// Every language has every text of the help and the about box, and no other; a language the
// program lacks has none.
TEST(HelpTexts, EveryTopicHasItsTextInEveryLanguage) {
  hMainInstance = GetModuleHandleA(nullptr);
  std::vector<UINT> ids = {TOVARIN_IDS_HELP_CAPTION, TOVARIN_IDS_ABOUT_LICENSE};
  for (UINT id = TOVARIN_IDS_HELP_INTRO_FIRST; id <= TOVARIN_IDS_HELP_INTRO_LAST; ++id) {
    ids.push_back(id);
  }
  for (DWORD topic = TOVARIN_IDH_SPEED; topic <= TOVARIN_IDH_HELP; topic += 10) {
    ids.push_back(topic);
    ids.push_back(TOVARIN_IDS_HEADING(topic));
  }
  for (LANGID language : AllLanguages()) {
    for (UINT id : ids) {
      EXPECT_FALSE(LoadLanguageString(id, language).empty())
          << "string " << id << " in language " << std::hex << language;
    }
    // No string beyond the ends of the list.
    EXPECT_TRUE(LoadLanguageString(TOVARIN_IDS_ABOUT_LICENSE + 1, language).empty());
    EXPECT_TRUE(LoadLanguageString(TOVARIN_IDH_HELP + 10, language).empty());
  }
  EXPECT_EQ(LoadLanguageString(TOVARIN_IDS_HEADING(TOVARIN_IDH_SPEED), kEnglish), L"Walking speed");
  EXPECT_EQ(LoadLanguageString(TOVARIN_IDS_HEADING(TOVARIN_IDH_SPEED), kJapanese),
            L"\u6b69\u304f\u901f\u3055");
  EXPECT_EQ(LoadLanguageString(TOVARIN_IDS_HEADING(TOVARIN_IDH_SPEED), kGerman), L"Gehtempo");
  EXPECT_EQ(LoadLanguageString(TOVARIN_IDS_HELP_CAPTION, MAKELANGID(LANG_DUTCH, SUBLANG_DUTCH)),
            L"")
      << "no Dutch strings";
}

TEST(HelpTexts, HelpWindowHoldsEachTopicOnceUnderItsHeading) {
  hMainInstance = GetModuleHandleA(nullptr);
  const std::wstring text = HelpWindowText(kEnglish);
  EXPECT_EQ(text.rfind(LoadLanguageString(TOVARIN_IDS_HELP_INTRO_FIRST, kEnglish), 0), 0u)
      << "starts with the intro";
  std::size_t last = 0;
  for (DWORD topic = TOVARIN_IDH_SPEED; topic <= TOVARIN_IDH_HELP; topic += 10) {
    SCOPED_TRACE("topic " + std::to_string(topic));
    const std::wstring section = L"\r\n\r\n" +
                                 LoadLanguageString(TOVARIN_IDS_HEADING(topic), kEnglish) +
                                 L"\r\n" + LoadLanguageString(topic, kEnglish);
    const std::size_t at = text.find(section);
    ASSERT_NE(at, std::wstring::npos);
    EXPECT_GT(at, last) << "out of the table's order";
    EXPECT_EQ(text.find(LoadLanguageString(topic, kEnglish), at + section.size()),
              std::wstring::npos)
        << "shown twice";
    last = at;
  }
  EXPECT_TRUE(text.ends_with(LoadLanguageString(TOVARIN_IDH_HELP, kEnglish)));
  EXPECT_NE(HelpWindowText(kJapanese).find(L"\u6b69\u304f\u901f\u3055\r\n"), std::wstring::npos);
}

}  // namespace
