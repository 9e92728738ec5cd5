#include "win32/dialog_layout.h"

#include <commctrl.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "win32/dialog_language.h"
#include "win32/resource_ids.h"

namespace tovarin {
namespace {

// The dialog's font selected into a context of it, for measuring its controls' texts.
class DialogFontContext {
 public:
  explicit DialogFontContext(HWND dialog) : dialog_(dialog), dc_(GetDC(dialog)) {
    previous_ =
        SelectObject(dc_, reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
  }
  ~DialogFontContext() {
    SelectObject(dc_, previous_);
    ReleaseDC(dialog_, dc_);
  }
  DialogFontContext(const DialogFontContext&) = delete;
  DialogFontContext& operator=(const DialogFontContext&) = delete;

  // The size of `text` as a control draws it with DrawText's `format`: by default on one line,
  // an ampersand marking the access key.
  SIZE Extent(const std::wstring& text, UINT format = DT_SINGLELINE) const {
    RECT needed{0, 0, 0, 0};
    DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &needed, DT_CALCRECT | format);
    return {needed.right, needed.bottom};
  }

 private:
  HWND dialog_;
  HDC dc_;
  HGDIOBJ previous_;
};

// `units` horizontal dialog units of `dialog`, in pixels.
int UnitsWide(HWND dialog, int units) {
  RECT rect{0, 0, units, 0};
  MapDialogRect(dialog, &rect);
  return rect.right;
}

// A control's rectangle in its dialog's client coordinates.
RECT PlaceOf(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void Place(HWND control, const RECT& rect) {
  SetWindowPos(control, nullptr, rect.left, rect.top, rect.right - rect.left,
               rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

int WidthOf(const RECT& rect) { return rect.right - rect.left; }

// The width that a button needs to show its whole text: its text and what its style draws
// beside it, or the button's own answer (comctl32 6) where that is larger.
int NeededWidth(HWND button, const DialogFontContext& measure) {
  const int text = measure.Extent(WindowText(button)).cx;
  const int edge = GetSystemMetrics(SM_CXEDGE);
  const bool checkBox = (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX;
  const int drawn = checkBox ? text + GetSystemMetrics(SM_CXMENUCHECK) + 3 * edge : text + 6 * edge;
  SIZE ideal{0, 0};
  if (!SendMessageW(button, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal))) return drawn;
  return std::max(drawn, static_cast<int>(ideal.cx));
}

}  // namespace

void FitSettingsDialog(HWND dialog) {
  const DialogFontContext measure(dialog);
  auto item = [dialog](int id) { return GetDlgItem(dialog, id); };
  constexpr int kLabels[] = {TOVARIN_IDC_SPEED_LABEL, TOVARIN_IDC_GIRLS_LABEL,
                             TOVARIN_IDC_COLOR_LABEL};
  constexpr int kBoxes[] = {TOVARIN_IDC_SPEED_BOX, TOVARIN_IDC_GIRLS_BOX, TOVARIN_IDC_COLOR_BUTTON};
  constexpr int kCheckBoxes[] = {TOVARIN_IDC_PANTYHOSE, TOVARIN_IDC_LARGE_IMAGE, TOVARIN_IDC_SMILE,
                                 TOVARIN_IDC_SLIP, TOVARIN_IDC_WIND};
  constexpr int kButtons[] = {IDOK, IDCANCEL, TOVARIN_IDC_ABOUT, TOVARIN_IDC_HELP};
  HWND group = nullptr;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if ((GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX) group = child;
  }
  RECT client{};
  GetClientRect(dialog, &client);
  const RECT firstButton = PlaceOf(item(kButtons[0]));
  const int margin = client.right - firstButton.right;  // right of the buttons, as designed
  const int gap = UnitsWide(dialog, 10);                // between the buttons and the rest

  // The labels' column and the boxes right of it.
  int labelGrow = 0;
  for (int id : kLabels) {
    labelGrow = std::max(labelGrow, static_cast<int>(measure.Extent(WindowText(item(id))).cx) -
                                        WidthOf(PlaceOf(item(id))));
  }
  int rightmost = 0;
  for (int id : kLabels) {
    RECT place = PlaceOf(item(id));
    place.right += std::max(labelGrow, 0);
    Place(item(id), place);
  }
  for (int id : kBoxes) {
    RECT place = PlaceOf(item(id));
    OffsetRect(&place, std::max(labelGrow, 0), 0);
    Place(item(id), place);
    rightmost = std::max(rightmost, static_cast<int>(place.right));
  }

  // The check boxes, one width for all, and the group box around three of them.
  int checkGrow = 0;
  for (int id : kCheckBoxes) {
    checkGrow = std::max(checkGrow, NeededWidth(item(id), measure) - WidthOf(PlaceOf(item(id))));
  }
  for (int id : kCheckBoxes) {
    RECT place = PlaceOf(item(id));
    place.right += std::max(checkGrow, 0);
    Place(item(id), place);
    rightmost = std::max(rightmost, static_cast<int>(place.right));
  }
  if (group != nullptr) {
    RECT place = PlaceOf(group);
    place.right =
        std::max(place.right + std::max(checkGrow, 0),
                 place.left + measure.Extent(WindowText(group)).cx + UnitsWide(dialog, 12));
    Place(group, place);
    rightmost = std::max(rightmost, static_cast<int>(place.right));
  }

  // The buttons' column, right of everything else, one width for all.
  int buttonWidth = WidthOf(firstButton);
  for (int id : kButtons) buttonWidth = std::max(buttonWidth, NeededWidth(item(id), measure));
  const int buttonsLeft = std::max(static_cast<int>(firstButton.left), rightmost + gap);
  for (int id : kButtons) {
    const RECT place = PlaceOf(item(id));
    Place(item(id), {buttonsLeft, place.top, buttonsLeft + buttonWidth, place.bottom});
  }

  const int grow = buttonsLeft + buttonWidth + margin - client.right;
  if (grow > 0) {
    RECT frame{};
    GetWindowRect(dialog, &frame);
    SetWindowPos(dialog, nullptr, 0, 0, WidthOf(frame) + grow, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void FitAboutBox(HWND dialog, HWND text) {
  const DialogFontContext measure(dialog);
  RECT place = PlaceOf(text);
  const int grow = measure.Extent(WindowText(text), DT_NOPREFIX).cx - WidthOf(place);
  if (grow <= 0) return;
  place.right += grow;
  Place(text, place);
  HWND ok = GetDlgItem(dialog, IDOK);
  RECT okPlace = PlaceOf(ok);
  OffsetRect(&okPlace, grow / 2, 0);
  Place(ok, okPlace);
  RECT frame{};
  GetWindowRect(dialog, &frame);
  SetWindowPos(dialog, nullptr, 0, 0, WidthOf(frame) + grow, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace tovarin
