// Which language the dialogs take from the user's interface language, and that each dialog
// opens in it.
#include "win32/dialog_language.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/win32/dialog_fixture.h"
#include "win32/help.h"
#include "win32/resource_ids.h"
#include "win32/scrnsave/host.h"
#include "win32/settings_dialog.h"

namespace {

using namespace tovarin_test;  // the dialog fixture
using tovarin::DialogLanguage;
using tovarin::Help;

TEST(DialogLanguage, JapaneseForJapaneseUsersAndEnglishForEveryoneElse) {
  struct Case {
    LANGID ui;
    LANGID resources;
  };
  for (const Case& c : {
           Case{MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), kJapanese},
           Case{MAKELANGID(LANG_JAPANESE, SUBLANG_NEUTRAL), kJapanese},
           Case{kEnglish, kEnglish},
           Case{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), kEnglish},
           Case{kGerman, kEnglish},
           Case{MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), kEnglish},
           Case{MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), kEnglish},
           Case{MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN), kEnglish},
           Case{MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), kEnglish},
       }) {
    EXPECT_EQ(tovarin::DialogLanguageFor(c.ui), c.resources) << "interface language " << c.ui;
  }
}

// A German user gets the English settings dialog, about box and help; a Japanese user the
// Japanese ones.
TEST_F(DialogTest, DialogsFollowTheInterfaceLanguage) {
  struct Case {
    LANGID ui;
    const wchar_t* settings;
    const wchar_t* about;
    const wchar_t* help;
  };
  for (const Case& c :
       {Case{kGerman, L"Tovarin Settings", L"About Tovarin", L"Tovarin Help"},
        Case{kEnglish, L"Tovarin Settings", L"About Tovarin", L"Tovarin Help"},
        Case{kJapanese, kSettingsCaption, kAboutCaption, L"Tovarin\u306e\u30d8\u30eb\u30d7"}}) {
    SCOPED_TRACE("interface language " + std::to_string(c.ui));
    uiLanguage = c.ui;
    std::wstring settings, about, help;
    RunModal(TOVARIN_IDD_SETTINGS, ScreenSaverConfigureDialog,
             {[&] {
                settings = WindowTextOf(openDialog);
                SendDlgItemMessageW(openDialog, TOVARIN_IDC_HELP, BM_CLICK, 0, 0);
                if (Help().window != nullptr) help = WindowTextOf(Help().window);
                SendDlgItemMessageW(openDialog, TOVARIN_IDC_ABOUT, BM_CLICK, 0,
                                    0);  // runs the next step
                SendDlgItemMessageW(openDialog, IDCANCEL, BM_CLICK, 0, 0);
              },
              [&] {
                HWND box = OtherDialog(openDialog);
                if (box == nullptr) return;
                about = WindowTextOf(box);
                SendDlgItemMessageW(box, IDOK, BM_CLICK, 0, 0);
              }});
    EXPECT_EQ(settings, c.settings);
    EXPECT_EQ(about, c.about);
    EXPECT_EQ(help, c.help);
  }
}

}  // namespace
