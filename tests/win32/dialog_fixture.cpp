// The dialog tests' shared fixture: see dialog_fixture.h.
#include "tests/win32/dialog_fixture.h"

#include <cstring>
#include <utility>

#include "core/numbers.h"
#include "core/settings_schema.h"
#include "win32/dialog_language.h"
#include "win32/resource_ids.h"
#include "win32/scrnsave/host.h"
#include "win32/settings_dialog.h"
#include "win32/system_calls.h"

namespace tovarin_test {

LANGID uiLanguage = kJapanese;

namespace {

LANGID WINAPI TestUiLanguage() { return uiLanguage; }

BOOL WINAPI RecordWinHelp(HWND window, LPCSTR file, UINT command, ULONG_PTR data) {
  helpCalls.push_back({window, file, command, data});
  return TRUE;
}

BOOL WINAPI FakeChooseColor(LPCHOOSECOLORA record) {
  chooserCalls.push_back({*record, {record->lpCustColors, record->lpCustColors + 16}});
  if (chooserCustomEdit) record->lpCustColors[5] = *chooserCustomEdit;
  if (chooserAnswer) record->rgbResult = chooserColor;
  return chooserAnswer;
}

std::vector<std::function<void()>> scriptSteps;
std::size_t nextStep = 0;
int idleTicks = 0;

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

}  // namespace

std::vector<LANGID> AllLanguages() {
  std::vector<LANGID> languages;
  for (const tovarin::ProgramLanguage& language : tovarin::ProgramLanguages()) {
    languages.push_back(language.id);
  }
  return languages;
}

std::vector<LANGID> LaidOutLanguages() {
  std::vector<LANGID> languages = AllLanguages();
  std::erase(languages, tovarin::kJapaneseDialogs);
  return languages;
}

std::string LanguageCaseName(const ::testing::TestParamInfo<LANGID>& param) {
  for (const tovarin::ProgramLanguage& language : tovarin::ProgramLanguages()) {
    if (language.id != param.param) continue;
    std::string name;
    for (const wchar_t* c = language.tag; *c != 0; ++c) {
      name.push_back(*c == L'-' ? '_' : static_cast<char>(*c));
    }
    return name;
  }
  return "language_" + std::to_string(param.param);
}

std::vector<HelpCall> helpCalls;
std::vector<ChooserCall> chooserCalls;
BOOL chooserAnswer = TRUE;
COLORREF chooserColor = 0;
std::optional<COLORREF> chooserCustomEdit;
HWND openDialog = nullptr;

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

std::map<std::string, DWORD> ExpectedValues(const std::map<std::string, DWORD>& overrides) {
  std::map<std::string, DWORD> expected;
  for (int i = 0; i < tovarin::kStoredValueCount; ++i) {
    tovarin::StoredValue stored = tovarin::StoredValueAt(i);
    expected[stored.name] = stored.defaultValue;
  }
  for (const auto& [name, value] : overrides) expected[name] = value;
  return expected;
}

INT_PTR RunModal(int resource, DLGPROC procedure, std::vector<std::function<void()>> steps) {
  scriptSteps = std::move(steps);
  nextStep = 0;
  idleTicks = 0;
  openDialog = nullptr;
  observedProcedure = procedure;
  UINT_PTR timer = SetTimer(nullptr, 0, 10, RunScriptStep);
  INT_PTR result = DialogBoxIndirectParamW(
      hMainInstance, tovarin::LoadDialogTemplate(resource, tovarin::DialogLanguage()), nullptr,
      ObserveDialog, 0);
  KillTimer(nullptr, timer);
  openDialog = nullptr;
  return result;
}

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

DWORD BoxValue(const std::wstring& text) {
  return tovarin::ParseGroupedNumber(text, LocaleSeparator()).value_or(0);
}

void PostKey(HWND window, WPARAM key) {
  PostMessageA(window, WM_KEYDOWN, key, 1);
  PostMessageA(window, WM_KEYUP, key, 0xC0000001);
}

void DialogTest::SetUp() {
  hMainInstance = GetModuleHandleA(nullptr);
  DeleteKey();
  tovarin::DialogState().settings = {};
  helpCalls.clear();
  chooserCalls.clear();
  chooserAnswer = TRUE;
  chooserColor = 0;
  chooserCustomEdit.reset();
  tovarin::Calls().winHelp = RecordWinHelp;
  tovarin::Calls().chooseColor = FakeChooseColor;
  uiLanguage = kJapanese;
  tovarin::Calls().uiLanguage = TestUiLanguage;
}

void DialogTest::TearDown() {
  if (modeless_ != nullptr) DestroyWindow(modeless_);
  tovarin::Calls() = tovarin::SystemDefaults();
}

HWND DialogTest::OpenModeless() {
  modeless_ = CreateDialogIndirectParamW(
      hMainInstance, tovarin::LoadDialogTemplate(TOVARIN_IDD_SETTINGS, tovarin::DialogLanguage()),
      nullptr, ScreenSaverConfigureDialog, 0);
  return modeless_;
}

}  // namespace tovarin_test
