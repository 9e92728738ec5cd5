// Room for each language's texts in the dialogs. The templates of every language but Japanese
// share one layout, made for English in the usual dialog font; a language whose words are
// longer, a font that is wider or a screen of more dots per inch may need more. So, as a
// dialog opens, each text is measured in the dialog's own font and the controls, and the
// dialog with them, widen where one needs it: never narrower than the template, and never a
// text cut off. The Japanese dialogs keep their layout as it always was.
#pragma once

#include <windows.h>

namespace tovarin {

// The settings dialog (TOVARIN_IDD_SETTINGS), before its up-down controls are made: the labels'
// column widens to the widest label, moving the boxes beside it; the check boxes widen to the
// widest of them (the group box around three of them with them, and for its own caption); the
// buttons' column moves right of the rest and widens to the widest button; the dialog ends the
// template's margin right of the buttons.
void FitSettingsDialog(HWND dialog);

// The about box (TOVARIN_IDD_ABOUT) with its text in `text`: the text's box widens to its
// longest line and the about box with it, OK staying in the middle.
void FitAboutBox(HWND dialog, HWND text);

}  // namespace tovarin
