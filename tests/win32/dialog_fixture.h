// What the dialog tests share: the settings key read and written with the raw API, fakes for
// the help engine and the colour chooser, dialogs run modally from a script of steps, and the
// DialogTest fixture that puts the fakes in place and the key out of the way.
//
// Modal runs are driven from a thread timer that fires inside the dialog's own message loop:
// each tick runs the next step of a script, and a dialog still open long after the script
// has run out is ended with kTimedOut so that a fault fails the test instead of hanging it.
#pragma once

#include <windows.h>
// windows.h first: commdlg.h depends on it.
#include <commdlg.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovarin_test {

inline constexpr char kKeyPath[] = "Software\\Kelvo\\Tovarin";
inline constexpr INT_PTR kTimedOut = -7;
inline constexpr wchar_t kSettingsCaption[] = L"Tovarin\u306e\u8a2d\u5b9a";
inline constexpr wchar_t kAboutCaption[] = L"Tovarin\u306b\u3064\u3044\u3066";
inline constexpr LANGID kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
inline constexpr LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
inline constexpr LANGID kGerman = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);

// The interface language that the dialogs see; set by each test.
extern LANGID uiLanguage;

// The program's languages (win32/dialog_language.h), for tests over each of them: all of
// them, and those whose dialogs are laid out at run time (all but Japanese). The name of a
// test's case is the language's tag, "pt_BR" for pt-BR.
std::vector<LANGID> AllLanguages();
std::vector<LANGID> LaidOutLanguages();
std::string LanguageCaseName(const ::testing::TestParamInfo<LANGID>& param);

// --- The registry key, read and written with the raw API ------------------------------------

// Every value of the key; one that is not a 4-byte REG_DWORD shows as kNotADword.
inline constexpr DWORD kNotADword = 0xBADBAD;
std::map<std::string, DWORD> StoredDwords();
void SetValue(const char* name, DWORD value);
void DeleteValue(const char* name);
void DeleteKey();
// The 26 values the key should hold, from the defaults with some overridden.
std::map<std::string, DWORD> ExpectedValues(const std::map<std::string, DWORD>& overrides = {});

// --- Fakes for the help engine and the colour chooser ---------------------------------------

struct HelpCall {
  HWND window;
  std::string file;
  UINT command;
  ULONG_PTR data;
};
extern std::vector<HelpCall> helpCalls;

// What the chooser received, and what it answers: `chooserAnswer` with `chooserColor`, after
// writing `chooserCustomEdit` into custom colour 5 when set.
struct ChooserCall {
  CHOOSECOLORA record;
  std::vector<COLORREF> customColors;
};
extern std::vector<ChooserCall> chooserCalls;
extern BOOL chooserAnswer;
extern COLORREF chooserColor;
extern std::optional<COLORREF> chooserCustomEdit;

// --- Running dialogs ------------------------------------------------------------------------

// The dialog that RunModal runs, from its WM_INITDIALOG until it ends; null otherwise.
extern HWND openDialog;
// Runs dialog `resource` in the dialogs' language modally with `procedure` and the steps of
// `steps`, one per 10 ms tick; returns DialogBoxIndirectParamW's result.
INT_PTR RunModal(int resource, DLGPROC procedure, std::vector<std::function<void()>> steps);
// Lets the queued messages of this thread run, as a dialog's loop would.
void PumpMessages();
// Posts a press and a release of `key` to `window`.
void PostKey(HWND window, WPARAM key);

std::wstring ItemText(HWND hDlg, int id);
bool IsClassW(HWND window, const wchar_t* name);
HWND GroupBoxOf(HWND dialog);
std::wstring WindowTextOf(HWND window);
// A dialog of this thread other than `known`, or null.
HWND OtherDialog(HWND known);
std::wstring LocaleSeparator();
// A number box's text as OK reads it.
DWORD BoxValue(const std::wstring& text);

// No settings key, no dialog state, the fakes in place and Japanese as the interface
// language; the system's calls back afterwards.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The settings dialog in the dialogs' language without a modal loop, for looking at it and
  // sending it messages.
  HWND OpenModeless();

  HWND modeless_ = nullptr;
};

}  // namespace tovarin_test
