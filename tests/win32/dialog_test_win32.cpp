// The settings dialog (2003) and the about box (131), run in this process from the module's
// own resources with the program's dialog procedures, against Wine's real registry.
//
// Modal runs are driven from a thread timer that fires inside the dialog's own message loop:
// each tick runs the next step of a script, and a dialog still open long after the script
// has run out is ended with kTimedOut so that a fault fails the test instead of hanging it.
#include <windows.h>
// windows.h first: commctrl.h and commdlg.h depend on it.
#include <commctrl.h>
#include <commdlg.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/screensaver_host.h"
#include "settings/settings.h"
#include "settings/settings_dialog_win32.h"
#include "tests/win32/gdi_count_win32.h"

namespace {

// DeleteKey removes this key before each fixture test, so running the suite discards whatever
// settings the current user had stored under it.
constexpr char kKeyPath[] = "Software\\Kelvo\\Tovarin";
// Negative, and different from the results 0 and 1 that the tests expect and from the -1 that
// DialogBoxParamA returns when it cannot create the dialog, so a timeout is recognisable in a
// failure message.
constexpr INT_PTR kTimedOut = -7;
const wchar_t kSettingsCaption[] = L"Tovarin\u306e\u8a2d\u5b9a";
const wchar_t kAboutCaption[] = L"Tovarin\u306b\u3064\u3044\u3066";

// --- The registry key, read and written with the raw API ------------------------------------

// Every value of the key; one that is not a 4-byte REG_DWORD shows as kNotADword.
constexpr DWORD kNotADword = 0xBADBAD;
// A missing key and a key without values both give an empty map, so a comparison with
// ExpectedValues fails in either case.
std::map<std::string, DWORD> StoredDwords() {
  std::map<std::string, DWORD> values;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return values;
  }
  for (DWORD index = 0;; ++index) {
    char name[64];
    // Both sizes are set again on each pass because RegEnumValueA overwrites them with the lengths
    // it found; left alone, a short name would shrink the room for the next one.
    DWORD nameSize = sizeof name;
    DWORD type = 0;
    BYTE data[64];
    DWORD dataSize = sizeof data;
    if (RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize) !=
        ERROR_SUCCESS) {
      break;
    }
    DWORD value = kNotADword;
    // The value is copied only when type and size both fit. Otherwise kNotADword stays in the map
    // and makes the comparison fail under the value's own name.
    if (type == REG_DWORD && dataSize == 4) std::memcpy(&value, data, 4);
    values[name] = value;
  }
  RegCloseKey(key);
  return values;
}

// The key is created when absent, so a test can seed values before the dialog has ever been
// opened. A failed ASSERT here leaves only this helper, not the calling test.
void SetValue(const char* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(key);
}

// An absent key or value is not an error: either way the value is gone afterwards, which is all
// the callers need.
void DeleteValue(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, name);
  RegCloseKey(key);
}

// The result is ignored because the key need not exist yet. RegDeleteKeyA removes the key's values
// with it but refuses a key that has subkeys.
void DeleteKey() { RegDeleteKeyA(HKEY_CURRENT_USER, kKeyPath); }

// The 26 values the key should hold, from the defaults with some overridden.
std::map<std::string, DWORD> ExpectedValues(const std::map<std::string, DWORD>& overrides = {}) {
  std::map<std::string, DWORD> expected;
  for (int i = 0; i < tovarin::kStoredValueCount; ++i) {
    tovarin::StoredValue stored = tovarin::StoredValueAt(i);
    expected[stored.name] = stored.defaultValue;
  }
  // Overrides are matched by name. A misspelt name would not replace a default but add one more
  // entry, and the comparison with StoredDwords would then fail.
  for (const auto& [name, value] : overrides) expected[name] = value;
  return expected;
}

// --- Fakes for the help engine and the colour chooser ---------------------------------------

struct HelpCall {
  HWND window;
  std::string file;
  UINT command;
  // Kept as the raw argument. The context help test later reads it as a pointer to pairs of
  // DWORDs, so it depends on that table outliving the call.
  ULONG_PTR data;
};
// Global because the hook is a plain function without a context argument. SetUp clears it, and
// tests that make several calls clear it in between.
std::vector<HelpCall> helpCalls;

// Answers TRUE, as a successful WinHelpA would, without opening a help window.
BOOL WINAPI RecordWinHelp(HWND window, LPCSTR file, UINT command, ULONG_PTR data) {
  helpCalls.push_back({window, file, command, data});
  return TRUE;
}

// What the chooser received, and what it answers: `chooserAnswer` with `chooserColor`, after
// writing `chooserCustomEdit` into custom colour 5 when set.
struct ChooserCall {
  CHOOSECOLORA record;
  // Copied out because the record holds only a pointer to the caller's array, whose contents
  // change after the call, starting with the fake's own edit.
  std::vector<COLORREF> customColors;
};
std::vector<ChooserCall> chooserCalls;
BOOL chooserAnswer = TRUE;
COLORREF chooserColor = 0;
std::optional<COLORREF> chooserCustomEdit;

// The copy comes first, so the recorded rgbResult and custom colours are what the dialog passed
// in, not the answer. The custom colour edit is applied even when the answer is FALSE, while
// rgbResult is written only on TRUE.
BOOL WINAPI FakeChooseColor(LPCHOOSECOLORA record) {
  chooserCalls.push_back({*record, {record->lpCustColors, record->lpCustColors + 16}});
  if (chooserCustomEdit) record->lpCustColors[5] = *chooserCustomEdit;
  if (chooserAnswer) record->rgbResult = chooserColor;
  return chooserAnswer;
}

// --- Running dialogs ------------------------------------------------------------------------

std::vector<std::function<void()>> scriptSteps;
// The timer callback takes no context either, so the script, its position and the dialog's handle
// are globals that RunModal resets before each run.
std::size_t nextStep = 0;
int idleTicks = 0;
HWND openDialog = nullptr;

// #32770 is the window class of standard dialogs; other top-level windows of the thread are passed
// over. TRUE keeps the enumeration going, so an about box and the settings dialog beneath it are
// both ended.
BOOL CALLBACK EndTimedOutDialog(HWND window, LPARAM) {
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  if (std::wstring(className) == L"#32770") EndDialog(window, kTimedOut);
  return TRUE;
}

// With 10 ms ticks, 300 idle ones are about three seconds after the last step. From tick 301 on,
// each tick ends the dialogs again until RunModal kills the timer.
void CALLBACK RunScriptStep(HWND, UINT, UINT_PTR, DWORD) {
  if (nextStep < scriptSteps.size()) {
    // Advance first: a step may open a nested modal loop in which later steps run.
    std::size_t step = nextStep++;
    // A step must not call RunModal itself: that would replace scriptSteps while one of its
    // functions is still running.
    scriptSteps[step]();
  } else if (++idleTicks > 300) {
    // Ends every dialog of this thread, nested ones included.
    EnumThreadWindows(GetCurrentThreadId(), EndTimedOutDialog, 0);
  }
}

// Set by RunModal before the dialog exists, because creating the dialog already sends it messages
// that ObserveDialog has to pass on.
DLGPROC observedProcedure = nullptr;
// Forwards to the procedure under test; only notes the dialog's handle.
INT_PTR CALLBACK ObserveDialog(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  // Noted before forwarding, so the handle is known by the time the procedure initialises the
  // dialog. A dialog that the procedure opens in turn does not come through here, so openDialog
  // keeps naming the outer one; OtherDialog finds the inner one.
  if (message == WM_INITDIALOG) openDialog = hDlg;
  return observedProcedure(hDlg, message, wParam, lParam);
}

// Runs dialog `resource` modally with `procedure` and the steps of `steps`, one per 10 ms
// tick; returns DialogBoxParamA's result.
INT_PTR RunModal(int resource, DLGPROC procedure, std::vector<std::function<void()>> steps) {
  // All the script state is in place before the timer starts, since the first tick can fire as
  // soon as the dialog's loop runs.
  scriptSteps = std::move(steps);
  nextStep = 0;
  idleTicks = 0;
  openDialog = nullptr;
  observedProcedure = procedure;
  // A timer without a window belongs to the thread: its WM_TIMER is dispatched by whichever modal
  // loop is running, nested ones included. The id is chosen by the system, so the returned one has
  // to go to KillTimer.
  UINT_PTR timer = SetTimer(nullptr, 0, 10, RunScriptStep);
  INT_PTR result =
      DialogBoxParamA(hMainInstance, MAKEINTRESOURCEA(resource), nullptr, ObserveDialog, 0);
  // The steps often capture the test's locals by reference, so the ticks must stop before RunModal
  // returns to that test.
  KillTimer(nullptr, timer);
  openDialog = nullptr;
  return result;
}

// Lets the queued messages of this thread run, as a dialog's loop would.
void PumpMessages() {
  // Returns once the queue is empty. There is no IsDialogMessage here, so Enter and Escape get no
  // dialog handling; tests that need those keys go through RunModal.
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Text beyond 255 characters is cut off, and a missing item reads as an empty string.
std::wstring ItemText(HWND hDlg, int id) {
  wchar_t text[256] = {};
  GetDlgItemTextW(hDlg, id, text, 256);
  return text;
}

std::wstring LocaleSeparator() {
  wchar_t separator[8] = {};
  // The returned length includes the terminating null, so 0 means failure and 1 an empty
  // separator; both fall back to a comma.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8) <= 1) return L",";
  return separator;
}

// Gives each test an absent registry key, zeroed settings and fake help and chooser functions. The
// dialog and the fakes communicate through globals, so anything a test adds to that state has to
// be reset here as well.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dialog templates are linked into the test executable, so the handle the dialogs load
    // them from has to be that of this process.
    hMainInstance = GetModuleHandleA(nullptr);
    DeleteKey();
    ::SaverSettings = {};
    helpCalls.clear();
    chooserCalls.clear();
    chooserAnswer = TRUE;
    chooserColor = 0;
    chooserCustomEdit.reset();
    // Both hooks are replaced before any dialog opens. The real colour chooser would run its own
    // modal loop and wait for a user.
    DialogWinHelp = RecordWinHelp;
    DialogChooseColor = FakeChooseColor;
  }
  void TearDown() override {
    // A modeless dialog has no modal loop that destroys it after IDOK, so the fixture does. This
    // happens while the fakes are still installed, before the real functions are put back.
    if (modeless_ != nullptr) DestroyWindow(modeless_);
    DialogWinHelp = WinHelpA;
    DialogChooseColor = ChooseColorA;
  }

  // Dialog 2003 without a modal loop, for looking at it and sending it messages.
  HWND OpenModeless() {
    // WM_INITDIALOG has been handled by the time this returns, so texts, checks and swatch can be
    // read at once. The result is null on failure, and one call per test is assumed because
    // TearDown destroys only the last window.
    modeless_ = CreateDialogParamA(hMainInstance, MAKEINTRESOURCEA(2003), nullptr,
                                   ScreenSaverConfigureDialog, 0);
    return modeless_;
  }

  HWND modeless_ = nullptr;
};

// --- The templates, as compiled into the module ---------------------------------------------

// One item of an extended dialog template, or the template's own header fields.
struct TemplateItem {
  // Extended templates store ids as 32 bits, so an item with id -1 reads as 0xFFFFFFFF, which is
  // kNoId.
  DWORD id;
  std::wstring className;  // upper case; ordinals 0x80-0x82 named
  DWORD style;
  // In dialog units, as written in the template, not pixels; they do not depend on the font or
  // display in use.
  short x, y, cx, cy;
  std::wstring text;  // "#100" for an ordinal
  DWORD exStyle;
  DWORD helpId;
};

// The font members from pointSize to typeface are filled only when the style includes DS_SETFONT
// and stay zero or empty otherwise.
struct DialogTemplate {
  DWORD helpId, exStyle, style;
  short x, y, cx, cy;
  std::wstring menu, windowClass, caption;
  WORD pointSize, weight;
  BYTE italic, charset;
  std::wstring typeface;
  std::vector<TemplateItem> items;
};

// A cursor over the raw resource bytes. Each read moves it on by the size of what was read, so
// calls have to follow the field order of the resource exactly; one wrong width shifts everything
// after it.
class TemplateReader {
 public:
  explicit TemplateReader(const BYTE* data) : at_(data) {}
  WORD Word() { return Take<WORD>(); }
  DWORD Dword() { return Take<DWORD>(); }
  short Short() { return Take<short>(); }
  BYTE Byte() { return Take<BYTE>(); }
  // A string, or "#n" for an ordinal, or "" for none.
  std::wstring NameOrOrdinal() {
    // The first word decides the form. 0xFFFF is followed by an ordinal, so FFFF 0080 gives
    // "#128". Zero ends the string before it starts and gives "". Anything else is already the
    // first character of a null-terminated string.
    WORD first = Word();
    if (first == 0xFFFF) return L"#" + std::to_wstring(Word());
    std::wstring text;
    for (WORD c = first; c != 0; c = Word()) text.push_back(static_cast<wchar_t>(c));
    return text;
  }
  // Items start on 4-byte boundaries counted from the start of the template, so an item after data
  // ending at offset 54 begins at 56. An offset already divisible by 4 stays put.
  void AlignDword(const BYTE* base) {
    while ((at_ - base) % 4 != 0) ++at_;
  }
  void Skip(std::size_t bytes) { at_ += bytes; }

 private:
  template <typename T>
  T Take() {
    T value;
    // Copied rather than read through a cast pointer, so the field need not be aligned for its
    // type.
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  const BYTE* at_;
};

// The ordinals are 0x80, 0x81 and 0x82 in decimal, as NameOrOrdinal writes them. Names are
// upper-cased because window class names do not depend on case; any other ordinal passes through
// unchanged.
std::wstring ClassName(std::wstring name) {
  if (name == L"#128") return L"BUTTON";
  if (name == L"#129") return L"EDIT";
  if (name == L"#130") return L"STATIC";
  for (wchar_t& c : name) c = static_cast<wchar_t>(towupper(c));
  return name;
}

// Empty both when the resource is not found and when it is not an extended template, so callers
// have to check before using the result.
std::optional<DialogTemplate> LoadTemplate(int id) {
  HRSRC found = FindResourceExA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(5) /* RT_DIALOG */,
                                MAKEINTRESOURCEA(id), MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
  if (found == nullptr) return std::nullopt;
  // A null module means the executable of the process, the same one FindResourceExA searched. The
  // resource is part of the mapped image, so nothing has to be released afterwards.
  const BYTE* base = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
  TemplateReader read(base);
  // An extended template starts with version 1 and then the signature 0xFFFF. The test relies on
  // the left operand being read first; on success the cursor stands on the help id.
  if (read.Word() != 1 || read.Word() != 0xFFFF) return std::nullopt;  // not DIALOGEX
  DialogTemplate dialog{};
  dialog.helpId = read.Dword();
  dialog.exStyle = read.Dword();
  dialog.style = read.Dword();
  // The item count sits between the style and the position, so it has to be read here although the
  // loop needs it only later.
  const WORD count = read.Word();
  dialog.x = read.Short();
  dialog.y = read.Short();
  dialog.cx = read.Short();
  dialog.cy = read.Short();
  dialog.menu = read.NameOrOrdinal();
  dialog.windowClass = read.NameOrOrdinal();
  dialog.caption = read.NameOrOrdinal();
  // Without DS_SETFONT these fields are absent from the resource, and reading them anyway would
  // consume the start of the first item.
  if (dialog.style & DS_SETFONT) {
    dialog.pointSize = read.Word();
    dialog.weight = read.Word();
    dialog.italic = read.Byte();
    dialog.charset = read.Byte();
    dialog.typeface = read.NameOrOrdinal();
  }
  for (WORD i = 0; i < count; ++i) {
    // Needed before every item, the first included: the strings and creation data before it end at
    // whatever offset their length gives.
    read.AlignDword(base);
    TemplateItem item{};
    item.helpId = read.Dword();
    item.exStyle = read.Dword();
    item.style = read.Dword();
    item.x = read.Short();
    item.y = read.Short();
    item.cx = read.Short();
    item.cy = read.Short();
    item.id = read.Dword();
    item.className = ClassName(read.NameOrOrdinal());
    item.text = read.NameOrOrdinal();
    // The inner call reads the byte count of the item's creation data and the outer one steps over
    // that many bytes. A count of 0 skips nothing.
    read.Skip(read.Word());
    dialog.items.push_back(item);
  }
  return dialog;
}

// The resource compiler gives dialog controls WS_CHILD and WS_VISIBLE by itself, so both show up
// in each compiled style.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kLabel = kChild | SS_RIGHT | SS_CENTERIMAGE;
constexpr DWORD kBox = kChild | WS_BORDER | WS_GROUP | WS_TABSTOP;
constexpr DWORD kCheck = kChild | BS_AUTOCHECKBOX | BS_VCENTER | WS_GROUP | WS_TABSTOP;
constexpr DWORD kPush = kChild | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP;
// The id -1 as an unsigned 32-bit value, carried by items that no code looks up by id: the group
// box and the about box's icon.
constexpr DWORD kNoId = 0xFFFFFFFF;

// Items are compared by position, because their order in the template is also the tab order and
// the stacking order.
void ExpectItems(const std::vector<TemplateItem>& actual,
                 const std::vector<TemplateItem>& expected) {
  // Checked first and fatally, so the loop cannot index past the end of a shorter list. It leaves
  // only this helper; the calling test goes on.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i) + ", id " + std::to_string(expected[i].id));
    EXPECT_EQ(actual[i].id, expected[i].id);
    EXPECT_EQ(actual[i].className, expected[i].className);
    EXPECT_EQ(actual[i].style, expected[i].style);
    EXPECT_EQ(actual[i].x, expected[i].x);
    EXPECT_EQ(actual[i].y, expected[i].y);
    EXPECT_EQ(actual[i].cx, expected[i].cx);
    EXPECT_EQ(actual[i].cy, expected[i].cy);
    EXPECT_EQ(actual[i].text, expected[i].text);
    // Compared with fixed zeros, so the last two numbers of each expected entry have no influence
    // on the result.
    EXPECT_EQ(actual[i].exStyle, 0u);
    EXPECT_EQ(actual[i].helpId, 0u);
  }
}

const wchar_t kMsPGothic[] = L"\uff2d\uff33 \uff30\u30b4\u30b7\u30c3\u30af";

// Ids 103 and 106 are missing from the list because the up-down controls are not in the template
// and exist only once the dialog has opened. The label of item 108 is split into two literals
// because C is a hexadecimal digit and "\x1eC" would be read as a single escape; the other letters
// are not hexadecimal digits and need no split.
TEST(DialogTemplates, SettingsDialogIsLaidOutExactly) {
  std::optional<DialogTemplate> dialog = LoadTemplate(2003);
  ASSERT_TRUE(dialog) << "no Japanese DIALOGEX 2003 in the module";
  EXPECT_EQ(dialog->helpId, 0u);
  EXPECT_EQ(dialog->exStyle, 0u);
  EXPECT_EQ(dialog->style, static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
                                              DS_CONTEXTHELP | DS_MODALFRAME | DS_SETFONT));
  EXPECT_EQ(dialog->x, 34);
  EXPECT_EQ(dialog->y, 56);
  EXPECT_EQ(dialog->cx, 192);
  EXPECT_EQ(dialog->cy, 200);
  EXPECT_EQ(dialog->menu, L"");
  EXPECT_EQ(dialog->windowClass, L"");
  EXPECT_EQ(dialog->caption, kSettingsCaption);
  EXPECT_EQ(dialog->pointSize, 9);
  EXPECT_EQ(dialog->weight, 0);
  EXPECT_EQ(dialog->italic, 0);
  EXPECT_EQ(dialog->charset, DEFAULT_CHARSET);
  EXPECT_EQ(dialog->typeface, kMsPGothic);

  // Labels end in "(", U+001E, the key's letter, U+001F, its half-width kana, ")".
  ExpectItems(
      dialog->items,
      {
          {102, L"STATIC", kLabel, 10, 10, 60, 15,
           L"\u6b69\u304f\u901f\u3055[msec](\x1eS\x1f\uff84)", 0, 0},
          {101, L"EDIT", kBox, 75, 10, 35, 15, L"", 0, 0},
          {105, L"STATIC", kLabel, 10, 35, 60, 15,
           L"\u5973\u5b50\u9ad8\u751f\u306e\u6570(\x1eG\x1f\uff77)", 0, 0},
          {104, L"EDIT", kBox, 75, 35, 35, 15, L"", 0, 0},
          {108, L"STATIC", kLabel, 10, 60, 60, 15,
           L"\u5236\u670d\u306e\u8272(\x1e"
           L"C\x1f\uff7f)",
           0, 0},
          {107, L"BUTTON", kPush | BS_BITMAP, 75, 60, 35, 15, L"", 0, 0},
          {109, L"BUTTON", kCheck, 20, 85, 70, 15, L"Pantyhose(\x1eP\x1f\uff7e)", 0, 0},
          {110, L"BUTTON", kCheck, 20, 110, 70, 15, L"Large Image(\x1eL\x1f\uff98)", 0, 0},
          {kNoId, L"BUTTON", kChild | BS_GROUPBOX | WS_GROUP, 10, 130, 108, 60, L"Action", 0, 0},
          {111, L"BUTTON", kCheck, 20, 140, 70, 15, L"\u5fae\u7b11\u3080(\x1eM\x1f\uff93)", 0, 0},
          {112, L"BUTTON", kCheck, 20, 155, 70, 15, L"\u3059\u3079\u308b(\x1eI\x1f\uff86)", 0, 0},
          {113, L"BUTTON", kCheck, 20, 170, 70, 15, L"\u98a8\u304c\u5439\u304f(\x1eW\x1f\uff83)", 0,
           0},
          {1, L"BUTTON", kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 126, 10, 54, 20, L"OK",
           0, 0},
          {2, L"BUTTON", kPush, 126, 40, 54, 20, L"Cancel", 0, 0},
          {115, L"BUTTON", kPush, 126, 70, 54, 20, L"About", 0, 0},
          {114, L"BUTTON", kPush, 126, 100, 54, 20, L"Help", 0, 0},
      });
}

// The style has no WS_VISIBLE either, which a modal dialog does not need: DialogBoxParamA shows
// the window regardless.
TEST(DialogTemplates, AboutBoxIsLaidOutExactly) {
  std::optional<DialogTemplate> dialog = LoadTemplate(131);
  ASSERT_TRUE(dialog) << "no Japanese DIALOGEX 131 in the module";
  EXPECT_EQ(dialog->helpId, 0u);
  EXPECT_EQ(dialog->exStyle, 0u);
  // No WS_SYSMENU: no close box.
  EXPECT_EQ(dialog->style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT));
  EXPECT_EQ(dialog->x, 16);
  EXPECT_EQ(dialog->y, 16);
  EXPECT_EQ(dialog->cx, 160);
  EXPECT_EQ(dialog->cy, 88);
  EXPECT_EQ(dialog->caption, kAboutCaption);
  EXPECT_EQ(dialog->pointSize, 9);
  EXPECT_EQ(dialog->weight, 0);
  EXPECT_EQ(dialog->italic, 0);
  EXPECT_EQ(dialog->charset, DEFAULT_CHARSET);
  EXPECT_EQ(dialog->typeface, kMsPGothic);
  ExpectItems(dialog->items, {
                                 {kNoId, L"STATIC", kChild | SS_ICON, 12, 6, 20, 20, L"#100", 0, 0},
                                 {1, L"BUTTON", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 52, 60, 54,
                                  18, L"OK", 0, 0},
                             });
}

// --- Opening ---------------------------------------------------------------------------------

TEST_F(DialogTest, FirstOpenCreatesTheDefaultsAndShowsThem) {
  // SetUp has deleted the key, so whatever the registry holds afterwards was written by opening
  // the dialog alone, without OK.
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);

  // The texts as the windows hold them. Wine passes the template's texts through the ANSI
  // code page for a dialog made with the ANSI functions, so they come out whole only under a
  // Japanese locale (code page 932); the Wine test run uses one.
  if (GetACP() == 932) {
    wchar_t caption[64] = {};
    GetWindowTextW(dialog, caption, 64);
    EXPECT_STREQ(caption, kSettingsCaption);
    EXPECT_EQ(ItemText(dialog, 102), L"\u6b69\u304f\u901f\u3055[msec](\x1eS\x1f\uff84)");
    EXPECT_EQ(ItemText(dialog, 113), L"\u98a8\u304c\u5439\u304f(\x1eW\x1f\uff83)");
  } else {
    // Printed instead of failed, so a run under another code page still checks the rest and its
    // log shows what was left out.
    std::printf("ANSI code page %u: Japanese window texts not checked\n", GetACP());
  }

  EXPECT_EQ(StoredDwords(), ExpectedValues());
  EXPECT_EQ(ItemText(dialog, 101), L"120");
  EXPECT_EQ(ItemText(dialog, 104), L"4");
  EXPECT_EQ(IsDlgButtonChecked(dialog, 109), BST_UNCHECKED);  // Pantyhose
  EXPECT_EQ(IsDlgButtonChecked(dialog, 110), BST_UNCHECKED);  // Large Image
  EXPECT_EQ(IsDlgButtonChecked(dialog, 111), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 112), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 113), BST_CHECKED);
  // WM_INITDIALOG answered 1: the focus is on the first tab stop.
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 101));

  struct UpDown {
    int id, buddy, minimum, maximum, position;
  };
  for (const UpDown& expected : {UpDown{103, 101, 0, 30000, 120}, UpDown{106, 104, 1, 16, 4}}) {
    SCOPED_TRACE("up-down " + std::to_string(expected.id));
    HWND upDown = GetDlgItem(dialog, expected.id);
    ASSERT_NE(upDown, nullptr);
    wchar_t className[32] = {};
    GetClassNameW(upDown, className, 32);
    EXPECT_STREQ(className, UPDOWN_CLASSW);
    HWND buddy = GetDlgItem(dialog, expected.buddy);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(upDown, UDM_GETBUDDY, 0, 0)), buddy);
    // Starting at -1 tells an unanswered message from a real answer; starting at 0 would look like
    // the correct minimum of the speed control.
    int minimum = -1, maximum = -1;
    SendMessageA(upDown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&minimum),
                 reinterpret_cast<LPARAM>(&maximum));
    EXPECT_EQ(minimum, expected.minimum);
    EXPECT_EQ(maximum, expected.maximum);
    // UDM_GETPOS returns the position in the low word and an error flag in the high word, so only
    // the low word is compared.
    EXPECT_EQ(LOWORD(SendMessageA(upDown, UDM_GETPOS, 0, 0)), expected.position);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(upDown, GWL_STYLE));
    // WS_BORDER is passed too, but the control takes it off its style and draws its own.
    const DWORD wanted = WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_SETBUDDYINT;
    EXPECT_EQ(style & wanted, wanted);
    // UDS_NOTHOUSANDS must be absent: the control then groups digits, so 1500 shows as "1,500"
    // where the separator is a comma. Reading the box back has to cope with that. Without UDS_WRAP
    // the position stops at the ends of the range.
    EXPECT_EQ(style & (UDS_ARROWKEYS | UDS_WRAP | UDS_NOTHOUSANDS | UDS_ALIGNLEFT), 0u);
    // Aligned right inside the box's former width, at its height.
    RECT buddyRect{}, upDownRect{};
    GetWindowRect(buddy, &buddyRect);
    GetWindowRect(upDown, &upDownRect);
    EXPECT_EQ(upDownRect.top, buddyRect.top);
    EXPECT_EQ(upDownRect.bottom, buddyRect.bottom);
    // The top and bottom edges match but the left edge lies further right, so the control takes
    // only the right-hand part of the box's former area.
    EXPECT_GT(upDownRect.left, buddyRect.left);
  }
}

TEST_F(DialogTest, ShowsStoredValuesAndOkWritesThemBack) {
  // Several values lie outside what the dialog can show or keep. ImageSize 2 has only a check box
  // to show it, and ColorSkirtR 511 is 0x1FF, whose low 8 bits are 255. Values not listed are
  // absent from the key and are expected to come back as defaults.
  const std::map<std::string, DWORD> stored = {
      {"Speed", 1500},     {"Girls", 9},       {"ColorMode", 1},         {"ImageSize", 2},
      {"ActionSmile", 0},  {"ActionSlip", 1},  {"ActionWind", 0},        {"ColorSkirtR", 511},
      {"ColorSkirtG", 34}, {"ColorSkirtB", 0}, {"UserColor3", 0x123456},
  };
  for (const auto& [name, value] : stored) SetValue(name.c_str(), value);

  std::wstring speedText, girlsText;
  std::vector<UINT> checks;
  INT_PTR result = RunModal(2003, ScreenSaverConfigureDialog, {[&] {
                              // Texts and checks are collected inside the step because the
                              // dialog's windows no longer exist once RunModal has returned.
                              speedText = ItemText(openDialog, 101);
                              girlsText = ItemText(openDialog, 104);
                              for (int id = 109; id <= 113; ++id)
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
  // In id order from 109 to 113 these follow ColorMode 1, ImageSize 2, ActionSmile 0, ActionSlip 1
  // and ActionWind 0.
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

// --- Ending ---------------------------------------------------------------------------------

struct EndingCase {
  // Becomes the suffix of the test's name, for which googletest accepts only letters, digits and
  // underscores.
  const char* name;
  std::function<void(HWND)> act;
  INT_PTR result;
  // True when this way of ending must store the settings; otherwise the key has to stay as the
  // first step left it.
  bool writes;
};

class DialogEnding : public DialogTest, public ::testing::WithParamInterface<EndingCase> {};

// Posted, not sent, so the keys pass through the dialog loop, whose IsDialogMessage turns Enter
// into the default button's command and Escape into IDCANCEL. The key-up value carries a repeat
// count of 1 and the two top bits that mark a key being released.
void PostKey(HWND window, WPARAM key) {
  PostMessageA(window, WM_KEYDOWN, key, 1);
  PostMessageA(window, WM_KEYUP, key, 0xC0000001);
}

TEST_P(DialogEnding, EndsWithItsCodeAndWritesOnlyOnOk) {
  // Seeded before opening so that the speed box shows 250. The later 7 exists only in the
  // registry, which makes it visible whether the ending wrote the dialog's values.
  SetValue("Speed", 250);
  chooserColor = RGB(10, 20, 30);
  chooserCustomEdit = RGB(1, 2, 3);
  INT_PTR result = RunModal(2003, ScreenSaverConfigureDialog,
                            {[] {
                               // A colour and a custom colour confirmed in the chooser, then the
                               // key disturbed: OK must restore it all, anything else must leave it
                               // be.
                               SendDlgItemMessageA(openDialog, 107, BM_CLICK, 0, 0);
                               SetValue("Speed", 7);
                               DeleteValue("UserColor3");
                             },
                             [] { GetParam().act(openDialog); }});

  EXPECT_EQ(result, GetParam().result);
  ASSERT_EQ(chooserCalls.size(), 1u);
  // The key when nothing is written: the disturbed speed, no UserColor3, and the default skirt
  // colour, although a new one had been confirmed in the chooser.
  std::map<std::string, DWORD> expected = ExpectedValues({{"Speed", 7}});
  expected.erase("UserColor3");
  if (GetParam().writes) {
    // After OK the speed comes back from the box, the colour is split into its three channels, and
    // the chooser's edit of entry 5 lands in UserColor5. UserColor3 is expected again with its
    // default because this map starts from all the defaults.
    expected = ExpectedValues({{"Speed", 250},
                               {"ColorSkirtR", 10},
                               {"ColorSkirtG", 20},
                               {"ColorSkirtB", 30},
                               {"UserColor5", RGB(1, 2, 3)}});
  }
  EXPECT_EQ(StoredDwords(), expected);
  // Holds for every ending, cancelled ones included: the swatch is released with the dialog and
  // the global handle is cleared.
  EXPECT_EQ(SwatchBitmap, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DialogEnding,
    ::testing::Values(
        EndingCase{"OkButton", [](HWND d) { SendDlgItemMessageA(d, IDOK, BM_CLICK, 0, 0); }, 1,
                   true},
        EndingCase{"EnterInSpeedBox", [](HWND d) { PostKey(GetDlgItem(d, 101), VK_RETURN); }, 1,
                   true},
        EndingCase{"EnterInWalkerBox", [](HWND d) { PostKey(GetDlgItem(d, 104), VK_RETURN); }, 1,
                   true},
        EndingCase{"CancelButton", [](HWND d) { SendDlgItemMessageA(d, IDCANCEL, BM_CLICK, 0, 0); },
                   0, false},
        EndingCase{"Escape", [](HWND d) { PostKey(GetDlgItem(d, 104), VK_ESCAPE); }, 0, false},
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

// Googletest finds this overload by the argument's type and uses it in failure messages. Without
// it the structure would be printed as raw bytes.
void PrintTo(const BoxCase& c, std::ostream* out) {
  *out << "speed box " << testing::PrintToString(std::wstring(c.speedText)) << ", walker box "
       << testing::PrintToString(std::wstring(c.girlsText));
}

class NumberBoxes : public DialogTest, public ::testing::WithParamInterface<BoxCase> {};

// Setting the text directly bypasses the up-down control, so 45000 reaches the dialog although the
// control's range ends at 30000. The procedure is called without a loop; IDOK alone as wParam
// means a click, since BN_CLICKED is 0.
TEST_P(NumberBoxes, OkStoresWhatTheBoxesHold) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  SetDlgItemTextW(dialog, 101, GetParam().speedText);
  SetDlgItemTextW(dialog, 104, GetParam().girlsText);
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
                             BoxCase{L"4294967296", L"7", 0, 7}));

class StoredSpeeds : public DialogTest, public ::testing::WithParamInterface<DWORD> {};

// Opening and confirming must not alter a speed that the up-down control cannot represent. The
// cases lie on both sides of 1000, where grouping starts, of the control's limit of 30000, and of
// the 15, 16 and 32 bit limits.
TEST_P(StoredSpeeds, OkWithoutChangeKeepsTheStoredSpeed) {
  SetValue("Speed", GetParam());
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  // Read before OK, so a failure message can show whether the value was already lost on display or
  // only on reading it back.
  const std::wstring shown = ItemText(dialog, 101);
  ScreenSaverConfigureDialog(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(StoredDwords()["Speed"], GetParam()) << "box showed " << testing::PrintToString(shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredSpeeds,
                         ::testing::Values(0u, 1u, 999u, 1000u, 1500u, 30000u, 30001u, 32767u,
                                           32768u, 40000u, 65535u, 65536u, 100000u, 4294967295u));

struct StepCase {
  const wchar_t* typed;
  // True clicks the upper arrow, which raises the value, and false the lower one.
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
  // The arrows are stacked, each taking half the height: with a client height of 24 the click
  // lands at y 6 for up and y 18 for down.
  const LPARAM at = MAKELPARAM(client.right / 2, up ? client.bottom / 4 : client.bottom * 3 / 4);
  SendMessageA(upDown, WM_LBUTTONDOWN, MK_LBUTTON, at);
  // The release follows at once, so the control does not start repeating the step as it does while
  // an arrow is held.
  SendMessageA(upDown, WM_LBUTTONUP, 0, at);
}

// Stepping makes the control rewrite the box in its own format: 999 stepped up becomes 1000, now
// with a separator. At the ends nothing moves, so 30000 stepped up and 0 stepped down keep their
// values.
TEST_P(SpeedStepping, SteppedValueSurvivesOk) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  SetDlgItemTextW(dialog, 101, GetParam().typed);
  ClickArrow(GetDlgItem(dialog, 103), GetParam().up);
  const std::wstring shown = ItemText(dialog, 101);
  // Checking the shown text first separates a step that went wrong from a value lost in storing.
  EXPECT_EQ(tovarin::ParseNumberBoxText(shown, LocaleSeparator()), GetParam().speed) << shown;
  ScreenSaverConfigureDialog(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(StoredDwords()["Speed"], GetParam().speed) << "box showed " << shown.c_str();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpeedStepping,
    ::testing::Values(StepCase{L"999", true, 1000}, StepCase{L"1499", true, 1500},
                      StepCase{L"1501", false, 1500}, StepCase{L"29999", true, 30000},
                      StepCase{L"30000", true, 30000}, StepCase{L"0", false, 0}));

TEST(ParseNumberBoxText, ReadsPlainAndGroupedNumbers) {
  struct Case {
    const wchar_t* text;
    const wchar_t* separator;
    std::uint32_t value;
  };
  // The rows fix the rules: blanks around the number are accepted, a separator must stand between
  // digits, the size of the groups is not checked, and anything else gives 0. The largest value is
  // 4294967295; 4,294,967,296 is one more, no longer fits 32 bits and also gives 0.
  for (const Case& c : {
           Case{L"1500", L",", 1500},
           Case{L"1,500", L",", 1500},
           Case{L"30,000", L",", 30000},
           Case{L"1,234,567", L",", 1234567},
           Case{L"12,34,567", L",", 1234567},  // grouping varies by locale
           Case{L"  42 ", L",", 42},
           Case{L"1.500", L".", 1500},
           Case{L"1\u00a0500", L"\u00a0", 1500},
           Case{L"1'500", L"'", 1500},
           Case{L"1ab500", L"ab", 1500},  // a separator of several characters
           Case{L"4294967295", L",", 4294967295u},
           Case{L"4,294,967,296", L",", 0},  // beyond 32 bits
           Case{L"99999999999999999999", L",", 0},
           Case{L"", L",", 0},
           Case{L"   ", L",", 0},
           Case{L",500", L",", 0},
           Case{L"1,", L",", 0},
           Case{L"1,,500", L",", 0},
           Case{L"1.500", L",", 0},  // another locale's separator
           Case{L"1 500", L",", 0},
           Case{L"-5", L",", 0},
           Case{L"+5", L",", 0},
           Case{L"0x10", L",", 0},
           Case{L"12a", L",", 0},
           Case{L"1500", L"", 1500},
       }) {
    EXPECT_EQ(tovarin::ParseNumberBoxText(c.text, c.separator), c.value)
        << "text \"" << testing::PrintToString(std::wstring(c.text)) << "\"";
  }
}

// --- The colour swatch and the chooser --------------------------------------------------------

struct Pixels {
  int width = 0, height = 0;
  std::vector<COLORREF> colors;  // row by row from the top
  // The caller keeps x below width and y below height. With a width of 33, At(5, 5) reads element
  // 5 * 33 + 5 = 170.
  COLORREF At(int x, int y) const { return colors[static_cast<std::size_t>(y * width + x)]; }
};

Pixels ReadBitmap(HBITMAP bitmap) {
  Pixels pixels;
  BITMAP info{};
  // A handle that is not a bitmap gives an empty result with width and height 0, so callers should
  // check the size before calling At.
  if (GetObjectA(bitmap, sizeof info, &info) == 0) return pixels;
  pixels.width = info.bmWidth;
  pixels.height = info.bmHeight;
  BITMAPINFO request{};
  request.bmiHeader.biSize = sizeof request.bmiHeader;
  request.bmiHeader.biWidth = info.bmWidth;
  // A negative height asks for the rows from the top down, so the first element is the top left
  // pixel. A positive one would deliver the picture upside down.
  request.bmiHeader.biHeight = -info.bmHeight;
  request.bmiHeader.biPlanes = 1;
  // At 32 bits a pixel fills exactly one DWORD and rows need no padding, which lets the buffer be
  // width times height elements.
  request.bmiHeader.biBitCount = 32;
  request.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> bgrx(static_cast<std::size_t>(info.bmWidth * info.bmHeight));
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, bitmap, 0, static_cast<UINT>(info.bmHeight), bgrx.data(), &request,
            DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  // The bitmap data has red in bits 16 to 23 and blue in the low byte, while COLORREF has them the
  // other way round: 0x00C82860 becomes RGB(200, 40, 96), which is 0x006028C8.
  for (DWORD p : bgrx) pixels.colors.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
  return pixels;
}

TEST_F(DialogTest, SwatchIsTheSkirtColorWithADashedTopAndLeftEdge) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  HWND button = GetDlgItem(dialog, 107);
  const HBITMAP first = SwatchBitmap;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ReadBitmap(first).At(5, 5), RGB(0, 0, 255));  // the default pure blue

  // Three different channel values, so that swapped red and blue would be noticed, which a grey
  // would hide.
  const COLORREF color = RGB(200, 40, 96);
  ::SaverSettings.SkirtColor = color;
  UpdateColorSwatch(dialog);

  EXPECT_EQ(GetObjectType(first), 0u) << "the previous swatch was not deleted";
  EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageA(button, BM_GETIMAGE, IMAGE_BITMAP, 0)),
            SwatchBitmap);
  RECT client{};
  GetClientRect(button, &client);
  const Pixels pixels = ReadBitmap(SwatchBitmap);
  // The swatch is smaller than the button's client area by one border width on each side; with a
  // border of 1 pixel that is 2 pixels less in each direction.
  ASSERT_EQ(pixels.width, client.right - 2 * GetSystemMetrics(SM_CXBORDER));
  ASSERT_EQ(pixels.height, client.bottom - 2 * GetSystemMetrics(SM_CYBORDER));
  // The size must leave room for at least one dash and one gap on each edge, and an empty bitmap
  // must stop the test before its pixels are read.
  ASSERT_GT(pixels.width, 4);
  ASSERT_GT(pixels.height, 4);

  // Fill everywhere but the top row and the left column, which hold the dashed outline:
  // the colour with white in the gaps.
  int fillMismatches = 0;
  for (int y = 1; y < pixels.height; ++y) {
    // Mismatches are counted and checked once, so a wrong fill gives one failure instead of one
    // for each pixel.
    for (int x = 1; x < pixels.width; ++x) fillMismatches += pixels.At(x, y) != color;
  }
  EXPECT_EQ(fillMismatches, 0);
  // An edge passes when it contains both the swatch colour and white and nothing else. The exact
  // dash pattern is left open. The corner pixel belongs to both edges.
  auto expectDashed = [&](std::vector<COLORREF> edge, const char* which) {
    int dashes = 0, gaps = 0, others = 0;
    for (COLORREF c : edge) {
      dashes += c == color;
      gaps += c == RGB(255, 255, 255);
      others += c != color && c != RGB(255, 255, 255);
    }
    EXPECT_GT(dashes, 0) << which;
    EXPECT_GT(gaps, 0) << which;
    EXPECT_EQ(others, 0) << which;
  };
  std::vector<COLORREF> top, left;
  for (int x = 0; x < pixels.width; ++x) top.push_back(pixels.At(x, 0));
  for (int y = 0; y < pixels.height; ++y) left.push_back(pixels.At(0, y));
  expectDashed(top, "top row");
  expectDashed(left, "left column");
}

// The colour button with its BM_SETIMAGE kept from the control: the version 6 button of
// Wine's comctl32 keeps a copy of every image it is given and frees only the last (on
// destruction), which would count 200 bitmaps that are not the dialog's. The button then
// holds the image handle the dialog gave it, as BM_GETIMAGE reports it.
WNDPROC buttonProcedure = nullptr;
// Stands in for the control's own image slot while KeepImageFromButton is installed, so it has to
// be filled before the first message reaches that procedure.
LPARAM buttonImage = 0;
LRESULT CALLBACK KeepImageFromButton(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Returns the previous handle, as BM_SETIMAGE does, so code that frees what the message returns
  // works the same with this procedure.
  if (message == BM_SETIMAGE) return std::exchange(buttonImage, lParam);
  if (message == BM_GETIMAGE) return buttonImage;
  return CallWindowProcA(buttonProcedure, hwnd, message, wParam, lParam);
}

TEST_F(DialogTest, SwatchRebuildsKeepGdiObjectsConstant) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  HWND button = GetDlgItem(dialog, 107);
  // Taken before the procedure is replaced; afterwards the question would be answered from
  // buttonImage itself, and the first rebuild would not get the original swatch back.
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
  // Ten brushes created and deleted show that the counter does react. Otherwise a counter stuck at
  // one number would let the leak check below pass for nothing.
  std::vector<HBRUSH> leaked;
  for (int i = 0; i < 10; ++i) leaked.push_back(CreateSolidBrush(RGB(i, 0, 0)));
  EXPECT_EQ(LiveGdiObjects(), before + 10);
  for (HBRUSH brush : leaked) DeleteObject(brush);
  EXPECT_EQ(LiveGdiObjects(), before);

  // Begins with the swatch of the warm-up call, so after the loop it holds 201 handles, the
  // current one last.
  std::vector<HBITMAP> swatches{SwatchBitmap};
  for (int i = 0; i < 200; ++i) {
    chooserColor = RGB(i, 255 - i, i / 2);
    PickSkirtColor(dialog);
    PumpMessages();  // the button repaints between rebuilds
    swatches.push_back(SwatchBitmap);
  }
  EXPECT_EQ(chooserCalls.size(), 201u);
  // The last pass has i = 199, which gives 255 - 199 = 56 for green and 199 / 2 = 99 for blue. The
  // 201 chooser calls above are the 200 passes and the warm-up.
  EXPECT_EQ(::SaverSettings.SkirtColor, RGB(199, 56, 99));
  EXPECT_EQ(reinterpret_cast<HBITMAP>(buttonImage), SwatchBitmap);
  EXPECT_EQ(LiveGdiObjects(), before);
  int alive = 0;
  // GetObjectType answers 0 for a handle that is no longer a GDI object, so the sum counts the
  // swatches still in existence.
  for (HBITMAP swatch : swatches) alive += GetObjectType(swatch) != 0;
  EXPECT_EQ(alive, 1) << "only the current swatch should be left";
}

TEST_F(DialogTest, ChooserGetsTheColorAndCustomColorsAndMayBeCancelled) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  ::SaverSettings.SkirtColor = RGB(1, 2, 3);
  const HBITMAP before = SwatchBitmap;

  chooserAnswer = FALSE;
  chooserCustomEdit = RGB(9, 9, 9);
  // The low word is the button's id and the zero high word is BN_CLICKED, so this takes the same
  // path as a click.
  EXPECT_EQ(ScreenSaverConfigureDialog(dialog, WM_COMMAND, 107, 0), 1);
  ASSERT_EQ(chooserCalls.size(), 1u);
  // Refers into chooserCalls, so it must not be used after the next PickSkirtColor, whose call
  // appends an element and may move the others.
  const CHOOSECOLORA& record = chooserCalls[0].record;
  // Nine fields of 4 bytes, which is the structure's size in a 32-bit build; with 64-bit pointers
  // it would be larger.
  EXPECT_EQ(record.lStructSize, 36u);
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
  EXPECT_EQ(::SaverSettings.SkirtColor, RGB(1, 2, 3));
  EXPECT_EQ(SwatchBitmap, before);
  EXPECT_EQ(::SaverSettings.CustomColors[5], RGB(9, 9, 9));

  chooserAnswer = TRUE;
  chooserColor = RGB(40, 50, 60);
  PickSkirtColor(dialog);
  // The fake records the colours before applying its edit, so this (9, 9, 9) comes from the
  // settings and shows that the edit outlived the cancelled call.
  EXPECT_EQ(chooserCalls[1].customColors[5], RGB(9, 9, 9));
  EXPECT_EQ(::SaverSettings.SkirtColor, RGB(40, 50, 60));
  EXPECT_NE(SwatchBitmap, before);
  EXPECT_EQ(ReadBitmap(SwatchBitmap).At(3, 3), RGB(40, 50, 60));
}

// --- Help -------------------------------------------------------------------------------------

TEST_F(DialogTest, ContextHelpGivesEachControlItsOwnTopic) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  // In the order of the dialog's help table. The order matters because each control is expected to
  // get the rest of the table from its own entry on, not only its own pair.
  const std::vector<std::pair<int, DWORD>> topics = {
      {101, 1200}, {103, 1200}, {102, 1200}, {104, 1210}, {106, 1210}, {105, 1210},
      {107, 1220}, {108, 1220}, {109, 1230}, {110, 1240}, {111, 1250}, {112, 1260},
      {113, 1270}, {1, 1280},   {2, 1290},   {115, 1300}, {114, 1310}};
  for (std::size_t index = 0; index < topics.size(); ++index) {
    const int id = topics[index].first;
    SCOPED_TRACE("control " + std::to_string(id));
    HWND control = GetDlgItem(dialog, id);
    ASSERT_NE(control, nullptr);
    helpCalls.clear();
    EXPECT_EQ(ScreenSaverConfigureDialog(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control),
                                         MAKELPARAM(10, 10)),
              0);
    // The fields are size, kind of request, control id, control window, context id and mouse
    // position. The dialog gets the control through this structure here and through wParam for
    // WM_CONTEXTMENU.
    HELPINFO info{sizeof info, HELPINFO_WINDOW, id, control, 0, {10, 10}};
    EXPECT_EQ(ScreenSaverConfigureDialog(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), 0);
    ASSERT_EQ(helpCalls.size(), 2u);
    const UINT commands[] = {HELP_CONTEXTMENU, HELP_WM_HELP};
    for (int call = 0; call < 2; ++call) {
      EXPECT_EQ(helpCalls[call].window, control);
      EXPECT_EQ(helpCalls[call].file, "TOVARIN.HLP");
      EXPECT_EQ(helpCalls[call].command, commands[call]);
      // The table from the control's own pair on, to the (0, 0) end.
      const DWORD* pairs = reinterpret_cast<const DWORD*>(helpCalls[call].data);
      ASSERT_NE(pairs, nullptr);
      std::vector<std::pair<int, DWORD>> rest;
      // The limit of 40 ends the walk if the closing pair is missing; the 17 topics stay well
      // below it. For control 101 all 17 pairs are read, for control 114 only its own.
      for (; pairs[0] != 0 && rest.size() < 40; pairs += 2) {
        rest.emplace_back(static_cast<int>(pairs[0]), pairs[1]);
      }
      EXPECT_EQ(pairs[1], 0u);
      const std::vector<std::pair<int, DWORD>> tail(topics.begin() + index, topics.end());
      EXPECT_EQ(rest, tail);
    }
  }
}

TEST_F(DialogTest, WindowsWithoutATopicCallNoHelp) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  // Looked up by class and caption because its id of -1 does not single it out. The caption is
  // plain ASCII, so it is the same under any ANSI code page.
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
  // Sent to the dialog, not the group box, because a group box is transparent to hit tests and a
  // real click falls through to its parent. Default handling of the button release then produces
  // the WM_CONTEXTMENU.
  SendMessageA(dialog, WM_RBUTTONUP, 0, MAKELPARAM(inside.x, inside.y));
  PumpMessages();
  EXPECT_TRUE(helpCalls.empty());
}

TEST_F(DialogTest, HelpButtonOpensTheContents) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ScreenSaverConfigureDialog(dialog, WM_COMMAND, MAKEWPARAM(114, BN_CLICKED), 0), 0);
  ASSERT_EQ(helpCalls.size(), 1u);
  EXPECT_EQ(helpCalls[0].window, dialog);
  EXPECT_EQ(helpCalls[0].file, "TOVARIN.HLP");
  EXPECT_EQ(helpCalls[0].command, static_cast<UINT>(HELP_FINDER));
  EXPECT_EQ(helpCalls[0].data, 0u);
  // Any other command does nothing and answers 0.
  EXPECT_EQ(ScreenSaverConfigureDialog(dialog, WM_COMMAND, 999, 0), 0);
  EXPECT_EQ(helpCalls.size(), 1u);
  EXPECT_TRUE(chooserCalls.empty());
}

// --- The about box ----------------------------------------------------------------------------

TEST_F(DialogTest, AboutBoxClosesOnlyThroughOk) {
  bool openAfterAttempts = false;
  // Posted messages are taken from the queue before timer ticks, so each attempt has been handled
  // when the next step runs. Had one of them closed the box, the last step would not run and
  // openAfterAttempts would stay false.
  INT_PTR result = RunModal(131, AboutDialog,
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

struct DialogSearch {
  // Carries the window to leave out and the result through the single LPARAM of the enumeration
  // callback; found has to start as null.
  HWND known, found;
};

BOOL CALLBACK FindOtherDialog(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<DialogSearch*>(data);
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  if (window != search->known && std::wstring(className) == L"#32770") search->found = window;
  // Returns FALSE once a dialog has been found, which stops the enumeration and keeps the first
  // match.
  return search->found == nullptr;
}

// A dialog of this thread other than `known`, or null.
HWND OtherDialog(HWND known) {
  DialogSearch search{known, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), FindOtherDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The two steps interleave. The first blocks inside the About click, the second runs from the
// timer in the about box's loop and closes it, and then the first goes on and cancels the settings
// dialog, which gives the result 0.
TEST_F(DialogTest, AboutButtonShowsTheAboutBoxOverTheDialog) {
  HWND settings = nullptr, about = nullptr, owner = nullptr;
  bool settingsOpenAfter = false, looksLikeAboutBox = false;
  INT_PTR result = RunModal(2003, ScreenSaverConfigureDialog,
                            {[&] {
                               settings = openDialog;
                               // Runs the about box's loop, in which the next step runs.
                               SendDlgItemMessageA(openDialog, 115, BM_CLICK, 0, 0);
                               // Evaluated after the click has returned, so it tells whether the
                               // settings dialog outlived the about box.
                               settingsOpenAfter = IsWindow(settings) && IsWindowVisible(settings);
                               SendDlgItemMessageA(settings, IDCANCEL, BM_CLICK, 0, 0);
                             },
                             [&] {
                               about = OtherDialog(settings);
                               // Without an about box there is nothing to press. The assertion
                               // after RunModal reports it, and a dialog left open is ended by the
                               // idle ticks.
                               if (about == nullptr) return;
                               // The owner is read while the box is open; an owned box stays above
                               // its owner, and the modal loop disables that owner.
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
