// The settings dialog and the about box, run in this process from the module's
// own resources with the program's dialog procedures, against Wine's real registry, in
// Japanese and in English.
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
#include <string_view>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "core/sprite_assets.h"
#include "core/version.h"
#include "tests/win32/gdi_count.h"
#include "win32/access_keys.h"
#include "win32/dialog_language.h"
#include "win32/help.h"
#include "win32/resource_ids.h"
#include "win32/scrnsave/host.h"
#include "win32/settings_dialog.h"
#include "win32/system_calls.h"

namespace {

using tovarin::AboutDialog;
using tovarin::Calls;
using tovarin::DialogLanguage;
using tovarin::DialogState;
using tovarin::Help;
using tovarin::HelpWindowText;
using tovarin::kHelpPopupClass;
using tovarin::kHelpWindowClass;
using tovarin::LoadDialogTemplate;
using tovarin::LoadLanguageString;
using tovarin::PickSkirtColor;
using tovarin::UpdateColorSwatch;
using tovarin::WinHelpAvailable;

constexpr char kKeyPath[] = "Software\\Kelvo\\Tovarin";
constexpr INT_PTR kTimedOut = -7;
const wchar_t kSettingsCaption[] = L"Tovarin\u306e\u8a2d\u5b9a";
const wchar_t kAboutCaption[] = L"Tovarin\u306b\u3064\u3044\u3066";
constexpr LANGID kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
constexpr LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr LANGID kGerman = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);

// The interface language that the dialogs see; set by each test.
LANGID uiLanguage = kJapanese;
LANGID WINAPI TestUiLanguage() { return uiLanguage; }

// --- The registry key, read and written with the raw API ------------------------------------

// Every value of the key; one that is not a 4-byte REG_DWORD shows as kNotADword.
constexpr DWORD kNotADword = 0xBADBAD;
std::map<std::string, DWORD> StoredDwords() {
  std::map<std::string, DWORD> values;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return values;
  }
  for (DWORD index = 0;; ++index) {
    char name[64];
    DWORD nameSize = sizeof name;
    DWORD type = 0;
    BYTE data[64];
    DWORD dataSize = sizeof data;
    if (RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize) !=
        ERROR_SUCCESS) {
      break;
    }
    DWORD value = kNotADword;
    if (type == REG_DWORD && dataSize == 4) std::memcpy(&value, data, 4);
    values[name] = value;
  }
  RegCloseKey(key);
  return values;
}

void SetValue(const char* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(key);
}

void DeleteValue(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, name);
  RegCloseKey(key);
}

void DeleteKey() { RegDeleteKeyA(HKEY_CURRENT_USER, kKeyPath); }

// The 26 values the key should hold, from the defaults with some overridden.
std::map<std::string, DWORD> ExpectedValues(const std::map<std::string, DWORD>& overrides = {}) {
  std::map<std::string, DWORD> expected;
  for (int i = 0; i < tovarin::kStoredValueCount; ++i) {
    tovarin::StoredValue stored = tovarin::StoredValueAt(i);
    expected[stored.name] = stored.defaultValue;
  }
  for (const auto& [name, value] : overrides) expected[name] = value;
  return expected;
}

// --- Fakes for the help engine and the colour chooser ---------------------------------------

struct HelpCall {
  HWND window;
  std::string file;
  UINT command;
  ULONG_PTR data;
};
std::vector<HelpCall> helpCalls;

BOOL WINAPI RecordWinHelp(HWND window, LPCSTR file, UINT command, ULONG_PTR data) {
  helpCalls.push_back({window, file, command, data});
  return TRUE;
}

// What the chooser received, and what it answers: `chooserAnswer` with `chooserColor`, after
// writing `chooserCustomEdit` into custom colour 5 when set.
struct ChooserCall {
  CHOOSECOLORA record;
  std::vector<COLORREF> customColors;
};
std::vector<ChooserCall> chooserCalls;
BOOL chooserAnswer = TRUE;
COLORREF chooserColor = 0;
std::optional<COLORREF> chooserCustomEdit;

BOOL WINAPI FakeChooseColor(LPCHOOSECOLORA record) {
  chooserCalls.push_back({*record, {record->lpCustColors, record->lpCustColors + 16}});
  if (chooserCustomEdit) record->lpCustColors[5] = *chooserCustomEdit;
  if (chooserAnswer) record->rgbResult = chooserColor;
  return chooserAnswer;
}

// --- Running dialogs ------------------------------------------------------------------------

std::vector<std::function<void()>> scriptSteps;
std::size_t nextStep = 0;
int idleTicks = 0;
HWND openDialog = nullptr;

BOOL CALLBACK EndTimedOutDialog(HWND window, LPARAM) {
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  if (std::wstring(className) == L"#32770") EndDialog(window, kTimedOut);
  return TRUE;
}

void CALLBACK RunScriptStep(HWND, UINT, UINT_PTR, DWORD) {
  if (nextStep < scriptSteps.size()) {
    // Advance first: a step may open a nested modal loop in which later steps run.
    std::size_t step = nextStep++;
    scriptSteps[step]();
  } else if (++idleTicks > 300) {
    // Ends every dialog of this thread, nested ones included.
    EnumThreadWindows(GetCurrentThreadId(), EndTimedOutDialog, 0);
  }
}

DLGPROC observedProcedure = nullptr;
// Forwards to the procedure under test; only notes the dialog's handle.
INT_PTR CALLBACK ObserveDialog(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) openDialog = hDlg;
  return observedProcedure(hDlg, message, wParam, lParam);
}

// Runs dialog `resource` in the dialogs' language modally with `procedure` and the steps of
// `steps`, one per 10 ms tick; returns DialogBoxIndirectParamW's result.
INT_PTR RunModal(int resource, DLGPROC procedure, std::vector<std::function<void()>> steps) {
  scriptSteps = std::move(steps);
  nextStep = 0;
  idleTicks = 0;
  openDialog = nullptr;
  observedProcedure = procedure;
  UINT_PTR timer = SetTimer(nullptr, 0, 10, RunScriptStep);
  INT_PTR result = DialogBoxIndirectParamW(
      hMainInstance, LoadDialogTemplate(resource, DialogLanguage()), nullptr, ObserveDialog, 0);
  KillTimer(nullptr, timer);
  openDialog = nullptr;
  return result;
}

// Lets the queued messages of this thread run, as a dialog's loop would.
void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

std::wstring ItemText(HWND hDlg, int id) {
  wchar_t text[256] = {};
  GetDlgItemTextW(hDlg, id, text, 256);
  return text;
}

bool IsClassW(HWND window, const wchar_t* name) {
  wchar_t className[32] = {};
  GetClassNameW(window, className, 32);
  return lstrcmpiW(className, name) == 0;
}

HWND GroupBoxOf(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if ((GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX) return child;
  }
  return nullptr;
}

std::wstring WindowTextOf(HWND window) {
  wchar_t text[4096] = {};
  GetWindowTextW(window, text, 4096);
  return text;
}

struct DialogSearch {
  HWND known, found;
};

BOOL CALLBACK FindOtherDialog(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<DialogSearch*>(data);
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  if (window != search->known && std::wstring(className) == L"#32770") search->found = window;
  return search->found == nullptr;
}

// A dialog of this thread other than `known`, or null.
HWND OtherDialog(HWND known) {
  DialogSearch search{known, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), FindOtherDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring LocaleSeparator() {
  wchar_t separator[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8) <= 1) return L",";
  return separator;
}

// A number box's text as OK reads it.
DWORD BoxValue(const std::wstring& text) {
  return tovarin::ParseGroupedNumber(text, LocaleSeparator()).value_or(0);
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hMainInstance = GetModuleHandleA(nullptr);
    DeleteKey();
    DialogState().settings = {};
    helpCalls.clear();
    chooserCalls.clear();
    chooserAnswer = TRUE;
    chooserColor = 0;
    chooserCustomEdit.reset();
    Calls().winHelp = RecordWinHelp;
    Calls().chooseColor = FakeChooseColor;
    uiLanguage = kJapanese;
    Calls().uiLanguage = TestUiLanguage;
  }
  void TearDown() override {
    if (modeless_ != nullptr) DestroyWindow(modeless_);
    Calls() = tovarin::SystemDefaults();
  }

  // The settings dialog in the dialogs' language without a modal loop, for looking at it and
  // sending it messages.
  HWND OpenModeless() {
    modeless_ = CreateDialogIndirectParamW(
        hMainInstance, LoadDialogTemplate(TOVARIN_IDD_SETTINGS, DialogLanguage()), nullptr,
        ScreenSaverConfigureDialog, 0);
    return modeless_;
  }

  HWND modeless_ = nullptr;
};

// --- The templates, as compiled into the module ---------------------------------------------

// One item of an extended dialog template, or the template's own header fields.
struct TemplateItem {
  DWORD id;
  std::wstring className;  // upper case; ordinals 0x80-0x82 named
  DWORD style;
  short x, y, cx, cy;
  std::wstring text;  // "#100" for an ordinal
  DWORD exStyle;
  DWORD helpId;
};

struct DialogTemplate {
  DWORD helpId, exStyle, style;
  short x, y, cx, cy;
  std::wstring menu, windowClass, caption;
  WORD pointSize, weight;
  BYTE italic, charset;
  std::wstring typeface;
  std::vector<TemplateItem> items;
};

class TemplateReader {
 public:
  explicit TemplateReader(const BYTE* data) : at_(data) {}
  WORD Word() { return Take<WORD>(); }
  DWORD Dword() { return Take<DWORD>(); }
  short Short() { return Take<short>(); }
  BYTE Byte() { return Take<BYTE>(); }
  // A string, or "#n" for an ordinal, or "" for none.
  std::wstring NameOrOrdinal() {
    WORD first = Word();
    if (first == 0xFFFF) return L"#" + std::to_wstring(Word());
    std::wstring text;
    for (WORD c = first; c != 0; c = Word()) text.push_back(static_cast<wchar_t>(c));
    return text;
  }
  void AlignDword(const BYTE* base) {
    while ((at_ - base) % 4 != 0) ++at_;
  }
  void Skip(std::size_t bytes) { at_ += bytes; }

 private:
  template <typename T>
  T Take() {
    T value;
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  const BYTE* at_;
};

std::wstring ClassName(std::wstring name) {
  if (name == L"#128") return L"BUTTON";
  if (name == L"#129") return L"EDIT";
  if (name == L"#130") return L"STATIC";
  for (wchar_t& c : name) c = static_cast<wchar_t>(towupper(c));
  return name;
}

std::optional<DialogTemplate> LoadTemplate(int id, LANGID language = kJapanese) {
  HRSRC found = FindResourceExA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(5) /* RT_DIALOG */,
                                MAKEINTRESOURCEA(id), language);
  if (found == nullptr) return std::nullopt;
  const BYTE* base = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
  TemplateReader read(base);
  if (read.Word() != 1 || read.Word() != 0xFFFF) return std::nullopt;  // not DIALOGEX
  DialogTemplate dialog{};
  dialog.helpId = read.Dword();
  dialog.exStyle = read.Dword();
  dialog.style = read.Dword();
  const WORD count = read.Word();
  dialog.x = read.Short();
  dialog.y = read.Short();
  dialog.cx = read.Short();
  dialog.cy = read.Short();
  dialog.menu = read.NameOrOrdinal();
  dialog.windowClass = read.NameOrOrdinal();
  dialog.caption = read.NameOrOrdinal();
  if (dialog.style & DS_SETFONT) {
    dialog.pointSize = read.Word();
    dialog.weight = read.Word();
    dialog.italic = read.Byte();
    dialog.charset = read.Byte();
    dialog.typeface = read.NameOrOrdinal();
  }
  for (WORD i = 0; i < count; ++i) {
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
    read.Skip(read.Word());
    dialog.items.push_back(item);
  }
  return dialog;
}

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kLabel = kChild | SS_RIGHT | SS_CENTERIMAGE;
constexpr DWORD kBox = kChild | WS_BORDER | WS_GROUP | WS_TABSTOP;
constexpr DWORD kCheck = kChild | BS_AUTOCHECKBOX | BS_VCENTER | WS_GROUP | WS_TABSTOP;
constexpr DWORD kPush = kChild | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP;
constexpr DWORD kNoId = 0xFFFFFFFF;

// What a template's item holds besides its place: the place is the resource script's to say,
// and the Japanese templates are held byte for byte by JapaneseTemplatesKeepTheirBytes.
struct ExpectedItem {
  DWORD id;
  std::wstring className;
  DWORD style;
  std::wstring text;
};

void ExpectItems(const std::vector<TemplateItem>& actual,
                 const std::vector<ExpectedItem>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i) + ", id " + std::to_string(expected[i].id));
    EXPECT_EQ(actual[i].id, expected[i].id);
    EXPECT_EQ(actual[i].className, expected[i].className);
    EXPECT_EQ(actual[i].style, expected[i].style);
    EXPECT_EQ(actual[i].text, expected[i].text);
    EXPECT_EQ(actual[i].exStyle, 0u);
    EXPECT_EQ(actual[i].helpId, 0u);
  }
}

const wchar_t kMsPGothic[] = L"\uff2d\uff33 \uff30\u30b4\u30b7\u30c3\u30af";

TEST(DialogTemplates, SettingsDialogHoldsItsControlsInOrder) {
  std::optional<DialogTemplate> dialog = LoadTemplate(TOVARIN_IDD_SETTINGS);
  ASSERT_TRUE(dialog) << "no Japanese DIALOGEX of the settings dialog in the module";
  EXPECT_EQ(dialog->helpId, 0u);
  EXPECT_EQ(dialog->exStyle, 0u);
  EXPECT_EQ(dialog->style, static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
                                              DS_CONTEXTHELP | DS_MODALFRAME | DS_SETFONT));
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
          {TOVARIN_IDC_SPEED_LABEL, L"STATIC", kLabel,
           L"\u6b69\u304f\u901f\u3055[msec](\x1eS\x1f\uff84)"},
          {TOVARIN_IDC_SPEED_BOX, L"EDIT", kBox, L""},
          {TOVARIN_IDC_GIRLS_LABEL, L"STATIC", kLabel,
           L"\u5973\u5b50\u9ad8\u751f\u306e\u6570(\x1eG\x1f\uff77)"},
          {TOVARIN_IDC_GIRLS_BOX, L"EDIT", kBox, L""},
          {TOVARIN_IDC_COLOR_LABEL, L"STATIC", kLabel,
           L"\u5236\u670d\u306e\u8272(\x1e"
           L"C\x1f\uff7f)"},
          {TOVARIN_IDC_COLOR_BUTTON, L"BUTTON", kPush | BS_BITMAP, L""},
          {TOVARIN_IDC_PANTYHOSE, L"BUTTON", kCheck, L"Pantyhose(\x1eP\x1f\uff7e)"},
          {TOVARIN_IDC_LARGE_IMAGE, L"BUTTON", kCheck, L"Large Image(\x1eL\x1f\uff98)"},
          {kNoId, L"BUTTON", kChild | BS_GROUPBOX | WS_GROUP, L"Action"},
          {TOVARIN_IDC_SMILE, L"BUTTON", kCheck, L"\u5fae\u7b11\u3080(\x1eM\x1f\uff93)"},
          {TOVARIN_IDC_SLIP, L"BUTTON", kCheck, L"\u3059\u3079\u308b(\x1eI\x1f\uff86)"},
          {TOVARIN_IDC_WIND, L"BUTTON", kCheck, L"\u98a8\u304c\u5439\u304f(\x1eW\x1f\uff83)"},
          {IDOK, L"BUTTON", kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, L"OK"},
          {IDCANCEL, L"BUTTON", kPush, L"Cancel"},
          {TOVARIN_IDC_ABOUT, L"BUTTON", kPush, L"About"},
          {TOVARIN_IDC_HELP, L"BUTTON", kPush, L"Help"},
      });
}

TEST(DialogTemplates, AboutBoxHoldsTheIconAndOk) {
  std::optional<DialogTemplate> dialog = LoadTemplate(TOVARIN_IDD_ABOUT);
  ASSERT_TRUE(dialog) << "no Japanese DIALOGEX of the about box in the module";
  EXPECT_EQ(dialog->helpId, 0u);
  EXPECT_EQ(dialog->exStyle, 0u);
  // No WS_SYSMENU: no close box.
  EXPECT_EQ(dialog->style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT));
  EXPECT_EQ(dialog->caption, kAboutCaption);
  EXPECT_EQ(dialog->pointSize, 9);
  EXPECT_EQ(dialog->weight, 0);
  EXPECT_EQ(dialog->italic, 0);
  EXPECT_EQ(dialog->charset, DEFAULT_CHARSET);
  EXPECT_EQ(dialog->typeface, kMsPGothic);
  ExpectItems(dialog->items,
              {
                  {kNoId, L"STATIC", kChild | SS_ICON, L"#" + std::to_wstring(TOVARIN_IDI_PROGRAM)},
                  {IDOK, L"BUTTON", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, L"OK"},
              });
}

// The Japanese templates are fixed: their size and a digest (FNV-1a, 32 bits) of their bytes,
// as they were when they were laid out, so that no edit of the resource script moves a control
// or changes a style, text or font of them.
TEST(DialogTemplates, JapaneseTemplatesKeepTheirBytes) {
  struct Case {
    int id;
    DWORD size;
    std::uint32_t digest;
  };
  for (const Case& c :
       {Case{TOVARIN_IDD_SETTINGS, 1002, 0x2d47abcbu}, Case{TOVARIN_IDD_ABOUT, 170, 0x0cae6e8eu}}) {
    SCOPED_TRACE("dialog " + std::to_string(c.id));
    HRSRC found = FindResourceExW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(5) /* RT_DIALOG */,
                                  MAKEINTRESOURCEW(c.id), kJapanese);
    ASSERT_NE(found, nullptr);
    const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
    const DWORD size = SizeofResource(nullptr, found);
    std::uint32_t digest = 2166136261u;
    for (DWORD i = 0; i < size; ++i) digest = (digest ^ bytes[i]) * 16777619u;
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(digest, c.digest) << std::hex << "digest 0x" << digest;
  }
}

// The English templates: the Japanese ones' controls, ids, styles and order, in English and
// the usual dialog font, with room for the English labels; the English number boxes take only
// digits and scroll.
TEST(DialogTemplates, EnglishDialogsMatchTheJapaneseOnes) {
  for (int id : {TOVARIN_IDD_SETTINGS, TOVARIN_IDD_ABOUT}) {
    SCOPED_TRACE("dialog " + std::to_string(id));
    std::optional<DialogTemplate> japanese = LoadTemplate(id, kJapanese);
    std::optional<DialogTemplate> english = LoadTemplate(id, kEnglish);
    ASSERT_TRUE(japanese);
    ASSERT_TRUE(english) << "no English DIALOGEX";
    EXPECT_EQ(english->style, japanese->style);
    EXPECT_EQ(english->exStyle, japanese->exStyle);
    EXPECT_EQ(english->helpId, 0u);
    EXPECT_EQ(english->typeface, L"MS Shell Dlg");
    EXPECT_EQ(english->pointSize, 8);
    EXPECT_EQ(english->charset, DEFAULT_CHARSET);
    ASSERT_EQ(english->items.size(), japanese->items.size());
    for (std::size_t i = 0; i < english->items.size(); ++i) {
      const TemplateItem& en = english->items[i];
      const TemplateItem& ja = japanese->items[i];
      SCOPED_TRACE("item " + std::to_string(i));
      EXPECT_EQ(en.id, ja.id);
      EXPECT_EQ(en.className, ja.className);
      const bool numberBox = id == TOVARIN_IDD_SETTINGS &&
                             (en.id == TOVARIN_IDC_SPEED_BOX || en.id == TOVARIN_IDC_GIRLS_BOX);
      EXPECT_EQ(en.style, ja.style | (numberBox ? ES_NUMBER | ES_AUTOHSCROLL : 0));
      EXPECT_EQ(en.exStyle, 0u);
      EXPECT_EQ(en.helpId, 0u);
      EXPECT_GE(en.cx, ja.cx) << "narrower than in Japanese";
      EXPECT_EQ(en.cy, ja.cy);
      EXPECT_EQ(en.y, ja.y);
      if (ja.text.find(L'\x1e') != std::wstring::npos) {
        // The marker's letter is the English label's mnemonic.
        const wchar_t letter = ja.text[ja.text.size() - 4];
        const std::size_t amp = en.text.find(L'&');
        ASSERT_NE(amp, std::wstring::npos) << "no access key";
        EXPECT_EQ(towupper(en.text[amp + 1]), letter);
      }
    }
  }
  std::optional<DialogTemplate> settings = LoadTemplate(TOVARIN_IDD_SETTINGS, kEnglish);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->caption, L"Tovarin Settings");
  std::vector<std::wstring> texts;
  for (const TemplateItem& item : settings->items) texts.push_back(item.text);
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"Walking &speed (ms):", L"", L"Number of &girls:",
                                              L"", L"Uniform &color:", L"", L"&Pantyhose",
                                              L"&Large images", L"Actions", L"S&mile", L"Sl&ip",
                                              L"&Wind", L"OK", L"Cancel", L"&About", L"&Help"}));
  EXPECT_EQ(LoadTemplate(TOVARIN_IDD_ABOUT, kEnglish)->caption, L"About Tovarin");
}

// The ids that the resource script, the core and the program share.
TEST(ResourceIds, TheCoreAndTheResourceScriptAgree) {
  static_assert(TOVARIN_IDI_PROGRAM == tovarin::kProgramIconId);
  static_assert(TOVARIN_IDI_PREVIEW_FIRST == tovarin::kFirstPreviewIconId);
  static_assert(TOVARIN_PREVIEW_ICON_COUNT == tovarin::kPreviewIconCount);
  static_assert(TOVARIN_IDB_FRAME_FIRST == tovarin::kFirstFrameId);
  static_assert(TOVARIN_FRAME_COUNT == tovarin::kFrameCount);
  HMODULE module = GetModuleHandleW(nullptr);
  EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(tovarin::kProgramIconId),
                          MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */),
            nullptr);
  for (int i = 0; i < tovarin::kPreviewIconCount; ++i) {
    EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(tovarin::kFirstPreviewIconId + i),
                            MAKEINTRESOURCEW(14)),
              nullptr)
        << "preview icon " << i;
  }
  for (int i = 0; i < tovarin::kFrameCount; ++i) {
    EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(tovarin::kFirstFrameId + i),
                            MAKEINTRESOURCEW(2) /* RT_BITMAP */),
              nullptr)
        << "frame " << i;
  }
}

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

// The program icon as the system loads it: the image of each size from the group, in 32-bit
// colour at 48 and 256 pixels (the 256 one a PNG that the system decodes) and in 16 colours
// at 32 and 16.
TEST(ProgramIconResource, EachSizeLoadsItsOwnImage) {
  struct Case {
    int size;
    WORD bits;
  };
  for (const Case& c : {Case{256, 32}, Case{48, 32}, Case{32, 4}, Case{16, 4}}) {
    SCOPED_TRACE("size " + std::to_string(c.size));
    HRSRC group = FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(TOVARIN_IDI_PROGRAM),
                                MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
    ASSERT_NE(group, nullptr);
    auto* directory = static_cast<BYTE*>(LockResource(LoadResource(nullptr, group)));
    const int id = LookupIconIdFromDirectoryEx(directory, TRUE, c.size, c.size, LR_DEFAULTCOLOR);
    HRSRC image = FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                MAKEINTRESOURCEW(3) /* RT_ICON */);
    ASSERT_NE(image, nullptr);
    const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, image)));
    const DWORD length = SizeofResource(nullptr, image);
    if (c.size == 256) {
      ASSERT_GT(length, 8u);
      EXPECT_EQ(std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8), 0) << "not a PNG image";
    } else {
      BITMAPINFOHEADER header{};
      std::memcpy(&header, bytes, sizeof header);
      EXPECT_EQ(header.biWidth, c.size);
      EXPECT_EQ(header.biBitCount, c.bits);
    }
    HICON icon = CreateIconFromResourceEx(const_cast<BYTE*>(bytes), length, TRUE, 0x00030000,
                                          c.size, c.size, LR_DEFAULTCOLOR);
    ASSERT_NE(icon, nullptr) << "the system cannot read the image";
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    GetObjectW(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, c.size);
    EXPECT_EQ(colour.bmHeight, c.size);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

// The version resource says the file runs on 32-bit Windows: both the 95 family and NT.
TEST(VersionResource, FileOsIsWindows32) {
  HRSRC found = FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1),
                              MAKEINTRESOURCEW(16) /* RT_VERSION */);
  ASSERT_NE(found, nullptr);
  const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
  const DWORD length = SizeofResource(nullptr, found);
  // VS_FIXEDFILEINFO starts with its signature; the file OS is its ninth double word.
  const DWORD signature = 0xFEEF04BD;
  const BYTE* fixed = nullptr;
  for (DWORD at = 0; at + 4 <= length && fixed == nullptr; at += 4) {
    if (std::memcmp(bytes + at, &signature, 4) == 0) fixed = bytes + at;
  }
  ASSERT_NE(fixed, nullptr);
  DWORD fileOs = 0;
  std::memcpy(&fileOs, fixed + 32, 4);
  EXPECT_EQ(fileOs, static_cast<DWORD>(VOS__WINDOWS32));
  EXPECT_EQ(fileOs, 4u);
}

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

// No label, check box or button of the English dialog cuts its text.
TEST_F(DialogTest, EnglishTextsFitTheirControls) {
  uiLanguage = kEnglish;
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  HDC dc = GetDC(dialog);
  HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
  int checked = 0;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const std::wstring text = WindowTextOf(child);
    if (text.empty() || IsClassW(child, L"Edit")) continue;
    SCOPED_TRACE(testing::PrintToString(text));
    RECT client{};
    GetClientRect(child, &client);
    RECT needed{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_SINGLELINE);
    int room = client.right;
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    const LONG type = style & BS_TYPEMASK;
    if (type == BS_AUTOCHECKBOX) {
      room -= GetSystemMetrics(SM_CXMENUCHECK) + 2 * GetSystemMetrics(SM_CXEDGE);
    }
    if (type == BS_GROUPBOX) room -= 4 * GetSystemMetrics(SM_CXEDGE);
    EXPECT_LE(needed.right, room);
    EXPECT_LE(needed.bottom, client.bottom);
    ++checked;
  }
  SelectObject(dc, previous);
  ReleaseDC(dialog, dc);
  EXPECT_EQ(checked, 13);
}

INSTANTIATE_TEST_SUITE_P(Languages, Layout, ::testing::Values(kJapanese, kEnglish),
                         [](const ::testing::TestParamInfo<LANGID>& param) {
                           return param.param == kJapanese ? "Japanese" : "English";
                         });

// --- Ending ---------------------------------------------------------------------------------

struct EndingCase {
  const char* name;
  std::function<void(HWND)> act;
  INT_PTR result;
  bool writes;
};

class DialogEnding : public DialogTest, public ::testing::WithParamInterface<EndingCase> {};

void PostKey(HWND window, WPARAM key) {
  PostMessageA(window, WM_KEYDOWN, key, 1);
  PostMessageA(window, WM_KEYUP, key, 0xC0000001);
}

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

TEST_F(DialogTest, SwatchIsTheSkirtColorWithADashedTopAndLeftEdge) {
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

  // Fill everywhere but the top row and the left column, which hold the dashed outline:
  // the colour with white in the gaps.
  int fillMismatches = 0;
  for (int y = 1; y < pixels.height; ++y) {
    for (int x = 1; x < pixels.width; ++x) fillMismatches += pixels.At(x, y) != color;
  }
  EXPECT_EQ(fillMismatches, 0);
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

INSTANTIATE_TEST_SUITE_P(Languages, InProgramHelp, ::testing::Values(kJapanese, kEnglish),
                         [](const ::testing::TestParamInfo<LANGID>& param) {
                           return param.param == kJapanese ? "Japanese" : "English";
                         });

TEST(HelpTexts, EveryTopicHasItsTextInBothLanguages) {
  hMainInstance = GetModuleHandleA(nullptr);
  std::vector<UINT> ids = {TOVARIN_IDS_HELP_CAPTION};
  for (UINT id = TOVARIN_IDS_HELP_INTRO_FIRST; id <= TOVARIN_IDS_HELP_INTRO_LAST; ++id) {
    ids.push_back(id);
  }
  for (DWORD topic = TOVARIN_IDH_SPEED; topic <= TOVARIN_IDH_HELP; topic += 10) {
    ids.push_back(topic);
    ids.push_back(TOVARIN_IDS_HEADING(topic));
  }
  for (LANGID language : {kJapanese, kEnglish}) {
    for (UINT id : ids) {
      EXPECT_FALSE(LoadLanguageString(id, language).empty())
          << "string " << id << " in language " << std::hex << language;
    }
    // No string of one language that the other lacks, beyond the ends of the list.
    EXPECT_TRUE(LoadLanguageString(TOVARIN_IDS_HELP_INTRO_LAST + 1, language).empty());
    EXPECT_TRUE(LoadLanguageString(TOVARIN_IDH_HELP + 10, language).empty());
  }
  EXPECT_EQ(LoadLanguageString(TOVARIN_IDS_HEADING(TOVARIN_IDH_SPEED), kEnglish), L"Walking speed");
  EXPECT_EQ(LoadLanguageString(TOVARIN_IDS_HEADING(TOVARIN_IDH_SPEED), kJapanese),
            L"\u6b69\u304f\u901f\u3055");
  EXPECT_EQ(LoadLanguageString(TOVARIN_IDS_HELP_CAPTION, kGerman), L"") << "no German strings";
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
