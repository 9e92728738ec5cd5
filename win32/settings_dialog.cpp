#include "win32/settings_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "core/numbers.h"
#include "core/settings_store.h"
#include "core/version.h"
#include "win32/access_keys.h"
#include "win32/dialog_language.h"
#include "win32/dialog_layout.h"
#include "win32/help.h"
#include "win32/registry_store.h"
#include "win32/resource_ids.h"
#include "win32/scrnsave/host.h"
#include "win32/system_calls.h"

namespace tovarin {
namespace {

constexpr DWORD kUpDownStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | UDS_ALIGNRIGHT | UDS_SETBUDDYINT;

// The two number boxes take the schema's ranges; an up-down control's are 16-bit.
struct Range {
  std::uint32_t low, high;
};
constexpr Range kSpeed{FindOptionSetting("Speed")->low, FindOptionSetting("Speed")->high};
constexpr Range kGirls{FindOptionSetting("Girls")->low, FindOptionSetting("Girls")->high};
static_assert(kSpeed.high <= 32767 && kGirls.high <= 32767);

// The check boxes and the settings they show, in the order they are set and read.
constexpr std::array<std::pair<int, std::uint32_t SaverSettings::*>, 5> kCheckBoxes{{
    {TOVARIN_IDC_PANTYHOSE, &SaverSettings::ColorMode},
    {TOVARIN_IDC_LARGE_IMAGE, &SaverSettings::ImageSize},
    {TOVARIN_IDC_SMILE, &SaverSettings::ActionSmile},
    {TOVARIN_IDC_SLIP, &SaverSettings::ActionSlip},
    {TOVARIN_IDC_WIND, &SaverSettings::ActionWind},
}};

SettingsStore& DialogStore() {
  static RegistrySettingsStore store;
  return store;
}

// The user locale's digit-grouping separator, or a comma when the locale gives none (as the
// up-down control itself falls back).
std::wstring ThousandsSeparator() {
  wchar_t separator[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8) <= 1) return L",";
  return separator;
}

// The value of a number box, whatever grouping it carries; 0 when it is no number, as
// GetDlgItemInt would give.
std::uint32_t ReadNumberBox(HWND hDlg, int id) {
  return ParseGroupedNumber(WindowText(GetDlgItem(hDlg, id)), ThousandsSeparator()).value_or(0);
}

void DeleteSwatch() {
  SettingsDialogState& state = DialogState();
  if (state.swatch != nullptr) DeleteObject(state.swatch);
  state.swatch = nullptr;
}

// Widens the speed box, moving its up-down control along, until every position the arrows can
// write (up to "30,000" with the locale's separator, in the widest digits of the box's font)
// and the box's present text show whole; never past the left edge of the OK button. The
// templates size the box for the Japanese font at 96 dpi, where "30,000" does not fit.
void FitSpeedBox(HWND hDlg) {
  HWND box = GetDlgItem(hDlg, TOVARIN_IDC_SPEED_BOX);
  HWND upDown = GetDlgItem(hDlg, TOVARIN_IDC_SPEED_UPDOWN);
  HDC dc = GetDC(box);
  HGDIOBJ previousFont =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0)));
  auto textWidth = [dc](std::wstring_view text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  };
  int digit = 0;
  for (wchar_t c = L'0'; c <= L'9'; ++c) digit = std::max(digit, textWidth({&c, 1}));
  const int needed =
      std::max(5 * digit + textWidth(ThousandsSeparator()), textWidth(WindowText(box))) +
      2 * GetSystemMetrics(SM_CXBORDER);  // the caret after the last digit
  SelectObject(dc, previousFont);
  ReleaseDC(box, dc);

  RECT format{};
  SendMessageW(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  int grow = needed - (format.right - format.left);
  if (grow <= 0) return;
  RECT boxRect{}, upDownRect{}, okRect{};
  GetWindowRect(box, &boxRect);
  GetWindowRect(upDown, &upDownRect);
  GetWindowRect(GetDlgItem(hDlg, IDOK), &okRect);
  const int gap = 2 * GetSystemMetrics(SM_CXEDGE);
  grow = std::min(grow, static_cast<int>(okRect.left - gap - upDownRect.right));
  if (grow <= 0) return;
  POINT upDownAt{upDownRect.left + grow, upDownRect.top};
  ScreenToClient(hDlg, &upDownAt);
  SetWindowPos(box, nullptr, 0, 0, boxRect.right - boxRect.left + grow,
               boxRect.bottom - boxRect.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(upDown, nullptr, upDownAt.x, upDownAt.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The end of the dialog, on OK and on Cancel: the help engine is let go, the swatch freed.
void CloseDialog(HWND hDlg, INT_PTR result) {
  ReleaseHelpEngine(hDlg);
  DeleteSwatch();
  EndDialog(hDlg, result);
}

}  // namespace

SettingsDialogState& DialogState() {
  static SettingsDialogState state;
  return state;
}

INT_PTR RunSettingsDialog(HWND owner) {
  return RunDialogInLanguage(TOVARIN_IDD_SETTINGS, owner, ScreenSaverConfigureDialog);
}

void InitConfigControls(HWND hDlg) {
  const SaverSettings& settings = DialogState().settings;
  SetDlgItemInt(hDlg, TOVARIN_IDC_SPEED_BOX, settings.Speed, FALSE);
  SetDlgItemInt(hDlg, TOVARIN_IDC_GIRLS_BOX, settings.Girls, FALSE);
  for (const auto& [id, field] : kCheckBoxes) {
    SendDlgItemMessageA(hDlg, id, BM_SETCHECK, settings.*field, 0);
  }
  // An up-down control takes its position as a 16-bit value and at once writes it, held
  // within its range, into its box (with digit grouping from 1000 up). So each gets its
  // setting held within its range, and a speed above its range (30000), which the box may
  // hold, is written back into the box: OK must not turn a stored 40000 into 30000, or into 0.
  CreateUpDownControl(kUpDownStyle, 100, 10, 10, 15, hDlg, TOVARIN_IDC_SPEED_UPDOWN, hMainInstance,
                      GetDlgItem(hDlg, TOVARIN_IDC_SPEED_BOX), static_cast<int>(kSpeed.high),
                      static_cast<int>(kSpeed.low),
                      static_cast<int>(std::min(settings.Speed, kSpeed.high)));
  if (settings.Speed > kSpeed.high) {
    SetDlgItemInt(hDlg, TOVARIN_IDC_SPEED_BOX, settings.Speed, FALSE);
  }
  FitSpeedBox(hDlg);
  CreateUpDownControl(kUpDownStyle, 100, 35, 10, 15, hDlg, TOVARIN_IDC_GIRLS_UPDOWN, hMainInstance,
                      GetDlgItem(hDlg, TOVARIN_IDC_GIRLS_BOX), static_cast<int>(kGirls.high),
                      static_cast<int>(kGirls.low),
                      static_cast<int>(std::min(settings.Girls, kGirls.high)));
  UpdateColorSwatch(hDlg);
}

void ReadConfigControls(HWND hDlg) {
  SaverSettings& settings = DialogState().settings;
  settings.Speed = ReadNumberBox(hDlg, TOVARIN_IDC_SPEED_BOX);
  settings.Girls = ReadNumberBox(hDlg, TOVARIN_IDC_GIRLS_BOX);
  for (const auto& [id, field] : kCheckBoxes) {
    settings.*field = IsDlgButtonChecked(hDlg, id) == BST_CHECKED ? 1 : 0;
  }
  settings.Girls = std::clamp(settings.Girls, kGirls.low, kGirls.high);
  SplitSkirtColor(settings);
}

void UpdateColorSwatch(HWND hDlg) {
  const int bx = GetSystemMetrics(SM_CXBORDER);
  const int by = GetSystemMetrics(SM_CYBORDER);
  HWND button = GetDlgItem(hDlg, TOVARIN_IDC_COLOR_BUTTON);
  RECT client{};
  GetClientRect(button, &client);
  const int width = client.right;
  const int height = client.bottom;
  const COLORREF color = DialogState().settings.SkirtColor;

  HDC buttonDc = GetDC(button);
  HDC memoryDc = CreateCompatibleDC(buttonDc);
  const RECT face{0, 0, width - 2 * bx, height - 2 * by};
  // Compatible with the button's context: one made for the memory context would be
  // monochrome.
  HBITMAP bitmap = CreateCompatibleBitmap(buttonDc, face.right, face.bottom);
  SelectObject(memoryDc, bitmap);
  // The whole bitmap in the colour, edge to edge: no outline, whose pen would leave the
  // context's background between its dashes.
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(memoryDc, &face, brush);
  DeleteObject(brush);
  // The button paints later, after the memory context is gone and has let go of the bitmap.
  SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  DeleteDC(memoryDc);
  ReleaseDC(button, buttonDc);
  DeleteSwatch();
  DialogState().swatch = bitmap;
}

void PickSkirtColor(HWND hDlg) {
  SaverSettings& settings = DialogState().settings;
  // The chooser edits the custom colours in place; COLORREF and the record's 32-bit entries
  // are distinct types, so it works on a copy that goes back afterwards, whatever it returns.
  COLORREF customColors[kCustomColorCount];
  for (int i = 0; i < kCustomColorCount; ++i) customColors[i] = settings.CustomColors[i];

  CHOOSECOLORA chooser{};
  chooser.lStructSize = sizeof chooser;
  chooser.hwndOwner = hDlg;
  chooser.rgbResult = settings.SkirtColor;
  chooser.lpCustColors = customColors;
  chooser.Flags = CC_RGBINIT | CC_FULLOPEN;
  const BOOL chosen = Calls().chooseColor(&chooser);

  for (int i = 0; i < kCustomColorCount; ++i) settings.CustomColors[i] = customColors[i];
  if (chosen) {
    settings.SkirtColor = chooser.rgbResult;
    UpdateColorSwatch(hDlg);
  }
}

namespace {

// The about box's text: the version, the licence's holder and the licence, right of the icon
// and above OK. The template holds only those two, so the text is laid in when the box opens,
// in its font; the licence's name is in the dialogs' language.
void ShowAboutText(HWND hDlg) {
  const LANGID language = DialogLanguage();
  const std::wstring shown = L"Tovarin " TOVARIN_VERSION L"\n" TOVARIN_COPYRIGHT L"\n" +
                             LoadLanguageString(TOVARIN_IDS_ABOUT_LICENSE, language);
  RECT area{40, 6, 152, 56};  // dialog units
  MapDialogRect(hDlg, &area);
  HWND text = CreateWindowExW(
      0, L"STATIC", shown.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, area.left,
      area.top, area.right - area.left, area.bottom - area.top, hDlg, nullptr, nullptr, nullptr);
  if (text == nullptr) return;
  SendMessageW(text, WM_SETFONT, SendMessageW(hDlg, WM_GETFONT, 0, 0), FALSE);
  if (language != kJapaneseDialogs) FitAboutBox(hDlg, text);
}

}  // namespace

INT_PTR CALLBACK AboutDialog(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) ShowAboutText(hDlg);
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    EndDialog(hDlg, 1);
    return 1;
  }
  return 0;
}

}  // namespace tovarin

BOOL WINAPI RegisterDialogClasses(HANDLE) { return TRUE; }

INT_PTR WINAPI ScreenSaverConfigureDialog(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace tovarin;
  switch (message) {
    case WM_INITDIALOG:
      Help().engineFile.clear();
      StartAccessKeys(hDlg);
      ReadSettings(DialogState().settings, DialogStore());
      if (DialogLanguage() != kJapaneseDialogs) FitSettingsDialog(hDlg);
      InitConfigControls(hDlg);
      return 1;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          ReadConfigControls(hDlg);
          WriteSettings(DialogState().settings, DialogStore());
          CloseDialog(hDlg, 1);
          return 1;
        case IDCANCEL:
          CloseDialog(hDlg, 0);
          return 1;
        case TOVARIN_IDC_COLOR_BUTTON:
          PickSkirtColor(hDlg);
          return 1;
        case TOVARIN_IDC_HELP:
          ShowHelpContents(hDlg);
          return 0;
        case TOVARIN_IDC_ABOUT:
          RunDialogInLanguage(TOVARIN_IDD_ABOUT, hDlg, AboutDialog);
          return 0;
      }
      return 0;
    case WM_HELP:
      ShowContextHelp(hDlg, static_cast<HWND>(reinterpret_cast<HELPINFO*>(lParam)->hItemHandle),
                      HELP_WM_HELP);
      return 0;
    case WM_CONTEXTMENU:
      ShowContextHelp(hDlg, reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU);
      return 0;
    case WM_DESTROY:
      StopAccessKeys(hDlg);
      return 0;
  }
  return 0;
}
