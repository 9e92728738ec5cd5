// The settings dialog's access keys: Alt and a label's key reaching its control in both
// languages, plain keys outside the number boxes, and the marker read from a label.
#include "win32/access_keys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/win32/dialog_fixture.h"
#include "win32/resource_ids.h"
#include "win32/scrnsave/host.h"
#include "win32/settings_dialog.h"

namespace {

using namespace tovarin_test;  // the dialog fixture

// --- Access keys ----------------------------------------------------------------------------

// Each access key, typed as Alt and the key, moves the focus to its control; on a check box it
// also toggles the box. The Japanese labels' keys are their markers' letters and kana; the
// English labels' are their mnemonics.
class AccessKeys : public DialogTest, public ::testing::WithParamInterface<LANGID> {};

TEST_P(AccessKeys, AltAndTheKeyReachesItsControl) {
  uiLanguage = GetParam();
  struct Key {
    wchar_t typed;
    int focus;
    int toggles;  // the check box that changes, or 0
  };
  std::vector<Key> keys = {{L'g', TOVARIN_IDC_GIRLS_BOX, 0},
                           {L'C', TOVARIN_IDC_COLOR_BUTTON, 0},
                           {L's', TOVARIN_IDC_SPEED_BOX, 0},
                           {L'p', TOVARIN_IDC_PANTYHOSE, TOVARIN_IDC_PANTYHOSE},
                           {L'L', TOVARIN_IDC_LARGE_IMAGE, TOVARIN_IDC_LARGE_IMAGE},
                           {L'm', TOVARIN_IDC_SMILE, TOVARIN_IDC_SMILE},
                           {L'i', TOVARIN_IDC_SLIP, TOVARIN_IDC_SLIP},
                           {L'w', TOVARIN_IDC_WIND, TOVARIN_IDC_WIND}};
  if (GetParam() == kJapanese) {
    // The kana legends of the same keys, as a keyboard in kana mode types them.
    keys.insert(keys.end(), {{L'\uff77', TOVARIN_IDC_GIRLS_BOX, 0},
                             {L'\uff84', TOVARIN_IDC_SPEED_BOX, 0},
                             {L'\uff93', TOVARIN_IDC_SMILE, TOVARIN_IDC_SMILE}});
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
  for (const Key& key : keys) {
    steps.push_back([key] {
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
              PostMessageW(GetFocus(), WM_CHAR, L'm', 1);
            },
            [&] {
              focusAfterKey = GetDlgCtrlID(GetFocus());
              smile = IsDlgButtonChecked(openDialog, TOVARIN_IDC_SMILE);
              SendDlgItemMessageW(openDialog, IDCANCEL, BM_CLICK, 0, 0);
            }});
  // The Japanese box's selected text is replaced by the letter; the English box takes digits
  // only and keeps its text.
  EXPECT_EQ(speedText, GetParam() == kJapanese ? L"g" : L"120");
  EXPECT_EQ(focusAfterTyping, TOVARIN_IDC_SPEED_BOX);
  EXPECT_EQ(focusAfterKey, TOVARIN_IDC_SMILE);
  EXPECT_EQ(smile, static_cast<UINT>(BST_UNCHECKED));
}

INSTANTIATE_TEST_SUITE_P(Languages, AccessKeys, ::testing::Values(kJapanese, kEnglish),
                         [](const ::testing::TestParamInfo<LANGID>& param) {
                           return param.param == kJapanese ? "Japanese" : "English";
                         });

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
