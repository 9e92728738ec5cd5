/* The resource ids of TOVARIN.SCR: the icons, the walker frames, the dialogs and their
 * controls, and the strings of the program's own help.
 *
 * Plain C preprocessor, as core/motion_tables.h is, so that the resource scripts, the program
 * and its tests (and, by grep, the end-to-end scripts) all read the same numbers. The ids of
 * the core's built-in resources (the program icon, the preview icons, the frames) are the
 * core's too (core/frame_set.h, core/icon_image.h); the Win32 tests hold the two to each
 * other. */
#ifndef TOVARIN_WIN32_RESOURCE_IDS_H
#define TOVARIN_WIN32_RESOURCE_IDS_H

/* Icons: the program icon, and the six preview icons 181 to 186. */
#define TOVARIN_IDI_PROGRAM 100
#define TOVARIN_IDI_PREVIEW_FIRST 181
#define TOVARIN_PREVIEW_ICON_COUNT 6

/* The 29 walker frames, bitmaps 201 to 229. */
#define TOVARIN_IDB_FRAME_FIRST 201
#define TOVARIN_FRAME_COUNT 29

/* The settings dialog and the about box. */
#define TOVARIN_IDD_SETTINGS 2003
#define TOVARIN_IDD_ABOUT 131

/* The controls of the settings dialog. The two up-down controls are made at run time. */
#define TOVARIN_IDC_SPEED_BOX 101
#define TOVARIN_IDC_SPEED_LABEL 102
#define TOVARIN_IDC_SPEED_UPDOWN 103
#define TOVARIN_IDC_GIRLS_BOX 104
#define TOVARIN_IDC_GIRLS_LABEL 105
#define TOVARIN_IDC_GIRLS_UPDOWN 106
#define TOVARIN_IDC_COLOR_BUTTON 107
#define TOVARIN_IDC_COLOR_LABEL 108
#define TOVARIN_IDC_PANTYHOSE 109
#define TOVARIN_IDC_LARGE_IMAGE 110
#define TOVARIN_IDC_SMILE 111
#define TOVARIN_IDC_SLIP 112
#define TOVARIN_IDC_WIND 113
#define TOVARIN_IDC_HELP 114
#define TOVARIN_IDC_ABOUT 115

/* The help window's caption and the three paragraphs of its introduction. */
#define TOVARIN_IDS_HELP_CAPTION 1100
#define TOVARIN_IDS_HELP_INTRO_FIRST 1101
#define TOVARIN_IDS_HELP_INTRO_LAST 1103
/* The about box's line that names the licence. */
#define TOVARIN_IDS_ABOUT_LICENSE 1104

/* The help topics, by help context id. The string of a topic's id is its description (the
 * popup of context help shows it); the string after it, TOVARIN_IDS_HEADING(topic), is its
 * heading in the help window. */
#define TOVARIN_IDH_SPEED 1200
#define TOVARIN_IDH_GIRLS 1210
#define TOVARIN_IDH_COLOR 1220
#define TOVARIN_IDH_PANTYHOSE 1230
#define TOVARIN_IDH_LARGE_IMAGE 1240
#define TOVARIN_IDH_SMILE 1250
#define TOVARIN_IDH_SLIP 1260
#define TOVARIN_IDH_WIND 1270
#define TOVARIN_IDH_OK 1280
#define TOVARIN_IDH_CANCEL 1290
#define TOVARIN_IDH_ABOUT 1300
#define TOVARIN_IDH_HELP 1310
#define TOVARIN_IDS_HEADING(topic) ((topic) + 1)

#endif
