// Which language the dialogs take from the user's interface language, and that each dialog
// opens in it.
#include "win32/dialog_language.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <set>
#include <string>
#include <utility>

#include "tests/win32/dialog_fixture.h"
#include "win32/help.h"
#include "win32/resource_ids.h"
#include "win32/scrnsave/host.h"
#include "win32/settings_dialog.h"
#include "win32/system_calls.h"

namespace {

using namespace tovarin_test;  // the dialog fixture
using tovarin::Help;
using tovarin::LanguageOfTag;

constexpr LANGID kChinese = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);

TEST(DialogLanguage, EachUserGetsTheirLanguageElseEnglish) {
  struct Case {
    LANGID ui;
    LANGID resources;
  };
  for (const Case& c : {
           // Each language the program has, and its other countries.
           Case{MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), kJapanese},
           Case{MAKELANGID(LANG_JAPANESE, SUBLANG_NEUTRAL), kJapanese},
           Case{kEnglish, kEnglish},
           Case{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), kEnglish},
           Case{kGerman, kGerman},
           Case{MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN_AUSTRIAN), kGerman},
           Case{MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN_SWISS), kGerman},
           Case{MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), LanguageOfTag(L"fr")},
           Case{MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH_CANADIAN), LanguageOfTag(L"fr")},
           Case{MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH_MODERN), LanguageOfTag(L"es")},
           Case{MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH), LanguageOfTag(L"es")},  // traditional
           Case{MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH_MEXICAN), LanguageOfTag(L"es")},
           Case{MAKELANGID(LANG_PORTUGUESE, SUBLANG_PORTUGUESE_BRAZILIAN), LanguageOfTag(L"pt-BR")},
           // Portugal reads the Brazilian texts rather than English.
           Case{MAKELANGID(LANG_PORTUGUESE, SUBLANG_PORTUGUESE), LanguageOfTag(L"pt-BR")},
           Case{MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN_SWISS), LanguageOfTag(L"it")},
           Case{MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA), LanguageOfTag(L"ru")},
           Case{MAKELANGID(LANG_POLISH, SUBLANG_POLISH_POLAND), LanguageOfTag(L"pl")},
           Case{MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN), LanguageOfTag(L"ko")},
           // Simplified Chinese for China, Singapore and zh-Hans; Traditional Chinese (Taiwan,
           // Hong Kong, Macao, zh-Hant) gets English.
           Case{kChinese, kChinese},
           Case{MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SINGAPORE), kChinese},
           Case{MAKELANGID(LANG_CHINESE, SUBLANG_NEUTRAL), kChinese},
           Case{MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL), kEnglish},
           Case{MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_HONGKONG), kEnglish},
           Case{MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_MACAU), kEnglish},
           Case{0x7C04, kEnglish},
           // Languages the program lacks.
           Case{MAKELANGID(LANG_DUTCH, SUBLANG_DUTCH), kEnglish},
           Case{MAKELANGID(LANG_UKRAINIAN, SUBLANG_UKRAINIAN_UKRAINE), kEnglish},
           Case{MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), kEnglish},
           // The pseudo-language only for its own id, not for the other pseudo-locales.
           Case{tovarin::kPseudoLanguage, tovarin::kPseudoLanguage},
           Case{0x05FE, kEnglish},
           Case{0x09FF, kEnglish},
       }) {
    EXPECT_EQ(tovarin::DialogLanguageFor(c.ui), c.resources)
        << "interface language 0x" << std::hex << c.ui;
  }
}

TEST(DialogLanguage, TagsNameTheProgramsLanguages) {
  std::set<LANGID> seen;
  for (const tovarin::ProgramLanguage& language : tovarin::ProgramLanguages()) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(language.tag)));
    EXPECT_EQ(LanguageOfTag(language.tag), language.id);
    // Its own language, as a user interface language, chooses it.
    EXPECT_EQ(tovarin::DialogLanguageFor(language.id), language.id);
    EXPECT_TRUE(seen.insert(language.id).second) << "a second time";
  }
  EXPECT_EQ(seen.size(), 12u);
  EXPECT_EQ(tovarin::ProgramLanguages()[0].id, kEnglish);
  EXPECT_EQ(LanguageOfTag(L"QPS-PLOC"), tovarin::kPseudoLanguage);
  EXPECT_EQ(LanguageOfTag(L"zh-cn"), kChinese);
  for (const wchar_t* unknown : {L"", L"nl", L"de-DE", L"zh", L"zh-TW", L"qps-plocm", L"en "}) {
    EXPECT_EQ(LanguageOfTag(unknown), 0) << testing::PrintToString(std::wstring(unknown));
  }
}

// TOVARIN_UI_LANGUAGE stands in for the system's interface language when it names one of the
// program's languages; otherwise the system's counts.
TEST(DialogLanguage, TheEnvironmentMayNameTheLanguage) {
  const LANGID system = tovarin::SystemDefaults().uiLanguage();
  for (const auto& [set, expected] : std::initializer_list<std::pair<const wchar_t*, LANGID>>{
           {L"qps-ploc", tovarin::kPseudoLanguage},
           {L"ko", LanguageOfTag(L"ko")},
           {L"tlh", system},
           {L"", system},
           {L"a-tag-longer-than-any-we-have", system}}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(set)));
    ASSERT_TRUE(SetEnvironmentVariableW(L"TOVARIN_UI_LANGUAGE", set));
    EXPECT_EQ(tovarin::SystemDefaults().uiLanguage(), expected);
  }
  SetEnvironmentVariableW(L"TOVARIN_UI_LANGUAGE", nullptr);
  EXPECT_EQ(tovarin::SystemDefaults().uiLanguage(), system);
}

// Each language's user gets the settings dialog, about box and help window of that language:
// their captions are that language's resources, and no two languages share one, so that none
// falls back to another's. A user of a language the program lacks gets the English ones.
TEST_F(DialogTest, DialogsFollowTheInterfaceLanguage) {
  struct Shown {
    std::wstring settings, about, help;
  };
  auto open = [](LANGID ui) {
    uiLanguage = ui;
    Shown shown;
    RunModal(TOVARIN_IDD_SETTINGS, ScreenSaverConfigureDialog,
             {[&] {
                shown.settings = WindowTextOf(openDialog);
                SendDlgItemMessageW(openDialog, TOVARIN_IDC_HELP, BM_CLICK, 0, 0);
                if (Help().window != nullptr) shown.help = WindowTextOf(Help().window);
                SendDlgItemMessageW(openDialog, TOVARIN_IDC_ABOUT, BM_CLICK, 0,
                                    0);  // runs the next step
                SendDlgItemMessageW(openDialog, IDCANCEL, BM_CLICK, 0, 0);
              },
              [&] {
                HWND box = OtherDialog(openDialog);
                if (box == nullptr) return;
                shown.about = WindowTextOf(box);
                SendDlgItemMessageW(box, IDOK, BM_CLICK, 0, 0);
              }});
    return shown;
  };
  std::set<std::wstring> captions;
  for (LANGID language : AllLanguages()) {
    SCOPED_TRACE("language 0x" + std::to_string(language));
    const Shown shown = open(language);
    EXPECT_EQ(shown.help, tovarin::LoadLanguageString(TOVARIN_IDS_HELP_CAPTION, language));
    for (const std::wstring* caption : {&shown.settings, &shown.about, &shown.help}) {
      EXPECT_FALSE(caption->empty());
      EXPECT_TRUE(captions.insert(*caption).second)
          << "shared: " << testing::PrintToString(*caption);
    }
    if (language == kJapanese) {
      EXPECT_EQ(shown.settings, kSettingsCaption);
      EXPECT_EQ(shown.about, kAboutCaption);
    }
  }
  const Shown dutch = open(MAKELANGID(LANG_DUTCH, SUBLANG_DUTCH));
  EXPECT_EQ(dutch.settings, L"Tovarin Settings");
  EXPECT_EQ(dutch.about, L"About Tovarin");
  EXPECT_EQ(dutch.help, L"Tovarin Help");
}

}  // namespace
