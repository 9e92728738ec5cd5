// The access keys of the Japanese dialog's labels. Each label ends in a marker that names one
// key of the Japanese keyboard, which the dialog manager does not know; a message hook on the
// dialog's modal loop answers those keys as the dialog manager answers an ampersand's.
#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

namespace tovarin {

// The access key that a label's marker names: the Latin letter and the half-width katakana of
// one key of the Japanese keyboard, from a marker "(", U+001E, letter, U+001F, kana, ")" at
// the end of the label. None for a label without one.
struct AccessKey {
  wchar_t letter;
  wchar_t kana;
};
std::optional<AccessKey> AccessKeyMarker(std::wstring_view label);

// Starts answering the markers' keys in `dialog`, the one dialog of this thread that has them,
// until StopAccessKeys(dialog): Alt with the key's letter or kana anywhere in the dialog, or the
// plain key where the focus takes no characters (as on a check box).
void StartAccessKeys(HWND dialog);
void StopAccessKeys(HWND dialog);

}  // namespace tovarin
