// The resources compiled into the module: the dialog templates in every language, the ids that
// the resource script shares with the core, the program icon's sizes and the version block.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/frame_set.h"
#include "core/icon_image.h"
#include "core/version.h"
#include "tests/win32/dialog_fixture.h"
#include "win32/dialog_language.h"
#include "win32/resource_ids.h"

namespace {

using namespace tovarin_test;  // the dialog fixture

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

// The extended dialog template at `base`, read field by field.
std::optional<DialogTemplate> ReadTemplate(const BYTE* base) {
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

// Dialog `id` in `language` from the module's resources.
std::optional<DialogTemplate> LoadTemplate(int id, LANGID language = kJapanese) {
  HRSRC found = FindResourceExA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(5) /* RT_DIALOG */,
                                MAKEINTRESOURCEA(id), language);
  if (found == nullptr) return std::nullopt;
  return ReadTemplate(static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found))));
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

// The Japanese dialogs and texts are fixed: the size and a digest (FNV-1a, 32 bits) of the
// bytes of both templates and of each string table that they had before the other languages
// came, so that no edit of the resource scripts moves a control or changes a style, text or
// font of them. (The table of the about box's licence line, 1104 to 1119, came later.)
TEST(DialogTemplates, JapaneseResourcesKeepTheirBytes) {
  struct Case {
    int type, id;
    DWORD size;
    std::uint32_t digest;
  };
  constexpr int kDialog = 5, kStrings = 6;
  for (const Case& c :
       {Case{kDialog, TOVARIN_IDD_SETTINGS, 1002, 0x2d47abcbu},
        Case{kDialog, TOVARIN_IDD_ABOUT, 170, 0x0cae6e8eu},
        Case{kStrings, 69, 698, 0x796664f4u},  // 1088 to 1103: the introduction
        Case{kStrings, 76, 308, 0x5392ebd3u},  // 1200 to 1311: the topics
        Case{kStrings, 77, 182, 0x7283358bu}, Case{kStrings, 78, 88, 0x54ede2e0u},
        Case{kStrings, 79, 138, 0x41eeb27du}, Case{kStrings, 80, 102, 0xc989843fu},
        Case{kStrings, 81, 176, 0xc312cea3u}, Case{kStrings, 82, 140, 0xc35bdae7u}}) {
    SCOPED_TRACE("resource type " + std::to_string(c.type) + ", " + std::to_string(c.id));
    HRSRC found = FindResourceExW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(c.type),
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

// Every other language's templates: the Japanese ones' controls, ids, styles and order, in its
// own texts and the dialog font of its script (MS Shell Dlg for Latin and Cyrillic, the
// system's UI font for Chinese and Korean), laid out as the English ones; the number boxes
// take only digits and scroll.
class LanguageTemplates : public ::testing::TestWithParam<LANGID> {};

TEST_P(LanguageTemplates, MatchTheJapaneseOnes) {
  struct Font {
    LANGID language;
    const wchar_t* typeface;
    WORD pointSize;
  };
  Font font{0, L"MS Shell Dlg", 8};
  for (const Font& cjk :
       {Font{MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), L"Microsoft YaHei UI", 9},
        Font{MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN), L"Malgun Gothic", 9}}) {
    if (cjk.language == GetParam()) font = cjk;
  }
  for (int id : {TOVARIN_IDD_SETTINGS, TOVARIN_IDD_ABOUT}) {
    SCOPED_TRACE("dialog " + std::to_string(id));
    std::optional<DialogTemplate> japanese = LoadTemplate(id, kJapanese);
    std::optional<DialogTemplate> english = LoadTemplate(id, kEnglish);
    std::optional<DialogTemplate> dialog = LoadTemplate(id, GetParam());
    ASSERT_TRUE(japanese);
    ASSERT_TRUE(english);
    ASSERT_TRUE(dialog) << "no DIALOGEX in this language";
    EXPECT_EQ(dialog->style, japanese->style);
    EXPECT_EQ(dialog->exStyle, japanese->exStyle);
    EXPECT_EQ(dialog->helpId, 0u);
    EXPECT_EQ(dialog->typeface, font.typeface);
    EXPECT_EQ(dialog->pointSize, font.pointSize);
    EXPECT_EQ(dialog->charset, DEFAULT_CHARSET);
    EXPECT_EQ(dialog->cx, english->cx);
    EXPECT_EQ(dialog->cy, english->cy);
    EXPECT_FALSE(dialog->caption.empty());
    ASSERT_EQ(dialog->items.size(), japanese->items.size());
    for (std::size_t i = 0; i < dialog->items.size(); ++i) {
      const TemplateItem& item = dialog->items[i];
      const TemplateItem& ja = japanese->items[i];
      const TemplateItem& en = english->items[i];
      SCOPED_TRACE("item " + std::to_string(i));
      EXPECT_EQ(item.id, ja.id);
      EXPECT_EQ(item.className, ja.className);
      const bool numberBox = id == TOVARIN_IDD_SETTINGS &&
                             (item.id == TOVARIN_IDC_SPEED_BOX || item.id == TOVARIN_IDC_GIRLS_BOX);
      EXPECT_EQ(item.style, ja.style | (numberBox ? ES_NUMBER | ES_AUTOHSCROLL : 0));
      EXPECT_EQ(item.exStyle, 0u);
      EXPECT_EQ(item.helpId, 0u);
      EXPECT_GE(item.cx, ja.cx) << "narrower than in Japanese";
      EXPECT_EQ(item.cy, ja.cy);
      EXPECT_EQ(item.y, ja.y);
      EXPECT_EQ(item.x, en.x);
      EXPECT_EQ(item.cx, en.cx);
      // A text wherever the Japanese one has one.
      EXPECT_EQ(item.text.empty(), ja.text.empty()) << testing::PrintToString(item.text);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageTemplates, ::testing::ValuesIn(LaidOutLanguages()),
                         LanguageCaseName);

// A template given another typeface, shorter or longer than its own, keeps everything else:
// the header, and each item on its double-word boundary. The system has a font of the family
// that MS Shell Dlg stands for, and none of a made-up one.
TEST(DialogTemplates, AnotherTypefaceKeepsTheRest) {
  for (LANGID language : {kEnglish, tovarin::LanguageOfTag(L"zh-CN")}) {
    HRSRC found = FindResourceExW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(5) /* RT_DIALOG */,
                                  MAKEINTRESOURCEW(TOVARIN_IDD_SETTINGS), language);
    ASSERT_NE(found, nullptr);
    const auto* original =
        static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(nullptr, found)));
    std::optional<DialogTemplate> before = ReadTemplate(reinterpret_cast<const BYTE*>(original));
    ASSERT_TRUE(before);
    for (const wchar_t* face : {L"SimSun", L"Gulim", L"Microsoft Sans Serif", L"A"}) {
      SCOPED_TRACE(testing::PrintToString(std::wstring(face)));
      const std::vector<BYTE> made =
          tovarin::WithTypeface(original, SizeofResource(nullptr, found), face);
      std::optional<DialogTemplate> after = ReadTemplate(made.data());
      ASSERT_TRUE(after);
      EXPECT_EQ(after->typeface, face);
      EXPECT_EQ(after->caption, before->caption);
      EXPECT_EQ(after->style, before->style);
      EXPECT_EQ(after->pointSize, before->pointSize);
      ASSERT_EQ(after->items.size(), before->items.size());
      for (std::size_t i = 0; i < after->items.size(); ++i) {
        const TemplateItem& a = after->items[i];
        const TemplateItem& b = before->items[i];
        EXPECT_TRUE(a.id == b.id && a.className == b.className && a.style == b.style &&
                    a.x == b.x && a.y == b.y && a.cx == b.cx && a.cy == b.cy && a.text == b.text)
            << "item " << i;
      }
    }
  }
  EXPECT_TRUE(tovarin::TypefaceInstalled(L"Tahoma"));
  EXPECT_FALSE(tovarin::TypefaceInstalled(L"No Such Typeface Anywhere"));
}

// English: its texts, and each label's access key on the letter of the Japanese marker.
TEST(DialogTemplates, EnglishTextsAndKeys) {
  std::optional<DialogTemplate> japanese = LoadTemplate(TOVARIN_IDD_SETTINGS, kJapanese);
  std::optional<DialogTemplate> settings = LoadTemplate(TOVARIN_IDD_SETTINGS, kEnglish);
  ASSERT_TRUE(japanese);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->caption, L"Tovarin Settings");
  std::vector<std::wstring> texts;
  for (std::size_t i = 0; i < settings->items.size(); ++i) {
    const std::wstring& en = settings->items[i].text;
    const std::wstring& ja = japanese->items[i].text;
    texts.push_back(en);
    if (ja.find(L'\x1e') == std::wstring::npos) continue;
    const std::size_t amp = en.find(L'&');
    ASSERT_NE(amp, std::wstring::npos) << "no access key";
    EXPECT_EQ(towupper(en[amp + 1]), ja[ja.size() - 4]);
  }
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"Walking &speed (ms):", L"", L"Number of &girls:",
                                              L"", L"Uniform &color:", L"", L"&Pantyhose",
                                              L"&Large images", L"Actions", L"S&mile", L"Sl&ip",
                                              L"&Wind", L"OK", L"Cancel", L"&About", L"&Help"}));
  EXPECT_EQ(LoadTemplate(TOVARIN_IDD_ABOUT, kEnglish)->caption, L"About Tovarin");
}

// The pseudo-language is the English texts accented, in brackets and 40 % longer, with their
// access keys.
TEST(DialogTemplates, PseudoLanguageIsEnglishLonger) {
  std::optional<DialogTemplate> english = LoadTemplate(TOVARIN_IDD_SETTINGS, kEnglish);
  std::optional<DialogTemplate> pseudo =
      LoadTemplate(TOVARIN_IDD_SETTINGS, tovarin::kPseudoLanguage);
  ASSERT_TRUE(english);
  ASSERT_TRUE(pseudo);
  // "[Ťövàŕîñ Šéťťîñĝš ĺöŕé]"
  EXPECT_EQ(pseudo->caption,
            L"[\u0164\u00f6v\u00e0\u0155\u00ee\u00f1 \u0160\u00e9\u0165\u0165\u00ee\u00f1\u011d"
            L"\u0161 \u013a\u00f6\u0155\u00e9]");
  for (std::size_t i = 0; i < english->items.size(); ++i) {
    const std::wstring& en = english->items[i].text;
    const std::wstring& text = pseudo->items[i].text;
    if (en.empty()) continue;
    SCOPED_TRACE(testing::PrintToString(en));
    ASSERT_GE(text.size(), en.size() + 2);
    EXPECT_EQ(text.front(), L'[');
    EXPECT_EQ(text.back(), L']');
    EXPECT_GE(text.size() * 10, en.size() * 14) << "not 40 % longer";
    EXPECT_EQ(std::count(text.begin(), text.end(), L'&'), std::count(en.begin(), en.end(), L'&'));
    EXPECT_NE(text.substr(1, en.size()), en) << "not accented";
  }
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

// The version resource's company is the one name that also holds the copyright (the about box
// shows it) and publishes the installers.
TEST(VersionResource, CompanyIsThePublisher) {
  HRSRC found = FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1),
                              MAKEINTRESOURCEW(16) /* RT_VERSION */);
  ASSERT_NE(found, nullptr);
  const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
  // VerQueryValueW reads a copy, as GetFileVersionInfoW would give it.
  std::vector<BYTE> block(bytes, bytes + SizeofResource(nullptr, found));
  block.resize(block.size() * 2);
  for (const wchar_t* name : {L"CompanyName", L"LegalCopyright"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(),
                               (std::wstring(L"\\StringFileInfo\\040904B0\\") + name).c_str(),
                               &value, &length));
    const std::wstring text(static_cast<const wchar_t*>(value));
    EXPECT_TRUE(text == L"The Tovarin developers" ||
                text == L"Copyright (c) 2026 The Tovarin developers")
        << testing::PrintToString(text);
  }
  EXPECT_STREQ(TOVARIN_AUTHORS, "The Tovarin developers");
}

}  // namespace
