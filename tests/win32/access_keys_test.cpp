// The dialogs' access keys: one control a key in every language, Alt and a label's key
// reaching its control, plain keys outside the number boxes, and the marker read from a label.
#include "win32/access_keys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/win32/dialog_fixture.h"
#include "win32/dialog_language.h"
#include "win32/resource_ids.h"
#include "win32/scrnsave/host.h"
#include "win32/settings_dialog.h"

namespace {

using namespace tovarin_test;  // the dialog fixture

// --- Access keys ----------------------------------------------------------------------------

// The access key of a control's text: its marker's letter in Japanese, else the character
// after its ampersand (a doubled ampersand is a plain one); 0 for none.
wchar_t KeyOf(const std::wstring& text) {
  if (const std::optional<tovarin::AccessKey> marker = tovarin::AccessKeyMarker(text)) {
    return marker->letter;
  }
  for (std::size_t at = 0; at + 1 < text.size(); ++at) {
    if (text[at] != L'&') continue;
    if (text[at + 1] != L'&') return text[at + 1];
    ++at;
  }
  return 0;
}

wchar_t Upper(wchar_t c) {
  CharUpperBuffW(&c, 1);
  return c;
}
// The key as a keyboard without Shift types it: a small letter. Wine's dialog manager matches a
// key with the C library's towupper, which knows only the ASCII letters' capitals (Windows's
// uses CharUpperW, which knows every letter's); so a Cyrillic or accented key is typed as the
// label writes it, which reaches its control on both.
wchar_t Typed(wchar_t key) {
  if (key >= 0x80) return key;
  CharLowerBuffW(&key, 1);
  return key;
}

class AccessKeys : public DialogTest, public ::testing::WithParamInterface<LANGID> {};

// In every dialog of every language, no two controls share an access key, and every key is a
// letter or digit that a keyboard of the language types. The settings dialog's labels, check
// boxes, About and Help have one (Japanese: the labels and check boxes, whose markers name
// them).
TEST_P(AccessKeys, EachKeyOncePerDialog) {
  uiLanguage = GetParam();
  for (int id : {TOVARIN_IDD_SETTINGS, TOVARIN_IDD_ABOUT}) {
    SCOPED_TRACE("dialog " + std::to_string(id));
    std::vector<std::wstring> texts;
    std::vector<int> keyed;
    RunModal(id, id == TOVARIN_IDD_SETTINGS ? ScreenSaverConfigureDialog : tovarin::AboutDialog,
             {[&] {
               for (HWND child = GetWindow(openDialog, GW_CHILD); child;
                    child = GetWindow(child, GW_HWNDNEXT)) {
                 const std::wstring text = WindowTextOf(child);
                 if (KeyOf(text) == 0) continue;
                 texts.push_back(text);
                 keyed.push_back(GetDlgCtrlID(child));
               }
               EndDialog(openDialog, 0);
             }});
    std::vector<int> expected;
    if (id == TOVARIN_IDD_SETTINGS) {
      expected = {TOVARIN_IDC_SPEED_LABEL, TOVARIN_IDC_GIRLS_LABEL, TOVARIN_IDC_COLOR_LABEL,
                  TOVARIN_IDC_PANTYHOSE,   TOVARIN_IDC_LARGE_IMAGE, TOVARIN_IDC_SMILE,
                  TOVARIN_IDC_SLIP,        TOVARIN_IDC_WIND};
      if (GetParam() != tovarin::kJapaneseDialogs) {
        expected.insert(expected.end(), {TOVARIN_IDC_ABOUT, TOVARIN_IDC_HELP});
      }
    }
    EXPECT_EQ(keyed, expected) << "the controls with an access key";
    std::wstring keys;
    for (const std::wstring& text : texts) {
      const wchar_t key = Upper(KeyOf(text));
      EXPECT_TRUE(IsCharAlphaNumericW(key)) << testing::PrintToString(text);
      EXPECT_EQ(keys.find(key), std::wstring::npos) << "a second " << testing::PrintToString(text);
      keys.push_back(key);
    }
  }
}

// Each access key, typed as Alt and the key, moves the focus to its control; on a check box it
// also toggles the box. The keys are read from the labels as the dialog shows them.
TEST_P(AccessKeys, AltAndTheKeyReachesItsControl) {
  uiLanguage = GetParam();
  struct Key {
    int label;  // the control whose text names the key
    int focus;
    int toggles;  // the check box that changes, or 0
    wchar_t typed = 0;
  };
  std::vector<Key> keys = {
      {TOVARIN_IDC_GIRLS_LABEL, TOVARIN_IDC_GIRLS_BOX, 0},
      {TOVARIN_IDC_COLOR_LABEL, TOVARIN_IDC_COLOR_BUTTON, 0},
      {TOVARIN_IDC_SPEED_LABEL, TOVARIN_IDC_SPEED_BOX, 0},
      {TOVARIN_IDC_PANTYHOSE, TOVARIN_IDC_PANTYHOSE, TOVARIN_IDC_PANTYHOSE},
      {TOVARIN_IDC_LARGE_IMAGE, TOVARIN_IDC_LARGE_IMAGE, TOVARIN_IDC_LARGE_IMAGE},
      {TOVARIN_IDC_SMILE, TOVARIN_IDC_SMILE, TOVARIN_IDC_SMILE},
      {TOVARIN_IDC_SLIP, TOVARIN_IDC_SLIP, TOVARIN_IDC_SLIP},
      {TOVARIN_IDC_WIND, TOVARIN_IDC_WIND, TOVARIN_IDC_WIND}};
  if (GetParam() == tovarin::kJapaneseDialogs) {
    // The kana legends of the same keys, as a keyboard in kana mode types them.
    keys.insert(keys.end(), {{0, TOVARIN_IDC_GIRLS_BOX, 0, L'\uff77'},
                             {0, TOVARIN_IDC_SPEED_BOX, 0, L'\uff84'},
                             {0, TOVARIN_IDC_SMILE, TOVARIN_IDC_SMILE, L'\uff93'}});
  }
  struct Seen {
    int focus = 0;
    std::vector<UINT> checks;
  };
  std::vector<Seen> seen;
  auto look = [&] {
    Seen now;
    now.focus = GetDlgCtrlID(GetFocus());
    for (int id = TOVARIN_IDC_PANTYHOSE; id <= TOVARIN_IDC_WIND; ++id)
      now.checks.push_back(IsDlgButtonChecked(openDialog, id));
    seen.push_back(now);
  };
  std::vector<std::function<void()>> steps = {look};
  for (Key& key : keys) {
    steps.push_back([&key] {
      if (key.typed == 0) key.typed = Typed(KeyOf(ItemText(openDialog, key.label)));
      // As TranslateMessage makes it from Alt and the key: context code bit 29.
      PostMessageW(GetFocus(), WM_SYSCHAR, key.typed, 0x20000001);
    });
    steps.push_back(look);
  }
  steps.push_back([] { SendDlgItemMessageW(openDialog, IDCANCEL, BM_CLICK, 0, 0); });
  EXPECT_EQ(RunModal(TOVARIN_IDD_SETTINGS, ScreenSaverConfigureDialog, steps), 0);

  ASSERT_EQ(seen.size(), keys.size() + 1);
  EXPECT_EQ(seen[0].focus, TOVARIN_IDC_SPEED_BOX);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "key U+" << std::hex << static_cast<int>(keys[i].typed));
    EXPECT_NE(keys[i].typed, 0);
    EXPECT_EQ(seen[i + 1].focus, keys[i].focus);
    for (int id = TOVARIN_IDC_PANTYHOSE; id <= TOVARIN_IDC_WIND; ++id) {
      const std::size_t at = static_cast<std::size_t>(id - TOVARIN_IDC_PANTYHOSE);
      const bool changed = seen[i + 1].checks[at] != seen[i].checks[at];
      EXPECT_EQ(changed, id == keys[i].toggles) << "check box " << id;
    }
  }
}

// A plain key, without Alt, is an access key where the focus takes no characters, and is
// typed where it does.
TEST_P(AccessKeys, PlainKeysActOnlyOutsideTheNumberBoxes) {
  uiLanguage = GetParam();
  std::wstring speedText;
  int focusAfterTyping = 0, focusAfterKey = 0;
  UINT smile = 0;
  RunModal(TOVARIN_IDD_SETTINGS, ScreenSaverConfigureDialog,
           {[] { PostMessageW(GetDlgItem(openDialog, TOVARIN_IDC_SPEED_BOX), WM_CHAR, L'g', 1); },
            [&] {
              speedText = ItemText(openDialog, TOVARIN_IDC_SPEED_BOX);
              focusAfterTyping = GetDlgCtrlID(GetFocus());
              SetFocus(GetDlgItem(openDialog, TOVARIN_IDC_PANTYHOSE));
              PostMessageW(GetFocus(), WM_CHAR,
                           Typed(KeyOf(ItemText(openDialog, TOVARIN_IDC_SMILE))), 1);
            },
            [&] {
              focusAfterKey = GetDlgCtrlID(GetFocus());
              smile = IsDlgButtonChecked(openDialog, TOVARIN_IDC_SMILE);
              SendDlgItemMessageW(openDialog, IDCANCEL, BM_CLICK, 0, 0);
            }});
  // The Japanese box's selected text is replaced by the letter; the others take digits only
  // and keep their text.
  EXPECT_EQ(speedText, GetParam() == tovarin::kJapaneseDialogs ? L"g" : L"120");
  EXPECT_EQ(focusAfterTyping, TOVARIN_IDC_SPEED_BOX);
  EXPECT_EQ(focusAfterKey, TOVARIN_IDC_SMILE);
  EXPECT_EQ(smile, static_cast<UINT>(BST_UNCHECKED));
}

INSTANTIATE_TEST_SUITE_P(Languages, AccessKeys, ::testing::ValuesIn(AllLanguages()),
                         LanguageCaseName);

TEST(AccessKeyMarker, ReadsTheMarkerAtTheEndOfALabel) {
  struct Case {
    const wchar_t* label;
    wchar_t letter;  // 0: no marker
    wchar_t kana;
  };
  for (const Case& c : {
           Case{L"\u6b69\u304f\u901f\u3055[msec](\x1eS\x1f\uff84)", L'S', L'\uff84'},
           Case{L"Large Image(\x1eL\x1f\uff98)", L'L', L'\uff98'},
           Case{L"(\x1eW\x1f\uff83)", L'W', L'\uff83'},
           Case{L"(\x1e"
                L"A\x1f\uff66)",
                L'A', L'\uff66'},  // the ends of the kana range
           Case{L"(\x1eZ\x1f\uff9d)", L'Z', L'\uff9d'},
           Case{L"Action", 0, 0},
           Case{L"", 0, 0},
           Case{L"\x1eS\x1f\uff84)", 0, 0},     // too short
           Case{L"x(\x1eS\x1f\uff84) ", 0, 0},  // not at the end
           Case{L"(\x1es\x1f\uff84)", 0, 0},    // a small letter
           Case{L"(\x1eS\x1f\u30c8)", 0, 0},    // full-width katakana
           Case{L"(\x1eS\x1f\uff9e)", 0, 0},    // a sound mark
           Case{L"(\x1fS\x1e\uff84)", 0, 0},    // the control characters swapped
           Case{L"[\x1eS\x1f\uff84]", 0, 0},
           Case{L"Walking &speed (ms):", 0, 0},
       }) {
    const std::optional<tovarin::AccessKey> key = tovarin::AccessKeyMarker(c.label);
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.label)));
    ASSERT_EQ(key.has_value(), c.letter != 0);
    if (key) {
      EXPECT_EQ(key->letter, c.letter);
      EXPECT_EQ(key->kana, c.kana);
    }
  }
}

}  // namespace
