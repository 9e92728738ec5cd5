// The language of the dialogs and of the program's own help, and their templates and strings
// from the program's resources in that language.
//
// Both dialogs and the help texts exist in Japanese and in English (US); a Japanese user gets
// the Japanese ones and everybody else the English ones. Windows, asked for a resource
// without a language, searches the thread's and the user's interface languages, then the
// neutral one; for a language the program lacks, such as German, where that search ends
// depends on the system's version and on the order of the languages in the file, and it may
// end at the Japanese resources. So the language is chosen here and asked for by name.
#pragma once

#include <windows.h>

#include <string>

namespace tovarin {

// The resource language for a user interface language: Japanese (Japan) for any Japanese,
// English (US) for every other language.
LANGID DialogLanguageFor(LANGID uiLanguage);

// The language of the dialogs and the help texts for this user, from Calls().uiLanguage.
LANGID DialogLanguage();

// Dialog `id` in `language`, from the program's resources; null when there is none.
const DLGTEMPLATE* LoadDialogTemplate(int id, LANGID language);

// String `id` of the string table in `language`; empty when there is none.
std::wstring LoadLanguageString(UINT id, LANGID language);

// Runs dialog `id` in DialogLanguage() modally, owned by `owner`; returns its end code (-1
// when it cannot be made). The 95 family has no wide-character windows; there the template's
// texts go through the ANSI code page, as that system's own dialogs do.
INT_PTR RunDialogInLanguage(int id, HWND owner, DLGPROC procedure);

// The text of a window as UTF-16, whatever the ANSI code page.
std::wstring WindowText(HWND window);

}  // namespace tovarin
