#include "win32/dialog_language.h"

#include <algorithm>
#include <cstring>

#include "win32/scrnsave/host.h"
#include "win32/system_calls.h"

namespace tovarin {
namespace {

constexpr LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr LANGID kSimplifiedChinese = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);

constexpr ProgramLanguage kLanguages[] = {
    {kEnglish, L"en"},
    {kJapaneseDialogs, L"ja"},
    {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), L"de"},
    {MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), L"fr"},
    {MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH_MODERN), L"es"},
    {MAKELANGID(LANG_PORTUGUESE, SUBLANG_PORTUGUESE_BRAZILIAN), L"pt-BR"},
    {MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN), L"it"},
    {MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA), L"ru"},
    {MAKELANGID(LANG_POLISH, SUBLANG_POLISH_POLAND), L"pl"},
    {kSimplifiedChinese, L"zh-CN"},
    {MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN), L"ko"},
    {kPseudoLanguage, L"qps-ploc"},
};

// The typefaces that the Chinese and Korean templates name, each followed by the ones that
// stand in for it, in order, on a Windows without it: Microsoft YaHei UI came with Windows 8,
// Microsoft YaHei and Malgun Gothic with Vista; SimSun and Gulim are in every Chinese and
// Korean Windows.
constexpr const wchar_t* kSimplifiedChineseFaces[] = {L"Microsoft YaHei UI", L"Microsoft YaHei",
                                                      L"SimSun"};
constexpr const wchar_t* kKoreanFaces[] = {L"Malgun Gothic", L"Gulim"};
constexpr std::span<const wchar_t* const> kStandIns[] = {kSimplifiedChineseFaces, kKoreanFaces};

// The byte offset of the typeface's name in an extended dialog template with a font, or 0
// for another template. The header is 26 bytes; then come the menu and the window class (each
// nothing, an ordinal after 0xFFFF, or a string), the caption, and the font's point size,
// weight, italic flag and character set.
std::size_t TypefaceOffset(const BYTE* dialog) {
  WORD words[2];
  DWORD style = 0;
  std::memcpy(words, dialog, sizeof words);
  std::memcpy(&style, dialog + 12, sizeof style);
  if (words[0] != 1 || words[1] != 0xFFFF || (style & DS_SETFONT) == 0) return 0;
  std::size_t at = 26;
  auto word = [dialog, &at] {
    WORD value;
    std::memcpy(&value, dialog + at, sizeof value);
    at += sizeof value;
    return value;
  };
  auto skipString = [&word] {
    while (word() != 0) {
    }
  };
  for (int nameOrOrdinal = 0; nameOrOrdinal < 2; ++nameOrOrdinal) {
    const WORD first = word();
    if (first == 0xFFFF) {
      word();
    } else if (first != 0) {
      skipString();
    }
  }
  skipString();  // the caption
  return at + 6;
}

// The templates made with a stand-in typeface, each kept for the process's life (a dialog
// reads its template while it is created).
struct StandInTemplate {
  int id;
  LANGID language;
  std::vector<BYTE> bytes;
};
std::vector<StandInTemplate>& StandInTemplates() {
  static std::vector<StandInTemplate> made;
  return made;
}

int CALLBACK NoteFontFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

}  // namespace

std::span<const ProgramLanguage> ProgramLanguages() { return kLanguages; }

LANGID DialogLanguageFor(LANGID uiLanguage) {
  if (uiLanguage == kPseudoLanguage) return kPseudoLanguage;
  const WORD primary = PRIMARYLANGID(uiLanguage);
  if (primary == LANG_CHINESE) {
    // zh-Hans is Chinese with the neutral sub-language; zh-Hant (0x7C04), Taiwan, Hong Kong and
    // Macao write Traditional characters.
    const WORD sub = SUBLANGID(uiLanguage);
    return sub == SUBLANG_CHINESE_SIMPLIFIED || sub == SUBLANG_CHINESE_SINGAPORE ||
                   sub == SUBLANG_NEUTRAL
               ? kSimplifiedChinese
               : kEnglish;
  }
  for (const ProgramLanguage& language : kLanguages) {
    if (language.id != kPseudoLanguage && PRIMARYLANGID(language.id) == primary) {
      return language.id;
    }
  }
  return kEnglish;
}

LANGID LanguageOfTag(std::wstring_view tag) {
  for (const ProgramLanguage& language : kLanguages) {
    const std::wstring_view name = language.tag;
    if (name.size() == tag.size() &&
        std::equal(name.begin(), name.end(), tag.begin(), [](wchar_t a, wchar_t b) {
          return (a | 0x20) == (b | 0x20);  // tags are ASCII letters, digits and hyphens
        })) {
      return language.id;
    }
  }
  return 0;
}

LANGID DialogLanguage() { return DialogLanguageFor(Calls().uiLanguage()); }

bool TypefaceInstalled(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, NoteFontFamily, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

std::vector<BYTE> WithTypeface(const DLGTEMPLATE* dialog, DWORD size, std::wstring_view face) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(dialog);
  const std::size_t offset = TypefaceOffset(bytes);
  if (offset == 0) return {bytes, bytes + size};
  // The items follow the name on the next double-word boundary; they keep their alignment
  // when the new name ends on one too.
  std::size_t nameEnd = offset;
  while (nameEnd + 1 < size && (bytes[nameEnd] != 0 || bytes[nameEnd + 1] != 0)) nameEnd += 2;
  const std::size_t items = std::min<std::size_t>((nameEnd + 2 + 3) & ~std::size_t{3}, size);
  std::vector<BYTE> made(bytes, bytes + offset);
  for (wchar_t c : face) {
    made.push_back(static_cast<BYTE>(c & 0xFF));
    made.push_back(static_cast<BYTE>(c >> 8));
  }
  made.resize(made.size() + 2);
  made.resize((made.size() + 3) & ~std::size_t{3});
  made.insert(made.end(), bytes + items, bytes + size);
  return made;
}

const DLGTEMPLATE* LoadDialogTemplate(int id, LANGID language) {
  HRSRC found = FindResourceExW(hMainInstance, MAKEINTRESOURCEW(5) /* RT_DIALOG */,
                                MAKEINTRESOURCEW(id), language);
  if (found == nullptr) return nullptr;
  const auto* dialog =
      static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(hMainInstance, found)));
  const std::size_t offset = TypefaceOffset(reinterpret_cast<const BYTE*>(dialog));
  if (offset == 0) return dialog;
  const auto* face =
      reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(dialog) + offset);
  for (std::span<const wchar_t* const> faces : kStandIns) {
    if (lstrcmpiW(face, faces[0]) != 0 || TypefaceInstalled(faces[0])) continue;
    for (const StandInTemplate& made : StandInTemplates()) {
      if (made.id == id && made.language == language) {
        return reinterpret_cast<const DLGTEMPLATE*>(made.bytes.data());
      }
    }
    for (const wchar_t* standIn : faces.subspan(1)) {
      if (!TypefaceInstalled(standIn)) continue;
      StandInTemplates().push_back(
          {id, language, WithTypeface(dialog, SizeofResource(hMainInstance, found), standIn)});
      return reinterpret_cast<const DLGTEMPLATE*>(StandInTemplates().back().bytes.data());
    }
  }
  return dialog;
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
