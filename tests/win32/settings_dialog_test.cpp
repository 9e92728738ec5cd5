// The settings dialog and the about box, run in this process from the module's own resources
// with the program's dialog procedures, against Wine's real registry, in Japanese and the
// other languages: opening, room for the texts, ending, the number boxes, the colour swatch
// and the chooser, and the about box.
#include <windows.h>
// windows.h first: commctrl.h depends on it.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/settings_schema.h"
#include "core/version.h"
#include "tests/win32/dialog_fixture.h"
#include "tests/win32/gdi_count.h"
#include "win32/dialog_language.h"
#include "win32/resource_ids.h"
#include "win32/scrnsave/host.h"
#include "win32/settings_dialog.h"
#include "win32/system_calls.h"

namespace {

using namespace tovarin_test;  // the dialog fixture
using tovarin::AboutDialog;
using tovarin::DialogState;
using tovarin::PickSkirtColor;
using tovarin::UpdateColorSwatch;

// --- Opening ---------------------------------------------------------------------------------

TEST_F(DialogTest, FirstOpenCreatesTheDefaultsAndShowsThem) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);

  // The texts as the windows hold them, whatever the ANSI code page (the dialog is made with
  // the wide-character functions).
  wchar_t caption[64] = {};
  GetWindowTextW(dialog, caption, 64);
  EXPECT_STREQ(caption, kSettingsCaption);
  EXPECT_EQ(ItemText(dialog, TOVARIN_IDC_SPEED_LABEL),
            L"\u6b69\u304f\u901f\u3055[msec](\x1eS\x1f\uff84)");
  EXPECT_EQ(ItemText(dialog, TOVARIN_IDC_WIND), L"\u98a8\u304c\u5439\u304f(\x1eW\x1f\uff83)");

  EXPECT_EQ(StoredDwords(), ExpectedValues());
  EXPECT_EQ(ItemText(dialog, TOVARIN_IDC_SPEED_BOX), L"120");
  EXPECT_EQ(ItemText(dialog, TOVARIN_IDC_GIRLS_BOX), L"4");
  EXPECT_EQ(IsDlgButtonChecked(dialog, TOVARIN_IDC_PANTYHOSE), BST_UNCHECKED);    // Pantyhose
  EXPECT_EQ(IsDlgButtonChecked(dialog, TOVARIN_IDC_LARGE_IMAGE), BST_UNCHECKED);  // Large Image
  EXPECT_EQ(IsDlgButtonChecked(dialog, TOVARIN_IDC_SMILE), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, TOVARIN_IDC_SLIP), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, TOVARIN_IDC_WIND), BST_CHECKED);
  // WM_INITDIALOG answered 1: the focus is on the first tab stop.
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, TOVARIN_IDC_SPEED_BOX));

  struct UpDown {
    int id, buddy, minimum, maximum, position;
  };
  for (const UpDown& expected :
       {UpDown{TOVARIN_IDC_SPEED_UPDOWN, TOVARIN_IDC_SPEED_BOX, 0, 30000, 120},
        UpDown{TOVARIN_IDC_GIRLS_UPDOWN, TOVARIN_IDC_GIRLS_BOX, 1, 16, 4}}) {
    SCOPED_TRACE("up-down " + std::to_string(expected.id));
    HWND upDown = GetDlgItem(dialog, expected.id);
    ASSERT_NE(upDown, nullptr);
    wchar_t className[32] = {};
    GetClassNameW(upDown, className, 32);
    EXPECT_STREQ(className, UPDOWN_CLASSW);
    HWND buddy = GetDlgItem(dialog, expected.buddy);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(upDown, UDM_GETBUDDY, 0, 0)), buddy);
    int minimum = -1, maximum = -1;
    SendMessageA(upDown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&minimum),
                 reinterpret_cast<LPARAM>(&maximum));
    EXPECT_EQ(minimum, expected.minimum);
    EXPECT_EQ(maximum, expected.maximum);
    EXPECT_EQ(LOWORD(SendMessageA(upDown, UDM_GETPOS, 0, 0)), expected.position);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(upDown, GWL_STYLE));
    // WS_BORDER is passed too, but the control takes it off its style and draws its own.
    const DWORD wanted = WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_SETBUDDYINT;
    EXPECT_EQ(style & wanted, wanted);
    EXPECT_EQ(style & (UDS_ARROWKEYS | UDS_WRAP | UDS_NOTHOUSANDS | UDS_ALIGNLEFT), 0u);
    // Aligned right inside the box's former width, at its height.
    RECT buddyRect{}, upDownRect{};
    GetWindowRect(buddy, &buddyRect);
    GetWindowRect(upDown, &upDownRect);
    EXPECT_EQ(upDownRect.top, buddyRect.top);
    EXPECT_EQ(upDownRect.bottom, buddyRect.bottom);
    EXPECT_GT(upDownRect.left, buddyRect.left);
  }
}

TEST_F(DialogTest, ShowsStoredValuesAndOkWritesThemBack) {
  const std::map<std::string, DWORD> stored = {
      {"Speed", 1500},     {"Girls", 9},       {"ColorMode", 1},         {"ImageSize", 2},
      {"ActionSmile", 0},  {"ActionSlip", 1},  {"ActionWind", 0},        {"ColorSkirtR", 511},
      {"ColorSkirtG", 34}, {"ColorSkirtB", 0}, {"UserColor3", 0x123456},
  };
  for (const auto& [name, value] : stored) SetValue(name.c_str(), value);

  std::wstring speedText, girlsText;
  std::vector<UINT> checks;
  INT_PTR result = RunModal(TOVARIN_IDD_SETTINGS, ScreenSaverConfigureDialog, {[&] {
                              speedText = ItemText(openDialog, TOVARIN_IDC_SPEED_BOX);
                              girlsText = ItemText(openDialog, TOVARIN_IDC_GIRLS_BOX);
                              for (int id = TOVARIN_IDC_PANTYHOSE; id <= TOVARIN_IDC_WIND; ++id)
                                checks.push_back(IsDlgButtonChecked(openDialog, id));
                              // Disturb the key: OK must write every value again, not only changed
                              // ones.
                              SetValue("Speed", 7);
                              DeleteValue("UserColor3");
                              SendDlgItemMessageA(openDialog, IDOK, BM_CLICK, 0, 0);
                            }});

  EXPECT_EQ(result, 1);
  // The up-down control writes the position with the locale's grouping.
  EXPECT_EQ(speedText, L"1" + LocaleSeparator() + L"500");
  EXPECT_EQ(girlsText, L"9");
  EXPECT_EQ(checks, (std::vector<UINT>{BST_CHECKED, BST_CHECKED, BST_UNCHECKED, BST_CHECKED,
                                       BST_UNCHECKED}));
  // ImageSize 2 showed as ticked and goes back as 1; red keeps only its low 8 bits.
  EXPECT_EQ(StoredDwords(), ExpectedValues({{"Speed", 1500},
                                            {"Girls", 9},
                                            {"ColorMode", 1},
                                            {"ImageSize", 1},
                                            {"ActionSmile", 0},
                                            {"ActionWind", 0},
                                            {"ColorSkirtR", 255},
                                            {"ColorSkirtG", 34},
                                            {"ColorSkirtB", 0},
                                            {"UserColor3", 0x123456}}));
}

// --- Room for the texts ----------------------------------------------------------------------

class Layout : public DialogTest, public ::testing::WithParamInterface<LANGID> {};

// Every speed the arrows reach shows whole in the speed box, grouped as the up-down control
// writes it, with the caret after it; the box stays left of the OK button.
TEST_P(Layout, EverySpeedUpTo30000ShowsWhole) {
  uiLanguage = GetParam();
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  HWND box = GetDlgItem(dialog, TOVARIN_IDC_SPEED_BOX);
  HWND upDown = GetDlgItem(dialog, TOVARIN_IDC_SPEED_UPDOWN);
  RECT boxRect{}, upDownRect{}, okRect{};
  GetWindowRect(box, &boxRect);
  GetWindowRect(upDown, &upDownRect);
  GetWindowRect(GetDlgItem(dialog, IDOK), &okRect);
  // Against the box's right edge, over its border.
  EXPECT_LE(upDownRect.left, boxRect.right) << "the up-down control left its box";
  EXPECT_GE(upDownRect.left, boxRect.right - 2 * GetSystemMetrics(SM_CXEDGE));
  EXPECT_EQ(upDownRect.top, boxRect.top);
  EXPECT_LT(upDownRect.right, okRect.left);
  for (int speed : {0, 999, 1000, 8888, 20000, 28888, 29999, 30000}) {
    SCOPED_TRACE("speed " + std::to_string(speed));
    SendMessageW(upDown, UDM_SETPOS32, 0, speed);
    const std::wstring text = ItemText(dialog, TOVARIN_IDC_SPEED_BOX);
    EXPECT_EQ(BoxValue(text), static_cast<DWORD>(speed));
    // The dialog manager's way into the box: the focus, all the text selected, the caret at
    // its end. The box scrolls only when the text does not fit.
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(box), TRUE);
    SendMessageW(box, EM_SETSEL, 0, -1);
    RECT format{};
    SendMessageW(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    const LRESULT first = SendMessageW(box, EM_POSFROMCHAR, 0, 0);
    EXPECT_EQ(static_cast<short>(LOWORD(first)), format.left) << "scrolled: " << text.c_str();
    HDC dc = GetDC(box);
    HGDIOBJ font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, font);
    ReleaseDC(box, dc);
    EXPECT_LT(format.left + extent.cx, format.right) << text.c_str();
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, Layout, ::testing::ValuesIn(AllLanguages()), LanguageCaseName);

// A rectangle of `window` in the client coordinates of `dialog`.
RECT RectIn(HWND dialog, HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The width of a window's caption text in the title bar's font.
int CaptionWidth(HWND window) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
  HDC dc = GetDC(window);
  HGDIOBJ previous = SelectObject(dc, font);
  const std::wstring text = WindowTextOf(window);
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  DeleteObject(font);
  return extent.cx;
}

// The room of the title bar for the caption: the window less its frame and its buttons (the
// close box and the ? button of context help).
int CaptionRoom(HWND window) {
  RECT frame{};
  GetWindowRect(window, &frame);
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  const int buttons = (style & WS_SYSMENU) == 0 ? 0 : 2;
  return frame.right - frame.left - 2 * GetSystemMetrics(SM_CXFIXEDFRAME) -
         buttons * GetSystemMetrics(SM_CXSIZE) - 2 * GetSystemMetrics(SM_CXEDGE);
}

class TextsFit : public DialogTest, public ::testing::WithParamInterface<LANGID> {};

// In every language laid out at run time, at the screen's dots per inch: no label, check box,
// button or group box cuts its text (in the dialog's own font), nor the title bar its caption;
// every control lies inside the dialog and none overlaps another (but the group box its check
// boxes and an up-down control its box); the dialog is no narrower than its template.
TEST_P(TextsFit, NoTextIsCutOffAndNoControlOverlaps) {
  uiLanguage = GetParam();
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  HDC dc = GetDC(dialog);
  HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
  RECT client{}, designed{0, 0, 212, 200};
  GetClientRect(dialog, &client);
  MapDialogRect(dialog, &designed);
  EXPECT_GE(client.right, designed.right);
  EXPECT_LE(CaptionWidth(dialog), CaptionRoom(dialog)) << "the caption";
  int checked = 0;
  std::vector<std::pair<HWND, RECT>> placed;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const std::wstring text = WindowTextOf(child);
    SCOPED_TRACE(testing::PrintToString(text));
    const RECT rect = RectIn(dialog, child);
    EXPECT_TRUE(rect.left >= 0 && rect.top >= 0 && rect.right <= client.right &&
                rect.bottom <= client.bottom)
        << "outside the dialog";
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    const LONG type = style & BS_TYPEMASK;
    const bool groupBox = IsClassW(child, L"Button") && type == BS_GROUPBOX;
    if (!groupBox && !IsClassW(child, UPDOWN_CLASSW)) placed.emplace_back(child, rect);
    if (text.empty() || IsClassW(child, L"Edit")) continue;
    RECT clientOfChild{};
    GetClientRect(child, &clientOfChild);
    RECT needed{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_SINGLELINE);
    int room = clientOfChild.right;
    if (IsClassW(child, L"Button") && type == BS_AUTOCHECKBOX) {
      room -= GetSystemMetrics(SM_CXMENUCHECK) + 2 * GetSystemMetrics(SM_CXEDGE);
    }
    if (groupBox) room -= 4 * GetSystemMetrics(SM_CXEDGE);
    EXPECT_LE(needed.right, room);
    EXPECT_LE(needed.bottom, clientOfChild.bottom);
    ++checked;
  }
  SelectObject(dc, previous);
  ReleaseDC(dialog, dc);
  EXPECT_EQ(checked, 13);
  // Controls that the template puts edge to edge may share a row of pixels, as dialog units
  // round to them.
  for (auto& [control, rect] : placed) InflateRect(&rect, -1, -1);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    for (std::size_t j = i + 1; j < placed.size(); ++j) {
      RECT both{};
      EXPECT_FALSE(IntersectRect(&both, &placed[i].second, &placed[j].second))
          << "controls " << GetDlgCtrlID(placed[i].first) << " and "
          << GetDlgCtrlID(placed[j].first) << " overlap";
    }
  }
}

// The about box shows each line of its text whole, right of the icon and above OK, which
// stays in the middle; its caption fits its title bar.
TEST_P(TextsFit, AboutBoxShowsItsLinesWhole) {
  uiLanguage = GetParam();
  std::wstring text;
  RECT textRect{}, okRect{}, client{};
  int needed = 0, captionWidth = 0, captionRoom = 0, unit = 0;
  RunModal(TOVARIN_IDD_ABOUT, AboutDialog, {[&] {
             for (HWND child = GetWindow(openDialog, GW_CHILD); child != nullptr;
                  child = GetWindow(child, GW_HWNDNEXT)) {
               if (!IsClassW(child, L"Static") ||
                   (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                 continue;
               }
               text = WindowTextOf(child);
               textRect = RectIn(openDialog, child);
               HDC dc = GetDC(child);
               HGDIOBJ previous = SelectObject(
                   dc, reinterpret_cast<HGDIOBJ>(SendMessageW(child, WM_GETFONT, 0, 0)));
               RECT lines{0, 0, 0, 0};
               DrawTextW(dc, text.c_str(), -1, &lines, DT_CALCRECT | DT_NOPREFIX);
               needed = lines.right;
               SelectObject(dc, previous);
               ReleaseDC(child, dc);
             }
             okRect = RectIn(openDialog, GetDlgItem(openDialog, IDOK));
             GetClientRect(openDialog, &client);
             RECT dialogUnit{0, 0, 1, 0};
             MapDialogRect(openDialog, &dialogUnit);
             unit = dialogUnit.right;
             captionWidth = CaptionWidth(openDialog);
             captionRoom = CaptionRoom(openDialog);
             PostKey(GetDlgItem(openDialog, IDOK), VK_RETURN);
           }});
  EXPECT_NE(text.find(tovarin::LoadLanguageString(TOVARIN_IDS_ABOUT_LICENSE, GetParam())),
            std::wstring::npos);
  EXPECT_LE(needed, textRect.right - textRect.left) << "a line wraps";
  EXPECT_LE(textRect.right, client.right);
  EXPECT_LE(textRect.bottom, okRect.top);
  // Where the template puts it: one dialog unit left of the middle.
  EXPECT_LE(std::abs(okRect.left + okRect.right - client.right + 2 * unit), 2)
      << "OK off the middle";
  EXPECT_LE(captionWidth, captionRoom) << "the caption";
}

INSTANTIATE_TEST_SUITE_P(Languages, TextsFit, ::testing::ValuesIn(LaidOutLanguages()),
                         LanguageCaseName);

// The run of the layout tests at another resolution (tests/win32/wine/run.sh) names it in
// TOVARIN_TEST_DPI, so that a set-up that did not take fails instead of measuring at 96 again.
TEST(Screen, HasTheResolutionTheRunAsksFor) {
  char wanted[8] = {};
  if (GetEnvironmentVariableA("TOVARIN_TEST_DPI", wanted, sizeof wanted) == 0) {
    GTEST_SKIP() << "no resolution asked for";
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(dpi, std::atoi(wanted));
}

// --- Ending ---------------------------------------------------------------------------------

struct EndingCase {
  const char* name;
  std::function<void(HWND)> act;
  INT_PTR result;
  bool writes;
};

class DialogEnding : public DialogTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(DialogEnding, EndsWithItsCodeAndWritesOnlyOnOk) {
  SetValue("Speed", 250);
  chooserColor = RGB(10, 20, 30);
  chooserCustomEdit = RGB(1, 2, 3);
  INT_PTR result =
      RunModal(TOVARIN_IDD_SETTINGS, ScreenSaverConfigureDialog,
               {[] {
                  // A colour and a custom colour confirmed in the chooser, then the
                  // key disturbed: OK must restore it all, anything else must leave it
                  // be.
                  SendDlgItemMessageA(openDialog, TOVARIN_IDC_COLOR_BUTTON, BM_CLICK, 0, 0);
                  SetValue("Speed", 7);
                  DeleteValue("UserColor3");
                },
                [] { GetParam().act(openDialog); }});

  EXPECT_EQ(result, GetParam().result);
  ASSERT_EQ(chooserCalls.size(), 1u);
  std::map<std::string, DWORD> expected = ExpectedValues({{"Speed", 7}});
  expected.erase("UserColor3");
  if (GetParam().writes) {
    expected = ExpectedValues({{"Speed", 250},
                               {"ColorSkirtR", 10},
                               {"ColorSkirtG", 20},
                               {"ColorSkirtB", 30},
                               {"UserColor5", RGB(1, 2, 3)}});
  }
  EXPECT_EQ(StoredDwords(), expected);
  EXPECT_EQ(DialogState().swatch, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DialogEnding,
    ::testing::Values(
        EndingCase{"OkButton", [](HWND d) { SendDlgItemMessageA(d, IDOK, BM_CLICK, 0, 0); }, 1,
                   true},
        EndingCase{"EnterInSpeedBox",
                   [](HWND d) { PostKey(GetDlgItem(d, TOVARIN_IDC_SPEED_BOX), VK_RETURN); }, 1,
                   true},
        EndingCase{"EnterInWalkerBox",
                   [](HWND d) { PostKey(GetDlgItem(d, TOVARIN_IDC_GIRLS_BOX), VK_RETURN); }, 1,
                   true},
        EndingCase{"CancelButton", [](HWND d) { SendDlgItemMessageA(d, IDCANCEL, BM_CLICK, 0, 0); },
                   0, false},
        EndingCase{"Escape",
                   [](HWND d) { PostKey(GetDlgItem(d, TOVARIN_IDC_GIRLS_BOX), VK_ESCAPE); }, 0,
                   false},
        EndingCase{"CloseBox", [](HWND d) { PostMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); }, 0,
                   false}),
    [](const ::testing::TestParamInfo<EndingCase>& param) { return param.param.name; });

// --- Reading the number boxes back ------------------------------------------------------------

struct BoxCase {
  const wchar_t* speedText;
  const wchar_t* girlsText;
  DWORD speed;
  DWORD girls;
};

void PrintTo(const BoxCase& c, std::ostream* out) {
  *out << "speed box " << testing::PrintToString(std::wstring(c.speedText)) << ", walker box "
       << testing::PrintToString(std::wstring(c.girlsText));
}

class NumberBoxes : public DialogTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(NumberBoxes, OkStoresWhatTheBoxesHold) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  SetDlgItemTextW(dialog, TOVARIN_IDC_SPEED_BOX, GetParam().speedText);
  SetDlgItemTextW(dialog, TOVARIN_IDC_GIRLS_BOX, GetParam().girlsText);
  EXPECT_EQ(ScreenSaverConfigureDialog(dialog, WM_COMMAND, IDOK, 0), 1);
  std::map<std::string, DWORD> stored = StoredDwords();
  EXPECT_EQ(stored["Speed"], GetParam().speed);
  EXPECT_EQ(stored["Girls"], GetParam().girls);
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberBoxes,
                         ::testing::Values(
                             // The walker count is held within 1 to 16.
                             BoxCase{L"120", L"0", 120, 1}, BoxCase{L"120", L"40", 120, 16},
                             BoxCase{L"120", L"", 120, 1}, BoxCase{L"120", L"four", 120, 1},
                             BoxCase{L"120", L"1", 120, 1}, BoxCase{L"120", L"16", 120, 16},
                             BoxCase{L"120", L"4294967295", 120, 16},
                             // The speed has no bound and reads 0 when it is no number.
                             BoxCase{L"45000", L"7", 45000, 7}, BoxCase{L"1500", L"7", 1500, 7},
                             BoxCase{L"0", L"7", 0, 7}, BoxCase{L"", L"7", 0, 7},
                             BoxCase{L"fast", L"7", 0, 7},
                             BoxCase{L"4294967295", L"7", 4294967295u, 7},
                             BoxCase{L"4294967296", L"7", 0, 7},
                             // Grouped as the up-down control or the user's locale writes it;
                             // in threes only.
                             BoxCase{L"2,000", L"7", 2000, 7}, BoxCase{L"2.000", L"7", 2000, 7},
                             BoxCase{L"2\u00a0000", L"7", 2000, 7},
                             BoxCase{L"2 000", L"1 6", 2000, 1}, BoxCase{L"20,00", L"7", 0, 7}));

class StoredSpeeds : public DialogTest, public ::testing::WithParamInterface<DWORD> {};

TEST_P(StoredSpeeds, OkWithoutChangeKeepsTheStoredSpeed) {
  SetValue("Speed", GetParam());
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  const std::wstring shown = ItemText(dialog, TOVARIN_IDC_SPEED_BOX);
  ScreenSaverConfigureDialog(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(StoredDwords()["Speed"], GetParam()) << "box showed " << testing::PrintToString(shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredSpeeds,
                         ::testing::Values(0u, 1u, 999u, 1000u, 1500u, 30000u, 30001u, 32767u,
                                           32768u, 40000u, 65535u, 65536u, 100000u, 4294967295u));

// The user locale's digit-grouping separator for one test, put back afterwards. The up-down
// control writes its own (a comma under Wine in every locale), which OK must read as well as
// the locale's.
class LocaleSeparators : public DialogTest, public ::testing::WithParamInterface<const wchar_t*> {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    saved_ = LocaleSeparator();
    ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, GetParam()));
    ASSERT_EQ(LocaleSeparator(), GetParam()) << "the locale's separator did not change";
  }
  void TearDown() override {
    SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, saved_.c_str());
    DialogTest::TearDown();
  }
  std::wstring saved_;
};

TEST_P(LocaleSeparators, OkKeepsAGroupedSpeed) {
  for (const DWORD speed : {2000u, 30000u, 40000u, 1234567u}) {
    SCOPED_TRACE("speed " + std::to_string(speed));
    SetValue("Speed", speed);
    HWND dialog = OpenModeless();
    ASSERT_NE(dialog, nullptr);
    const std::wstring shown = ItemText(dialog, TOVARIN_IDC_SPEED_BOX);
    ScreenSaverConfigureDialog(dialog, WM_COMMAND, IDOK, 0);
    DestroyWindow(std::exchange(modeless_, nullptr));
    EXPECT_EQ(StoredDwords()["Speed"], speed) << "box showed " << testing::PrintToString(shown);
  }
}

// The separators of de_DE, fr_FR (two forms), ru_RU, de_CH and en_US.
INSTANTIATE_TEST_SUITE_P(Locales, LocaleSeparators,
                         ::testing::Values(L".", L"\u00a0", L"\u202f", L" ", L"'", L","),
                         [](const ::testing::TestParamInfo<const wchar_t*>& param) {
                           return "U" + std::to_string(static_cast<int>(param.param[0]));
                         });

// The English number boxes take digits only and scroll, so that a long speed can be typed;
// the Japanese ones are as their template has them.
TEST_F(DialogTest, EnglishNumberBoxesTakeDigitsOfAnyLength) {
  uiLanguage = kEnglish;
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  auto type = [dialog](int id, std::wstring_view keys) {
    HWND box = GetDlgItem(dialog, id);
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(box), TRUE);
    SendMessageW(box, EM_SETSEL, 0, -1);
    for (wchar_t key : keys) SendMessageW(box, WM_CHAR, key, 1);
  };
  type(TOVARIN_IDC_SPEED_BOX, L"12a345.67-8 9x0");
  type(TOVARIN_IDC_GIRLS_BOX, L"g1,2");
  EXPECT_EQ(ItemText(dialog, TOVARIN_IDC_SPEED_BOX), L"1234567890");
  EXPECT_EQ(ItemText(dialog, TOVARIN_IDC_GIRLS_BOX), L"12");
  ScreenSaverConfigureDialog(dialog, WM_COMMAND, IDOK, 0);
  std::map<std::string, DWORD> stored = StoredDwords();
  EXPECT_EQ(stored["Speed"], 1234567890u);
  EXPECT_EQ(stored["Girls"], 12u);
}

struct StepCase {
  const wchar_t* typed;
  bool up;
  DWORD speed;
};

void PrintTo(const StepCase& c, std::ostream* out) {
  *out << testing::PrintToString(std::wstring(c.typed)) << (c.up ? " stepped up" : " stepped down");
}

class SpeedStepping : public DialogTest, public ::testing::WithParamInterface<StepCase> {};

// A click on one arrow of the speed up-down control.
void ClickArrow(HWND upDown, bool up) {
  RECT client{};
  GetClientRect(upDown, &client);
  const LPARAM at = MAKELPARAM(client.right / 2, up ? client.bottom / 4 : client.bottom * 3 / 4);
  SendMessageA(upDown, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(upDown, WM_LBUTTONUP, 0, at);
}

TEST_P(SpeedStepping, SteppedValueSurvivesOk) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  SetDlgItemTextW(dialog, TOVARIN_IDC_SPEED_BOX, GetParam().typed);
  ClickArrow(GetDlgItem(dialog, TOVARIN_IDC_SPEED_UPDOWN), GetParam().up);
  const std::wstring shown = ItemText(dialog, TOVARIN_IDC_SPEED_BOX);
  EXPECT_EQ(BoxValue(shown), GetParam().speed) << shown;
  ScreenSaverConfigureDialog(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(StoredDwords()["Speed"], GetParam().speed) << "box showed " << shown.c_str();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpeedStepping,
    ::testing::Values(StepCase{L"999", true, 1000}, StepCase{L"1499", true, 1500},
                      StepCase{L"1501", false, 1500}, StepCase{L"29999", true, 30000},
                      StepCase{L"30000", true, 30000}, StepCase{L"0", false, 0}));

// --- The colour swatch and the chooser --------------------------------------------------------

struct Pixels {
  int width = 0, height = 0;
  std::vector<COLORREF> colors;  // row by row from the top
  COLORREF At(int x, int y) const { return colors[static_cast<std::size_t>(y * width + x)]; }
};

Pixels ReadBitmap(HBITMAP bitmap) {
  Pixels pixels;
  BITMAP info{};
  if (GetObjectA(bitmap, sizeof info, &info) == 0) return pixels;
  pixels.width = info.bmWidth;
  pixels.height = info.bmHeight;
  BITMAPINFO request{};
  request.bmiHeader.biSize = sizeof request.bmiHeader;
  request.bmiHeader.biWidth = info.bmWidth;
  request.bmiHeader.biHeight = -info.bmHeight;
  request.bmiHeader.biPlanes = 1;
  request.bmiHeader.biBitCount = 32;
  request.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> bgrx(static_cast<std::size_t>(info.bmWidth * info.bmHeight));
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, bitmap, 0, static_cast<UINT>(info.bmHeight), bgrx.data(), &request,
            DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  for (DWORD p : bgrx) pixels.colors.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
  return pixels;
}

TEST_F(DialogTest, SwatchIsTheSkirtColorEdgeToEdge) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  HWND button = GetDlgItem(dialog, TOVARIN_IDC_COLOR_BUTTON);
  const HBITMAP first = DialogState().swatch;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ReadBitmap(first).At(5, 5), RGB(0, 0, 255));  // the default pure blue

  const COLORREF color = RGB(200, 40, 96);
  DialogState().settings.SkirtColor = color;
  UpdateColorSwatch(dialog);

  EXPECT_EQ(GetObjectType(first), 0u) << "the previous swatch was not deleted";
  EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageA(button, BM_GETIMAGE, IMAGE_BITMAP, 0)),
            DialogState().swatch);
  RECT client{};
  GetClientRect(button, &client);
  const Pixels pixels = ReadBitmap(DialogState().swatch);
  ASSERT_EQ(pixels.width, client.right - 2 * GetSystemMetrics(SM_CXBORDER));
  ASSERT_EQ(pixels.height, client.bottom - 2 * GetSystemMetrics(SM_CYBORDER));
  ASSERT_GT(pixels.width, 4);
  ASSERT_GT(pixels.height, 4);

  // Every pixel, the edge rows and columns with the rest; the first few that differ are named.
  int mismatches = 0;
  std::string where;
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      if (pixels.At(x, y) == color) continue;
      if (++mismatches <= 5) where += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << pixels.width << "x" << pixels.height << ", at" << where;
}

// The colour button with its BM_SETIMAGE kept from the control: the version 6 button of
// Wine's comctl32 keeps a copy of every image it is given and frees only the last (on
// destruction), which would count 200 bitmaps that are not the dialog's. The button then
// holds the image handle the dialog gave it, as BM_GETIMAGE reports it.
WNDPROC buttonProcedure = nullptr;
LPARAM buttonImage = 0;
LRESULT CALLBACK KeepImageFromButton(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == BM_SETIMAGE) return std::exchange(buttonImage, lParam);
  if (message == BM_GETIMAGE) return buttonImage;
  return CallWindowProcA(buttonProcedure, hwnd, message, wParam, lParam);
}

TEST_F(DialogTest, SwatchRebuildsKeepGdiObjectsConstant) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  HWND button = GetDlgItem(dialog, TOVARIN_IDC_COLOR_BUTTON);
  buttonImage = SendMessageA(button, BM_GETIMAGE, IMAGE_BITMAP, 0);
  buttonProcedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(KeepImageFromButton)));

  // The dialog's first paint and the first rebuild make objects that last (fonts, theme
  // parts); they come before the count.
  PumpMessages();
  PickSkirtColor(dialog);
  PumpMessages();

  // The count sees objects come and go.
  using tovarin_test::LiveGdiObjects;
  const std::size_t before = LiveGdiObjects();
  std::vector<HBRUSH> leaked;
  for (int i = 0; i < 10; ++i) leaked.push_back(CreateSolidBrush(RGB(i, 0, 0)));
  EXPECT_EQ(LiveGdiObjects(), before + 10);
  for (HBRUSH brush : leaked) DeleteObject(brush);
  EXPECT_EQ(LiveGdiObjects(), before);

  std::vector<HBITMAP> swatches{DialogState().swatch};
  for (int i = 0; i < 200; ++i) {
    chooserColor = RGB(i, 255 - i, i / 2);
    PickSkirtColor(dialog);
    PumpMessages();  // the button repaints between rebuilds
    swatches.push_back(DialogState().swatch);
  }
  EXPECT_EQ(chooserCalls.size(), 201u);
  EXPECT_EQ(DialogState().settings.SkirtColor, RGB(199, 56, 99));
  EXPECT_EQ(reinterpret_cast<HBITMAP>(buttonImage), DialogState().swatch);
  EXPECT_EQ(LiveGdiObjects(), before);
  int alive = 0;
  for (HBITMAP swatch : swatches) alive += GetObjectType(swatch) != 0;
  EXPECT_EQ(alive, 1) << "only the current swatch should be left";
}

TEST_F(DialogTest, ChooserGetsTheColorAndCustomColorsAndMayBeCancelled) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  DialogState().settings.SkirtColor = RGB(1, 2, 3);
  const HBITMAP before = DialogState().swatch;

  chooserAnswer = FALSE;
  chooserCustomEdit = RGB(9, 9, 9);
  EXPECT_EQ(ScreenSaverConfigureDialog(dialog, WM_COMMAND, TOVARIN_IDC_COLOR_BUTTON, 0), 1);
  ASSERT_EQ(chooserCalls.size(), 1u);
  const CHOOSECOLORA& record = chooserCalls[0].record;
  // The record is 36 bytes long in a 32-bit program and 72 in a 64-bit one.
  EXPECT_EQ(record.lStructSize, sizeof(void*) == 4 ? 36u : 72u);
  EXPECT_EQ(record.hwndOwner, dialog);
  EXPECT_EQ(record.rgbResult, RGB(1, 2, 3));
  EXPECT_EQ(record.Flags, static_cast<DWORD>(CC_RGBINIT | CC_FULLOPEN));
  EXPECT_EQ(record.hInstance, nullptr);
  EXPECT_EQ(record.lpfnHook, nullptr);
  EXPECT_EQ(record.lpTemplateName, nullptr);
  EXPECT_EQ(record.lCustData, 0);
  EXPECT_EQ(chooserCalls[0].customColors,
            std::vector<COLORREF>(tovarin::kDefaultCustomColors.begin(),
                                  tovarin::kDefaultCustomColors.end()));
  // Cancelled: colour and swatch stay; the custom colours are the chooser's to edit.
  EXPECT_EQ(DialogState().settings.SkirtColor, RGB(1, 2, 3));
  EXPECT_EQ(DialogState().swatch, before);
  EXPECT_EQ(DialogState().settings.CustomColors[5], RGB(9, 9, 9));

  chooserAnswer = TRUE;
  chooserColor = RGB(40, 50, 60);
  PickSkirtColor(dialog);
  EXPECT_EQ(chooserCalls[1].customColors[5], RGB(9, 9, 9));
  EXPECT_EQ(DialogState().settings.SkirtColor, RGB(40, 50, 60));
  EXPECT_NE(DialogState().swatch, before);
  EXPECT_EQ(ReadBitmap(DialogState().swatch).At(3, 3), RGB(40, 50, 60));
}

// --- The about box ----------------------------------------------------------------------------

TEST_F(DialogTest, AboutBoxClosesOnlyThroughOk) {
  bool openAfterAttempts = false;
  INT_PTR result = RunModal(TOVARIN_IDD_ABOUT, AboutDialog,
                            {[] { PostKey(GetDlgItem(openDialog, IDOK), VK_ESCAPE); },
                             [] { PostMessageA(openDialog, WM_CLOSE, 0, 0); },
                             [] { PostMessageA(openDialog, WM_SYSCOMMAND, SC_CLOSE, 0); },
                             [] { PostMessageA(openDialog, WM_COMMAND, IDCANCEL, 0); },
                             [&] {
                               openAfterAttempts = IsWindowVisible(openDialog) != FALSE;
                               PostKey(GetDlgItem(openDialog, IDOK), VK_RETURN);
                             }});
  EXPECT_TRUE(openAfterAttempts);
  EXPECT_EQ(result, 1);
}

// Beside the icon and above OK, the about box names the version and the licence's holder.
TEST_F(DialogTest, AboutBoxShowsTheVersionAndCopyright) {
  std::wstring text;
  RECT textRect{}, okRect{}, iconRect{}, client{};
  RunModal(TOVARIN_IDD_ABOUT, AboutDialog, {[&] {
             for (HWND child = GetWindow(openDialog, GW_CHILD); child != nullptr;
                  child = GetWindow(child, GW_HWNDNEXT)) {
               const bool icon = (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
               if (IsClassW(child, L"Static") && icon) GetWindowRect(child, &iconRect);
               if (IsClassW(child, L"Static") && !icon) {
                 text = WindowTextOf(child);
                 GetWindowRect(child, &textRect);
               }
             }
             GetWindowRect(GetDlgItem(openDialog, IDOK), &okRect);
             GetClientRect(openDialog, &client);
             MapWindowPoints(openDialog, nullptr, reinterpret_cast<POINT*>(&client), 2);
             PostKey(GetDlgItem(openDialog, IDOK), VK_RETURN);
           }});
  EXPECT_NE(text.find(L"Tovarin " TOVARIN_VERSION), std::wstring::npos) << text.c_str();
  EXPECT_NE(text.find(L"Copyright (c) 2026 The Tovarin developers"), std::wstring::npos);
  EXPECT_LE(textRect.bottom, okRect.top);
  EXPECT_GE(textRect.left, iconRect.right);
  EXPECT_LE(textRect.right, client.right);
}

TEST_F(DialogTest, AboutButtonShowsTheAboutBoxOverTheDialog) {
  HWND settings = nullptr, about = nullptr, owner = nullptr;
  bool settingsOpenAfter = false, looksLikeAboutBox = false;
  INT_PTR result = RunModal(TOVARIN_IDD_SETTINGS, ScreenSaverConfigureDialog,
                            {[&] {
                               settings = openDialog;
                               // Runs the about box's loop, in which the next step runs.
                               SendDlgItemMessageA(openDialog, TOVARIN_IDC_ABOUT, BM_CLICK, 0, 0);
                               settingsOpenAfter = IsWindow(settings) && IsWindowVisible(settings);
                               SendDlgItemMessageA(settings, IDCANCEL, BM_CLICK, 0, 0);
                             },
                             [&] {
                               about = OtherDialog(settings);
                               if (about == nullptr) return;
                               owner = GetWindow(about, GW_OWNER);
                               // No system menu, an OK button and the icon.
                               looksLikeAboutBox =
                                   (GetWindowLongA(about, GWL_STYLE) & WS_SYSMENU) == 0 &&
                                   GetDlgItem(about, IDOK) != nullptr &&
                                   FindWindowExW(about, nullptr, L"Static", nullptr) != nullptr;
                               SendDlgItemMessageA(about, IDOK, BM_CLICK, 0, 0);
                             }});
  ASSERT_NE(about, nullptr) << "no about box";
  EXPECT_TRUE(looksLikeAboutBox);
  EXPECT_EQ(owner, settings);
  EXPECT_TRUE(settingsOpenAfter);
  EXPECT_EQ(result, 0);
}

}  // namespace
