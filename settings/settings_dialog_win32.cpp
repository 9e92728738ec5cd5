#include "settings/settings_dialog_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "host/screensaver_host.h"
#include "settings/registry_store_win32.h"

tovarin::SaverSettings SaverSettings;
HBITMAP SwatchBitmap = nullptr;

const DWORD HelpIdTable[] = {
    101, 1200,  // speed box
    103, 1200,  // speed up-down
    102, 1200,  // speed label
    104, 1210,  // walker-count box
    106, 1210,  // walker-count up-down
    105, 1210,  // walker-count label
    107, 1220,  // colour button
    108, 1220,  // colour label
    109, 1230,  // Pantyhose
    110, 1240,  // Large Image
    111, 1250,  // smile
    112, 1260,  // slip
    113, 1270,  // wind
    1,   1280,  // OK
    2,   1290,  // Cancel
    115, 1300,  // About
    114, 1310,  // Help
    0,   0,
};

BOOL(WINAPI* DialogWinHelp)(HWND, LPCSTR, UINT, ULONG_PTR) = WinHelpA;
BOOL(WINAPI* DialogChooseColor)(LPCHOOSECOLORA) = ChooseColorA;

namespace {

constexpr char kHelpFile[] = "TOVARIN.HLP";

// Control ids of dialog 2003 and of the two up-down controls made at run time.
enum : int {
  kSpeedBox = 101,
  kSpeedUpDown = 103,
  kGirlsBox = 104,
  kGirlsUpDown = 106,
  kColorButton = 107,
  kPantyhoseBox = 109,
  kLargeImageBox = 110,
  kSmileBox = 111,
  kSlipBox = 112,
  kWindBox = 113,
  kHelpButton = 114,
  kAboutButton = 115,
};
constexpr int kAboutDialogId = 131;

constexpr DWORD kUpDownStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | UDS_ALIGNRIGHT | UDS_SETBUDDYINT;

// The check boxes and the settings they show, in the order they are set and read.
constexpr std::array<std::pair<int, std::uint32_t tovarin::SaverSettings::*>, 5> kCheckBoxes{{
    {kPantyhoseBox, &tovarin::SaverSettings::ColorMode},
    {kLargeImageBox, &tovarin::SaverSettings::ImageSize},
    {kSmileBox, &tovarin::SaverSettings::ActionSmile},
    {kSlipBox, &tovarin::SaverSettings::ActionSlip},
    {kWindBox, &tovarin::SaverSettings::ActionWind},
}};

tovarin::SettingsStore& DialogStore() {
  static tovarin::RegistrySettingsStore store;
  return store;
}

// The digit-grouping separator that the up-down control writes: the user locale's, or a
// comma when the locale gives none (as the control itself falls back).
std::wstring ThousandsSeparator() {
  wchar_t separator[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8) <= 1) return L",";
  return separator;
}

std::uint32_t ReadNumberBox(HWND hDlg, int id) {
  HWND box = GetDlgItem(hDlg, id);
  const int length = GetWindowTextLengthW(box);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(box, text.data(), length + 1)));
  return tovarin::ParseNumberBoxText(text, ThousandsSeparator());
}

// Context help for `window`: WinHelpA with the table from the window's own pair onward, or
// nothing when its control id has no pair.
void ShowContextHelp(HWND window, UINT command) {
  const DWORD id = static_cast<DWORD>(GetWindowLongA(window, GWL_ID));
  for (const DWORD* pair = HelpIdTable; pair[0] != 0; pair += 2) {
    if (pair[0] == id) {
      DialogWinHelp(window, kHelpFile, command, reinterpret_cast<ULONG_PTR>(pair));
      return;
    }
  }
}

void DeleteSwatch() {
  if (SwatchBitmap != nullptr) DeleteObject(SwatchBitmap);
  SwatchBitmap = nullptr;
}

}  // namespace

namespace tovarin {

std::uint32_t ParseNumberBoxText(std::wstring_view text, std::wstring_view separator) {
  auto isDigit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
  std::size_t begin = text.find_first_not_of(L' ');
  if (begin == std::wstring_view::npos) return 0;
  std::size_t end = text.find_last_not_of(L' ') + 1;
  std::wstring_view number = text.substr(begin, end - begin);

  std::uint64_t value = 0;
  for (std::size_t i = 0; i < number.size();) {
    if (isDigit(number[i])) {
      value = value * 10 + static_cast<std::uint64_t>(number[i] - L'0');
      if (value > 0xFFFFFFFFu) return 0;
      ++i;
    } else if (!separator.empty() && i > 0 && isDigit(number[i - 1]) &&
               number.substr(i).starts_with(separator) && i + separator.size() < number.size() &&
               isDigit(number[i + separator.size()])) {
      i += separator.size();
    } else {
      return 0;
    }
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace tovarin

BOOL WINAPI RegisterDialogClasses(HANDLE) { return TRUE; }

void InitConfigControls(HWND hDlg) {
  SetDlgItemInt(hDlg, kSpeedBox, SaverSettings.Speed, FALSE);
  SetDlgItemInt(hDlg, kGirlsBox, SaverSettings.Girls, FALSE);
  for (const auto& [id, field] : kCheckBoxes) {
    SendDlgItemMessageA(hDlg, id, BM_SETCHECK, SaverSettings.*field, 0);
  }
  // An up-down control takes its position as a 16-bit value and at once writes it, held
  // within its range, into its box (with digit grouping from 1000 up). So each gets its
  // setting held within its range, and a speed above 30000, which the box may hold, is
  // written back into the box: OK must not turn a stored 40000 into 30000, or into 0.
  CreateUpDownControl(kUpDownStyle, 100, 10, 10, 15, hDlg, kSpeedUpDown, hMainInstance,
                      GetDlgItem(hDlg, kSpeedBox), 30000, 0,
                      static_cast<int>(std::min<std::uint32_t>(SaverSettings.Speed, 30000)));
  if (SaverSettings.Speed > 30000) SetDlgItemInt(hDlg, kSpeedBox, SaverSettings.Speed, FALSE);
  CreateUpDownControl(kUpDownStyle, 100, 35, 10, 15, hDlg, kGirlsUpDown, hMainInstance,
                      GetDlgItem(hDlg, kGirlsBox), 16, 1,
                      static_cast<int>(std::min<std::uint32_t>(SaverSettings.Girls, 16)));
  UpdateColorSwatch(hDlg);
}

void ReadConfigControls(HWND hDlg) {
  SaverSettings.Speed = ReadNumberBox(hDlg, kSpeedBox);
  SaverSettings.Girls = ReadNumberBox(hDlg, kGirlsBox);
  for (const auto& [id, field] : kCheckBoxes) {
    SaverSettings.*field = IsDlgButtonChecked(hDlg, id) == BST_CHECKED ? 1 : 0;
  }
  if (SaverSettings.Girls > 16) SaverSettings.Girls = 16;
  if (SaverSettings.Girls < 1) SaverSettings.Girls = 1;
  tovarin::SplitSkirtColor(SaverSettings);
}

void UpdateColorSwatch(HWND hDlg) {
  const int bx = GetSystemMetrics(SM_CXBORDER);
  const int by = GetSystemMetrics(SM_CYBORDER);
  HWND button = GetDlgItem(hDlg, kColorButton);
  RECT client{};
  GetClientRect(button, &client);
  const int width = client.right;
  const int height = client.bottom;

  HDC buttonDc = GetDC(button);
  HDC memoryDc = CreateCompatibleDC(buttonDc);
  // Compatible with the button's context: one made for the memory context would be
  // monochrome.
  HBITMAP bitmap = CreateCompatibleBitmap(buttonDc, width - 2 * bx, height - 2 * by);
  SelectObject(memoryDc, bitmap);
  HBRUSH brush = CreateSolidBrush(SaverSettings.SkirtColor);
  HPEN pen = CreatePen(PS_DASH, 0, SaverSettings.SkirtColor);
  SelectObject(memoryDc, brush);
  SelectObject(memoryDc, pen);
  // The full client size, larger than the bitmap: of the outline only the top row and the
  // left column land on it, dashed, with the context's default white background in the gaps.
  Rectangle(memoryDc, 0, 0, width, height);
  // The button paints later, after the memory context is gone and has let go of the bitmap;
  // the pen and the brush are deleted once no context holds them.
  SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  DeleteDC(memoryDc);
  ReleaseDC(button, buttonDc);
  DeleteObject(pen);
  DeleteObject(brush);
  DeleteSwatch();
  SwatchBitmap = bitmap;
}

void PickSkirtColor(HWND hDlg) {
  // The chooser edits the custom colours in place; COLORREF and the record's 32-bit entries
  // are distinct types, so it works on a copy that goes back afterwards, whatever it returns.
  COLORREF customColors[tovarin::kCustomColorCount];
  for (int i = 0; i < tovarin::kCustomColorCount; ++i)
    customColors[i] = SaverSettings.CustomColors[i];

  CHOOSECOLORA chooser{};
  chooser.lStructSize = sizeof chooser;
  chooser.hwndOwner = hDlg;
  chooser.rgbResult = SaverSettings.SkirtColor;
  chooser.lpCustColors = customColors;
  chooser.Flags = CC_RGBINIT | CC_FULLOPEN;
  const BOOL chosen = DialogChooseColor(&chooser);

  for (int i = 0; i < tovarin::kCustomColorCount; ++i)
    SaverSettings.CustomColors[i] = customColors[i];
  if (chosen) {
    SaverSettings.SkirtColor = chooser.rgbResult;
    UpdateColorSwatch(hDlg);
  }
}

INT_PTR CALLBACK AboutDialog(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    EndDialog(hDlg, 1);
    return 1;
  }
  return 0;
}

INT_PTR WINAPI ScreenSaverConfigureDialog(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      tovarin::ReadSettings(SaverSettings, DialogStore());
      InitConfigControls(hDlg);
      return 1;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          ReadConfigControls(hDlg);
          tovarin::WriteSettings(SaverSettings, DialogStore());
          DeleteSwatch();
          EndDialog(hDlg, 1);
          return 1;
        case IDCANCEL:
          DeleteSwatch();
          EndDialog(hDlg, 0);
          return 1;
        case kColorButton:
          PickSkirtColor(hDlg);
          return 1;
        case kHelpButton:
          DialogWinHelp(hDlg, kHelpFile, HELP_FINDER, 0);
          return 0;
        case kAboutButton:
          DialogBoxParamA(hMainInstance, MAKEINTRESOURCEA(kAboutDialogId), hDlg, AboutDialog, 0);
          return 0;
      }
      return 0;
    case WM_HELP:
      ShowContextHelp(static_cast<HWND>(reinterpret_cast<HELPINFO*>(lParam)->hItemHandle),
                      HELP_WM_HELP);
      return 0;
    case WM_CONTEXTMENU:
      ShowContextHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU);
      return 0;
  }
  return 0;
}
