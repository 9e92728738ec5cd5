/*
 * Picks one of two resource languages from the user's interface language, then finds dialog
 * templates and strings by that exact language, so a missing one gives null or an empty string.
 */
#include "win32/dialog_language.h"

#include "win32/scrnsave/host.h"
#include "win32/system_calls.h"

namespace tovarin {

LANGID DialogLanguageFor(LANGID uiLanguage) {
  return PRIMARYLANGID(uiLanguage) == LANG_JAPANESE ? MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)
                                                    : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}

LANGID DialogLanguage() { return DialogLanguageFor(Calls().uiLanguage()); }

const DLGTEMPLATE* LoadDialogTemplate(int id, LANGID language) {
  HRSRC found = FindResourceExW(hMainInstance, MAKEINTRESOURCEW(5) /* RT_DIALOG */,
                                MAKEINTRESOURCEW(id), language);
  if (found == nullptr) return nullptr;
  // Points into the loaded module's own resource data, so the caller must neither free nor write
  // to it.
  return static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(hMainInstance, found)));
}

std::wstring LoadLanguageString(UINT id, LANGID language) {
  // A string table resource holds 16 strings, each a length and that many UTF-16 units; table
  // n holds the strings 16 (n - 1) to 16 n - 1.
  HRSRC found = FindResourceExW(hMainInstance, MAKEINTRESOURCEW(6) /* RT_STRING */,
                                MAKEINTRESOURCEW(id / 16 + 1), language);
  if (found == nullptr) return {};
  const auto* at = static_cast<const WCHAR*>(LockResource(LoadResource(hMainInstance, found)));
  // String 35 is in table 3 with skip 3: three steps, each over a length unit and its text.
  for (UINT skip = id % 16; skip > 0; --skip) at += 1 + *at;
  return std::wstring(at + 1, *at);
}

INT_PTR RunDialogInLanguage(int id, HWND owner, DLGPROC procedure) {
  const DLGTEMPLATE* dialog = LoadDialogTemplate(id, DialogLanguage());
  // The high bit of GetVersion is set on the 95 family.
  if ((GetVersion() & 0x80000000u) != 0) {
    return DialogBoxIndirectParamA(hMainInstance, dialog, owner, procedure, 0);
  }
  return DialogBoxIndirectParamW(hMainInstance, dialog, owner, procedure, 0);
}

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // The extra unit holds the terminating null that GetWindowTextW writes; resizing to the count
  // copied drops it.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

}  // namespace tovarin
