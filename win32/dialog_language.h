// The language of the dialogs and of the program's own help, and their templates and strings
// from the program's resources in that language.
//
// The dialogs and the help texts exist in English (US), Japanese, German, French, Spanish,
// Brazilian Portuguese, Italian, Russian, Polish, Simplified Chinese and Korean, and in a
// pseudo-language for the tests; each user gets the one of their interface language, and
// English where the program lacks it. Windows, asked for a resource without a language,
// searches the thread's and the user's interface languages, then the neutral one; for a
// language the program lacks, such as Dutch, where that search ends depends on the system's
// version and on the order of the languages in the file. So the language is chosen here and
// asked for by name.
#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovarin {

// The Japanese dialogs are the program's original ones and keep their layout and their
// access-key markers (win32/access_keys.h) exactly as they were.
inline constexpr LANGID kJapaneseDialogs = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
// qps-ploc, the language that Windows reserves for pseudo-localised resources, which no
// user's interface language is: English accented, in brackets and 40 % longer, so that a test
// sees every text that a longer translation would cut off.
inline constexpr LANGID kPseudoLanguage = 0x0501;

// One of the program's languages: its resource language and its tag (BCP 47, as Windows names
// it and as win32/lang names its tables).
struct ProgramLanguage {
  LANGID id;
  const wchar_t* tag;
};
// Every language of the dialogs and the help, English first.
std::span<const ProgramLanguage> ProgramLanguages();

// The resource language for a user interface language: the program's language of the same
// language (all Portuguese reads the Brazilian texts; the Simplified Chinese ones serve China,
// Singapore and zh-Hans, but not Traditional Chinese), the pseudo-language for qps-ploc, and
// English (US) for every other language.
LANGID DialogLanguageFor(LANGID uiLanguage);

// The program's language whose tag is `tag` (any case), or 0 when it has none such.
LANGID LanguageOfTag(std::wstring_view tag);

// The language of the dialogs and the help texts for this user, from Calls().uiLanguage.
LANGID DialogLanguage();

// Dialog `id` in `language`, from the program's resources; null when there is none. A
// template whose font the system lacks (the Chinese and Korean ones name the UI fonts of
// Windows 8 and of Vista) comes with the first stand-in that it has, as older Windows' own
// dialogs use: Microsoft YaHei, then SimSun; Gulim.
const DLGTEMPLATE* LoadDialogTemplate(int id, LANGID language);

// Whether the system has a font of family `face`.
bool TypefaceInstalled(const wchar_t* face);
// Extended dialog template `dialog` of `size` bytes with the typeface of its font replaced by
// `face`, the rest as it was.
std::vector<BYTE> WithTypeface(const DLGTEMPLATE* dialog, DWORD size, std::wstring_view face);

// String `id` of the string table in `language`; empty when there is none.
std::wstring LoadLanguageString(UINT id, LANGID language);

// Runs dialog `id` in DialogLanguage() modally, owned by `owner`; returns its end code (-1
// when it cannot be made). The 95 family has no wide-character windows; there the template's
// texts go through the ANSI code page, as that system's own dialogs do.
INT_PTR RunDialogInLanguage(int id, HWND owner, DLGPROC procedure);

// The text of a window as UTF-16, whatever the ANSI code page.
std::wstring WindowText(HWND window);

}  // namespace tovarin
