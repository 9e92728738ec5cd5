#!/usr/bin/env bash
# The settings dialog of the real TOVARIN.SCR, end to end under Wine.
#
# Usage: dialog_e2e.sh PATH/TO/TOVARIN.SCR [OUTPUT_DIR]
#
# Runs in the Wine set-up of the caller: WINEPREFIX (a 32-bit prefix with Managed=N and the
# Japanese font replacements, as tests/win32/wine/common.sh's wine_env_start makes it) and DISPLAY
# (an Xvfb) come from the environment, and a wineserver may already be running. wine_helper.exe
# must lie beside TOVARIN.SCR. The screenshots go to OUTPUT_DIR (default: a temporary
# directory, printed at the end). Prints one PASS or FAIL line per check and a closing line
# "N passed, M failed"; exits nonzero on any failure. Needs wine, xdotool, imagemagick (import)
# and localedef.
#
# The dialog runs in the language of the user's interface, which Wine takes from LANG: Japanese
# under ja_JP.UTF-8, German under de_DE.UTF-8 and so on, English under C.UTF-8, en_US.UTF-8 and
# the locales of languages that the program lacks; TOVARIN_UI_LANGUAGE=qps-ploc picks the
# pseudo-language. Locales the system lacks are built with localedef into a private LOCPATH.
# The control ids come from win32/resource_ids.h, each language's texts from its table in
# win32/lang (through make_languages.py, which also makes the pseudo-language's).
#
# Checks, in the languages named: every window text of the dialog as stored (English: no "?"
# anywhere; C, en_US, zh_TW, ja_JP); each access key moves the focus to its control and
# toggles a check box (English, Japanese); the first run creates the 26 values and OK (Enter)
# exits 1 and writes them all (Japanese, English); Esc exits 0 and writes nothing (both); a
# typed speed survives OK, also when the box shows it grouped ("1,500"); a stored 2000, shown
# grouped, survives OK in de_DE, fr_FR, es_ES, ru_RU, en_US and ja_JP; the English speed box
# takes a number longer than six digits and no letters; 30,000 shows whole in the speed box
# and the colour swatch shows its colour edge to edge, at 96 and 144 dpi (both); help without
# TOVARIN.HLP: the help window opens and Esc closes it, F1 shows the speed box's popup and Esc
# closes it, and no help engine process runs afterwards (both); with a TOVARIN.HLP beside the
# program, Help starts Wine's help engine, and none is left once the dialog has closed, also
# from a folder whose name lies outside the ANSI code page ("スクリーン" under en_US).
# Every other language (German, French, Spanish, Brazilian Portuguese, also for pt_PT,
# Italian, Russian, Polish, Simplified Chinese, Korean and the pseudo-language; or those that
# TOVARIN_DIALOG_LANGUAGES names by their tags) at 96 and 144 dpi: its caption and texts as its
# table has them, ten different access keys, the popup, help window and about box in it, and
# OK keeping every setting; at 144 dpi the Win32 test program's layout and access-key tests
# (tovarin_win32_tests.exe beside TOVARIN.SCR), which measure every language's texts in the
# dialogs' own fonts. Screenshots of the dialogs, the about boxes, the help windows and the
# popups at 96 and 144 dpi.
set -u

scr=${1:?usage: dialog_e2e.sh PATH/TO/TOVARIN.SCR [OUTPUT_DIR]}
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}" "${DISPLAY:?DISPLAY must name the Xvfb}"
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/win32/wine/common.sh
source "$here/common.sh"
helper=$(dirname "$scr")/wine_helper.exe
ids=$here/../../../win32/resource_ids.h
id_of() {  # id_of NAME: TOVARIN_IDC_NAME of win32/resource_ids.h; OK, CANCEL and NONE are Windows'
  case $1 in
    OK) echo 1 ;;
    CANCEL) echo 2 ;;
    NONE) echo -1 ;;
    *) awk -v n="TOVARIN_IDC_$1" '$1 == "#define" && $2 == n { print $3 }' "$ids" ;;
  esac
}
# Lines "NAME TEXT" as "ID TEXT".
with_ids() {
  local name text
  while read -r name text; do echo "$(id_of "$name") $text"; done
}
speed_box=$(id_of SPEED_BOX)
help_button=$(id_of HELP)
about_button=$(id_of ABOUT)
first_check=$(id_of PANTYHOSE)
last_check=$(id_of WIND)
[[ -n $speed_box && -n $help_button && -n $about_button && -n $first_check && -n $last_check ]] || {
  echo "dialog_e2e: no control ids in $ids" >&2
  exit 2
}

work=$(mktemp -d "${TMPDIR:-/tmp}/tovarin-dialog.XXXXXX")
out=${2:-$work}
mkdir -p "$out"
key='HKCU\Software\Kelvo\Tovarin'
ja_caption='Tovarinの設定'
caption=
dialog_pid=
dpi=96

expect_code() {  # expect_code WHAT WANTED
  if [[ $code == "$2" ]]; then pass "$1: exit code $2"; else fail "$1: exit code $code, not $2"; fi
}

# Screen resolution of Wine, in dots per inch; the wineserver restarts to take it.
set_dpi() {
  wine_dpi "$1"
  dpi=$1
}

cleanup() {
  if [[ -n $dialog_pid ]] && kill -0 "$dialog_pid" 2>/dev/null; then
    kill "$dialog_pid" 2>/dev/null
    wait "$dialog_pid" 2>/dev/null
  fi
  xdotool keyup Return Escape F1 alt 2>/dev/null
  [[ $dpi == 96 ]] || set_dpi 96
  rm -rf "$work/locale"
  [[ $out == "$work" ]] || rm -rf "$work"
}
trap cleanup EXIT

# The program's languages (win32/lang holds their tables; English first, whose table is also
# the pseudo-language's source), and the locale whose user interface language picks each; the
# pseudo-language, which no locale picks, is named by TOVARIN_UI_LANGUAGE.
lang_dir=$here/../../../win32/lang
tables=("$lang_dir/en.tsv")
for table in "$lang_dir"/*.tsv; do [[ $table == */en.tsv ]] || tables+=("$table"); done
declare -A locale_of=([en]=en_US.UTF-8 [ja]=ja_JP.UTF-8 [de]=de_DE.UTF-8 [fr]=fr_FR.UTF-8
  [es]=es_ES.UTF-8 [pt-BR]=pt_BR.UTF-8 [it]=it_IT.UTF-8 [ru]=ru_RU.UTF-8 [pl]=pl_PL.UTF-8
  [zh-CN]=zh_CN.UTF-8 [ko]=ko_KR.UTF-8 [qps-ploc]=en_US.UTF-8)
# The language each locale's user gets: its own; Portuguese from Portugal reads the Brazilian
# texts; Traditional Chinese and languages the program lacks read English.
language_of_locale() {
  case $1 in
  ja_*) echo ja ;; de_*) echo de ;; fr_*) echo fr ;; es_*) echo es ;; pt_*) echo pt-BR ;;
  it_*) echo it ;; ru_*) echo ru ;; pl_*) echo pl ;; ko_*) echo ko ;;
  zh_CN.* | zh_SG.*) echo zh-CN ;;
  *) echo en ;;
  esac
}
# texts_of TAG: the texts of language TAG as its table (or English's, for the pseudo-language)
# has them, one "KEY TEXT" a line.
texts_of() { python3 "$lang_dir/make_languages.py" show "$1" "${tables[@]}" | tr '\t' ' '; }
text_of() { texts_of "$1" | sed -n "s/^$2 //p"; }

# build_locale NAME: locale NAME in the private LOCPATH, unless the system has it; 1 when it can
# be had neither way.
build_locale() {
  [[ $1 == C.UTF-8 ]] && return 0
  LANG=$1 locale 2>&1 | grep -q 'Cannot' || return 0
  mkdir -p "$work/locale"
  [[ -d $work/locale/$1 ]] || localedef -i "${1%%.*}" -f UTF-8 "$work/locale/$1" >/dev/null 2>&1
}

# use_locale NAME [TAG]: the environment of the next runs (lang_env) for locale NAME, or for
# the pseudo-language with TAG qps-ploc; sets `language` to the dialog's language (TAG, or the
# one that the locale picks) and `caption` to its settings caption.
use_locale() {
  local name=$1
  if ! build_locale "$name"; then
    echo "dialog_e2e: cannot build the $name locale (localedef)" >&2
    exit 2
  fi
  lang_env=(LANG="$name")
  [[ -d $work/locale/$name ]] && lang_env=(LOCPATH="$work/locale" LANG="$name")
  language=${2:-$(language_of_locale "$name")}
  locale_name=$name
  if [[ $language == qps-ploc ]]; then
    lang_env+=(TOVARIN_UI_LANGUAGE=qps-ploc)
    locale_name=qps-ploc
  fi
  if [[ $language == ja ]]; then
    caption=$ja_caption
  else
    caption=$(text_of "$language" SETTINGS_CAPTION)
  fi
}

# The defaults of the 26 values, in stored order.
expected_defaults() {
  cat <<'EOF'
Speed 120
Girls 4
ColorMode 0
ImageSize 0
ActionSmile 1
ActionSlip 1
ActionWind 1
ColorSkirtR 0
ColorSkirtG 0
ColorSkirtB 255
UserColor0 16777215
UserColor1 16777215
UserColor2 16777215
UserColor3 16777215
UserColor4 8421504
UserColor5 12615808
UserColor6 16744576
UserColor7 7314291
UserColor8 7970700
UserColor9 8496464
UserColor10 4639431
UserColor11 9699327
UserColor12 7767208
UserColor13 6718145
UserColor14 12620506
UserColor15 15188220
EOF
}

# Every value of the key as "NAME DECIMAL", REG_DWORD only, in the defaults' order; a value
# of another type shows as "NAME TYPE".
stored_values() {
  local -A type data
  local name kind value
  while read -r name kind value; do
    [[ -n $kind ]] || continue
    type[$name]=$kind
    data[$name]=$value
  done < <(wine reg query "$key" 2>/dev/null | tr -d '\r')
  while read -r name _; do
    [[ -n ${type[$name]:-} ]] || continue
    if [[ ${type[$name]} == REG_DWORD ]]; then
      echo "$name $((data[$name]))"
    else
      echo "$name ${type[$name]}"
    fi
  done < <(expected_defaults)
}

with_value() {  # with_value NAME VALUE: the defaults with one value replaced
  expected_defaults | awk -v n="$1" -v v="$2" '$1 == n { $2 = v } { print }'
}

# The caption as xdotool's pattern for exactly it: the characters that a regular expression
# reads as its own escaped.
caption_pattern() { printf '^%s$' "$(sed 's/[][\\.*^$()+?{}|]/\\&/g' <<<"$caption")"; }
dialog_shown() { [[ $(xdotool search --onlyvisible --name "$(caption_pattern)" 2>/dev/null | wc -l) -ge 1 ]]; }
dialog_focused() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$dialog_window" ]]; }
dialog_gone() { ! kill -0 "$dialog_pid" 2>/dev/null; }
dialog_shown_or_gone() { dialog_shown || dialog_gone; }

# The open settings dialog as wine_helper describes it.
describe() { wine "$helper" dialog "$help_button" 2>/dev/null | tr -d '\r'; }
# "ID TEXT" for each label, check box and button with a text, in the dialog's order.
control_texts() {
  describe | sed -n 's/^control \([-0-9]*\) \(Static\|Button\) [-0-9]* [01] \(..*\)$/\1 \3/p'
}
focused_control() { describe | awk '$1 == "control" && $5 == 1 { print $2 }'; }
# The check states of the five check boxes, as "0 1 1 ...".
check_states() {
  describe | awk -v first="$first_check" -v last="$last_check" \
    '$1 == "control" && $2 >= first && $2 <= last { printf "%s%s", sep, $4; sep = " " }'
}
# Counts the top-level windows of CLASS that are visible.
visible_windows() { wine "$helper" windows "$1" 2>/dev/null | tr -d '\r' | grep -c '^window 1 '; }
popup_shown() { [[ $(visible_windows TovarinHelpPopup) -ge 1 ]]; }
popup_gone() { [[ $(visible_windows TovarinHelpPopup) -eq 0 ]]; }
help_shown() { [[ $(visible_windows TovarinHelp) -ge 1 ]]; }
help_gone() { [[ $(visible_windows TovarinHelp) -eq 0 ]]; }
# Help engine processes of this Wine prefix (other prefixes may run their own).
help_engines() {
  local pid count=0
  for pid in $(pgrep -f -i 'winhlp32|winhelp'); do
    tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
      count=$((count + 1))
  done
  echo "$count"
}

# Starts the configuration dialog and waits for it; 1 if it does not show.
open_dialog() {
  local attempt
  for attempt in 1 2; do
    env "${lang_env[@]}" wine "$scr" /c >"$work/wine.log" 2>&1 &
    dialog_pid=$!
    wait_for 30 dialog_shown_or_gone
    dialog_shown && break
    # Wine's launcher now and then fails to start the program at all ("ShellExecuteEx failed:
    # internal error", in the locale's words but for that name); the program never ran, so
    # it is started once more. Anything else is a failure of the program.
    dialog_gone && grep -q ShellExecuteEx "$work/wine.log" && [[ $attempt == 1 ]] || break
    echo "  $1: Wine's launcher did not start the program; once more"
  done
  if ! dialog_shown; then
    fail "$1: no window titled \"$caption\""
    # What there was instead, and what Wine said, for a failure that does not repeat.
    xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | sed 's/^/  shown: /'
    tail -n 15 "$work/wine.log" | sed 's/^/  wine: /'
    return 1
  fi
  # Keys reach the dialog once Wine has given its window the X input focus, a moment after
  # it maps.
  dialog_window=$(xdotool search --onlyvisible --name "$(caption_pattern)" | head -1)
  if ! wait_for 10 dialog_focused; then
    fail "$1: the dialog did not get the keyboard focus"
    return 1
  fi
  return 0
}

# Presses KEY and waits for the process; sets `code` to its exit code.
close_with() {
  xdotool key "$1"
  if wait_for 20 dialog_gone; then
    wait "$dialog_pid"
    code=$?
  else
    kill "$dialog_pid" 2>/dev/null
    wait "$dialog_pid" 2>/dev/null
    code="no exit within 20 s"
  fi
  dialog_pid=
}

check_values() {  # check_values WHAT EXPECTED
  local actual
  actual=$(stored_values)
  if [[ $actual == "$2" ]]; then
    pass "$1: stored values"
  else
    fail "$1: stored values differ (< expected, > stored)"
    diff <(echo "$2") <(echo "$actual") | sed 's/^/      /'
  fi
}

check_lines() {  # check_lines WHAT EXPECTED ACTUAL
  if [[ $3 == "$2" ]]; then
    pass "$1"
  else
    fail "$1 (< expected, > shown)"
    diff <(echo "$2") <(echo "$3") | sed 's/^/      /'
  fi
}

en_texts=$(
  with_ids <<'EOF'
SPEED_LABEL Walking &speed (ms):
GIRLS_LABEL Number of &girls:
COLOR_LABEL Uniform &color:
PANTYHOSE &Pantyhose
LARGE_IMAGE &Large images
NONE Actions
SMILE S&mile
SLIP Sl&ip
WIND &Wind
OK OK
CANCEL Cancel
ABOUT &About
HELP &Help
EOF
)
ja_texts=$(
  with_ids <<'EOF'
SPEED_LABEL 歩く速さ[msec](\x1eS\x1fﾄ)
GIRLS_LABEL 女子高生の数(\x1eG\x1fｷ)
COLOR_LABEL 制服の色(\x1eC\x1fｿ)
PANTYHOSE Pantyhose(\x1eP\x1fｾ)
LARGE_IMAGE Large Image(\x1eL\x1fﾘ)
NONE Action
SMILE 微笑む(\x1eM\x1fﾓ)
SLIP すべる(\x1eI\x1fﾆ)
WIND 風が吹く(\x1eW\x1fﾃ)
OK OK
CANCEL Cancel
ABOUT About
HELP Help
EOF
)

# 1. The window texts in English for locales of no language of the program's (C, and Traditional
#    Chinese) and for en_US, and in Japanese for ja_JP, as stored.
for name in C.UTF-8 en_US.UTF-8 zh_TW.UTF-8 ja_JP.UTF-8; do
  use_locale "$name"
  if open_dialog "$name texts"; then
    pass "$name: /c shows \"$caption\""
    shown=$(control_texts)
    if [[ $caption == "$ja_caption" ]]; then
      check_lines "$name: the Japanese texts as stored" "$ja_texts" "$shown"
    else
      check_lines "$name: the English texts" "$en_texts" "$shown"
      if describe | grep -q '?'; then
        fail "$name: a \"?\" in the dialog's texts: $(describe | grep '?' | head -3)"
      else
        pass "$name: no \"?\" in the caption, labels, boxes or buttons"
      fi
    fi
    close_with Escape
    expect_code "$name texts, Esc" 0
  fi
done

# 2. First run (Japanese): /c creates the 26 values; Enter is OK: exit 1, every value
#    written. Then the same in English over a stored key.
wine reg delete "$key" /f >/dev/null 2>&1
for name in ja_JP.UTF-8 en_US.UTF-8; do
  use_locale "$name"
  if open_dialog "$name OK"; then
    import -window root "$out/dialog-$name.png"
    check_values "$name, dialog open" "$(expected_defaults)"
    # OK must write every value again: disturb one while the dialog is open.
    wine reg add "$key" /v ColorMode /t REG_DWORD /d 7 /f >/dev/null
    close_with Return
    expect_code "$name, Enter" 1
    check_values "$name, after OK" "$(expected_defaults)"
  fi
done

# 3. Access keys in both languages: each lands on its control, and on a check box toggles
#    it. Esc then exits 0 and writes nothing, toggles and all.
access_keys() {
  local letter want toggles before after bad=0 i targets=()
  local letters=(s g c p l m i w) name
  for name in SPEED_BOX GIRLS_BOX COLOR_BUTTON PANTYHOSE LARGE_IMAGE SMILE SLIP WIND; do
    targets+=("$(id_of "$name")")
  done
  wine reg add "$key" /v Speed /t REG_DWORD /d 444 /f >/dev/null
  open_dialog "$locale_name access keys" || return
  for i in "${!letters[@]}"; do
    letter=${letters[$i]}
    want=${targets[$i]}
    before=$(check_states)
    xdotool key "alt+$letter"
    sleep 0.2
    after=$(check_states)
    toggles=$([[ $want -ge $first_check ]] && echo 1 || echo 0)
    if [[ $(focused_control) != "$want" ]]; then
      note_fail+=" Alt+$letter: focus on $(focused_control), not $want;"
      bad=1
    fi
    if [[ $toggles == 1 && $before == "$after" ]] || [[ $toggles == 0 && $before != "$after" ]]; then
      note_fail+=" Alt+$letter: check boxes $before -> $after;"
      bad=1
    fi
  done
  if ((bad == 0)); then
    pass "$locale_name: Alt+S G C P L M I W each reach their control (the check boxes toggle)"
  else
    fail "$locale_name: access keys:$note_fail"
  fi
  close_with Escape
  expect_code "$locale_name access keys, Esc" 0
  check_values "$locale_name access keys, Esc" "$(with_value Speed 444)"
}
for name in ja_JP.UTF-8 en_US.UTF-8; do
  use_locale "$name"
  note_fail=
  access_keys
done

# 4. A typed speed of 1500 survives OK (English); reopened, the box shows it as its up-down
#    control writes it, grouped ("1,500"), and OK keeps 1500 (Japanese). The focus starts in
#    the speed box with its text selected, so typing replaces it.
use_locale en_US.UTF-8
if open_dialog "typed speed"; then
  xdotool type --delay 20 1500
  close_with Return
  expect_code "typed speed 1500, Enter" 1
  check_values "typed speed 1500" "$(with_value Speed 1500)"
fi
use_locale ja_JP.UTF-8
if open_dialog "grouped speed"; then
  import -window root "$out/dialog-1500.png"
  close_with Return
  expect_code "grouped speed 1500, Enter" 1
  check_values "grouped speed 1500" "$(with_value Speed 1500)"
fi

# 4a. The English speed box takes digits only, and more than six of them: typed with letters
#     among them, the digits survive OK.
use_locale en_US.UTF-8
if open_dialog "long typed speed"; then
  xdotool type --delay 20 '12a3456x789'
  shown=$(describe | grep "^control $speed_box ")
  close_with Return
  expect_code "typed speed 123456789, Enter" 1
  check_values "typed speed 123456789 (the box showed \"${shown##* }\")" "$(with_value Speed 123456789)"
fi

# 4b. A stored speed of 2000 shows grouped ("2,000": Wine's up-down control writes a comma in
#     every locale, whatever separator the locale has) and survives OK in each locale.
for name in de_DE.UTF-8 fr_FR.UTF-8 es_ES.UTF-8 ru_RU.UTF-8 en_US.UTF-8 ja_JP.UTF-8; do
  use_locale "$name"
  wine reg add "$key" /v Speed /t REG_DWORD /d 2000 /f >/dev/null
  if open_dialog "$name speed 2000"; then
    shown=$(describe | grep "^control $speed_box ")
    close_with Return
    expect_code "$name speed 2000, Enter" 1
    check_values "$name: a stored 2000 (shown \"${shown##* }\") survives OK" "$(with_value Speed 2000)"
  fi
done

# 5. Help without TOVARIN.HLP, in both languages: F1 in the speed box shows its popup, Esc
#    closes the popup and leaves the dialog; Help opens the help window, Esc closes it; no
#    help engine runs at any time.
help_route() {
  local shown
  open_dialog "$locale_name help" || return
  xdotool key F1
  if wait_for 5 popup_shown; then
    shown=$(wine "$helper" windows TovarinHelpPopup | tr -d '\r' | sed -n 's/^window 1 //p')
    pass "$locale_name: F1 in the speed box shows a popup: ${shown:0:60}..."
  else
    fail "$locale_name: F1 in the speed box shows no popup"
  fi
  import -window root "$out/popup-$locale_name.png"
  xdotool key Escape
  if wait_for 5 popup_gone && sleep 0.3 && dialog_shown; then
    pass "$locale_name: Esc closes the popup and leaves the dialog open"
  else
    fail "$locale_name: after Esc: $(visible_windows TovarinHelpPopup) popup(s), dialog $(dialog_shown && echo open || echo gone)"
  fi
  wine "$helper" click "$help_button" "$help_button"
  if wait_for 5 help_shown; then
    pass "$locale_name: Help opens the help window \"$(wine "$helper" windows TovarinHelp | tr -d '\r' | sed -n 's/^window 1 //p')\""
  else
    fail "$locale_name: Help opens no help window"
  fi
  import -window root "$out/help-$locale_name.png"
  xdotool key Escape
  if wait_for 5 help_gone && sleep 0.3 && dialog_shown; then
    pass "$locale_name: Esc closes the help window and leaves the dialog open"
  else
    fail "$locale_name: after Esc: $(visible_windows TovarinHelp) help window(s)"
  fi
  close_with Escape
  expect_code "$locale_name help, Esc" 0
  sleep 0.5
  if [[ $(help_engines) -eq 0 ]]; then
    pass "$locale_name: no help engine process ran or is left"
  else
    fail "$locale_name: $(help_engines) help engine process(es) running"
  fi
}
if [[ -e $(dirname "$scr")/TOVARIN.HLP ]]; then
  fail "a TOVARIN.HLP lies beside TOVARIN.SCR: the help checks need none"
else
  for name in ja_JP.UTF-8 en_US.UTF-8; do
    use_locale "$name"
    help_route
  done
fi

# 6. 30,000 shows whole in the speed box at 96 and 144 dpi, in both languages, with the
#    caret after it; the colour swatch is the stored colour edge to edge; screenshots of the
#    dialog, the about box and the help window.
speed_box() {
  local line
  open_dialog "$locale_name at $dpi dpi" || return
  line=$(describe | grep "^control $speed_box ")
  # box ID FIRST LAST LEFT RIGHT: unscrolled, and the last digit starts inside the box.
  read -r _ _ first last left right < <(describe | grep "^box $speed_box ")
  if [[ ${line##* } == 30?000 && $first -ge $left && $last -lt $right ]]; then
    pass "$locale_name at $dpi dpi: \"${line##* }\" shows whole (first digit at $first, last at $last, room $left..$right)"
  else
    fail "$locale_name at $dpi dpi: \"${line##* }\", first digit at $first, last at $last, room $left..$right"
  fi
  import -window root "$out/dialog-$locale_name-$dpi.png"
  swatch_filled "$out/dialog-$locale_name-$dpi.png"
  wine "$helper" click "$help_button" "$about_button"
  sleep 1
  import -window root "$out/about-$locale_name-$dpi.png"
  xdotool key Return
  sleep 0.5
  wine "$helper" click "$help_button" "$help_button"
  sleep 1
  import -window root "$out/help-$locale_name-$dpi.png"
  xdotool key Escape
  sleep 0.3
  close_with Escape
  expect_code "$locale_name at $dpi dpi, Esc" 0
}
# The colour button's swatch on screen: the pixels of the stored colour fill the rectangle
# around them, edge rows and columns included, and that rectangle is the size of a button face.
swatch_filled() {
  local result size
  if result=$(python3 "$here/image_check.py" filled "$1" "${swatch_rgb[@]}"); then
    size=${result%%+*}
    if [[ ${size%x*} -ge 40 && ${size#*x} -ge 12 ]]; then
      pass "$locale_name at $dpi dpi: the swatch is the colour edge to edge ($result)"
      return
    fi
  fi
  fail "$locale_name at $dpi dpi: the swatch is not the colour edge to edge ($result)"
}
# 6a. Every other language, at each resolution (TOVARIN_DIALOG_LANGUAGES may name fewer): the
#     locale's user gets the dialog in that language, its caption and every text as the
#     language's table has them, with no "?" of a failed conversion; no two controls share an
#     access key; F1's popup, the help window and the about box speak it too; at 96 dpi OK keeps
#     every stored setting. Screenshots of the dialog, the popup, the help window and the about
#     box. Portugal's user gets the Brazilian texts.
dialog_languages=(${TOVARIN_DIALOG_LANGUAGES:-de fr es pt-BR it ru pl zh-CN ko qps-ploc})
# The settings that OK must keep, none of them a default.
kept_settings=(Speed=1500 Girls=9 ColorMode=1 ImageSize=1 ActionSmile=0 ActionWind=0
  ColorSkirtR=200 ColorSkirtG=40 ColorSkirtB=96 UserColor3=1193046)
kept_values() {
  local setting values
  values=$(expected_defaults)
  for setting in "${kept_settings[@]}"; do
    values=$(awk -v n="${setting%%=*}" -v v="${setting#*=}" '$1 == n { $2 = v } { print }' <<<"$values")
  done
  echo "$values"
}
# The settings dialog's texts in `language` as its table has them, "ID TEXT" in the dialog's
# order.
table_texts() {
  local all key
  all=$(texts_of "$language")
  for key in SPEED_LABEL GIRLS_LABEL COLOR_LABEL PANTYHOSE LARGE_IMAGE ACTIONS SMILE SLIP WIND OK \
    CANCEL ABOUT HELP; do
    echo "$(id_of "${key/ACTIONS/NONE}") $(sed -n "s/^$key //p" <<<"$all")"
  done
}
# The access keys of "ID TEXT" lines, in capitals; fails unless there are ten, all different.
ten_access_keys() {
  python3 -c '
import sys
keys = []
for line in sys.stdin:
    text = line.rstrip("\n").partition(" ")[2]
    at = text.find("&")
    while at >= 0 and text[at + 1:at + 2] == "&":
        at = text.find("&", at + 2)
    if 0 <= at < len(text) - 1:
        keys.append(text[at + 1].upper())
print(" ".join(keys))
sys.exit(0 if len(keys) == 10 and len(set(keys)) == 10 else 1)'
}
window_text() { wine "$helper" windows "$1" 2>/dev/null | tr -d '\r' | sed -n 's/^window 1 //p' | head -1; }
about_shown() { [[ $(wine "$helper" windows '#32770' 2>/dev/null | tr -d '\r' | grep -cxF "window 1 $about_caption") -ge 1 ]]; }
about_gone() { ! about_shown; }
language_dialog() {
  local shown keys setting what="$locale_name at $dpi dpi" about_caption popup help
  wine reg delete "$key" /f >/dev/null 2>&1
  for setting in "${kept_settings[@]}"; do
    wine reg add "$key" /v "${setting%%=*}" /t REG_DWORD /d "${setting#*=}" /f >/dev/null
  done
  open_dialog "$what" || return
  import -window root "$out/lang-$locale_name-$dpi.png"
  shown=$(control_texts)
  check_lines "$what: \"$caption\", the texts of its table ($language)" "$(table_texts)" "$shown"
  if describe | grep -q '?'; then
    fail "$what: a \"?\" in the dialog's texts: $(describe | grep '?' | head -3)"
  fi
  if keys=$(ten_access_keys <<<"$shown"); then
    pass "$what: ten access keys, all different: $keys"
  else
    fail "$what: the access keys are not ten different ones: $keys"
  fi
  xdotool key F1
  wait_for 5 popup_shown
  popup=$(window_text TovarinHelpPopup)
  import -window root "$out/popup-$locale_name-$dpi.png"
  xdotool key Escape
  wait_for 5 popup_gone
  wine "$helper" click "$help_button" "$help_button"
  wait_for 5 help_shown
  help=$(window_text TovarinHelp)
  sleep 0.3
  import -window root "$out/help-$locale_name-$dpi.png"
  xdotool key Escape
  wait_for 5 help_gone
  about_caption=$(text_of "$language" ABOUT_CAPTION)
  wine "$helper" click "$help_button" "$about_button"
  wait_for 5 about_shown
  sleep 0.3
  import -window root "$out/about-$locale_name-$dpi.png"
  if about_shown && [[ $popup == "$(text_of "$language" HELP_SPEED)" &&
    $help == "$(text_of "$language" HELP_CAPTION)" ]]; then
    pass "$what: the popup, the help window \"$help\" and the about box \"$about_caption\" in $language"
  else
    fail "$what: popup \"${popup:0:50}\", help window \"$help\", about box $(about_shown && echo shown || echo "\"$about_caption\" not shown")"
  fi
  xdotool key Return
  wait_for 5 about_gone
  if [[ $dpi == 96 ]]; then
    wine "$helper" click "$help_button" 1
    wait_for 20 dialog_gone
    wait "$dialog_pid"
    code=$?
    dialog_pid=
    expect_code "$what, OK" 1
    check_values "$what, OK keeps every setting" "$(kept_values)"
  else
    close_with Escape
    expect_code "$what, Esc" 0
  fi
}
# The Win32 tests of room for the texts and of the access keys (the test program beside
# TOVARIN.SCR), at the resolution set: every language's dialogs measured in their own fonts.
layout_tests() {
  local program log=$work/layout-$dpi.log line
  program=$(dirname "$scr")/tovarin_win32_tests.exe
  if [[ ! -f $program ]]; then
    fail "at $dpi dpi: no $program for the layout tests"
    return
  fi
  TOVARIN_TEST_DPI=$dpi wine "$program" \
    --gtest_filter='Languages/TextsFit.*:Languages/Layout.*:Languages/AccessKeys.*:Screen.*' \
    >"$log" 2>&1
  while IFS= read -r line; do
    line=${line%$'\r'}
    case $line in
    '[       OK ] '*) pass "at $dpi dpi: ${line#'[       OK ] '}" ;;
    '[  FAILED  ] '*' ms)') fail "at $dpi dpi: ${line#'[  FAILED  ] '}" ;;
    esac
  done <"$log"
  grep -q '^\[  PASSED  \]' "$log" || { fail "at $dpi dpi: the layout tests did not finish"; tail -5 "$log"; }
}
for name in "${dialog_languages[@]}"; do build_locale "${locale_of[$name]}" & done
build_locale pt_PT.UTF-8 &
wait

swatch_rgb=(200 40 96)
for resolution in 96 144; do
  [[ $resolution == "$dpi" ]] || set_dpi "$resolution"
  wine reg add "$key" /v Speed /t REG_DWORD /d 30000 /f >/dev/null
  wine reg add "$key" /v ColorSkirtR /t REG_DWORD /d 200 /f >/dev/null
  wine reg add "$key" /v ColorSkirtG /t REG_DWORD /d 40 /f >/dev/null
  wine reg add "$key" /v ColorSkirtB /t REG_DWORD /d 96 /f >/dev/null
  for name in ja_JP.UTF-8 en_US.UTF-8; do
    use_locale "$name"
    speed_box
  done
  for name in "${dialog_languages[@]}"; do
    use_locale "${locale_of[$name]}" "$name"
    language_dialog
  done
  [[ $resolution == 144 ]] && layout_tests
done
use_locale pt_PT.UTF-8
if open_dialog "pt_PT"; then
  check_lines "pt_PT: \"$caption\", the Brazilian texts" "$(table_texts)" "$(control_texts)"
  close_with Escape
fi
set_dpi 96

# 7. With a TOVARIN.HLP beside the program (not where the engine looks), Help goes to Wine's
#    help engine with the file's path. This file is no help file: the engine says so in a box
#    of its own and holds the dialog's call until the box is closed. Cancel then ends the
#    dialog, which tells the engine it is no longer needed: no engine process is left. The
#    program lies in folder FOLDER of the work directory; "スクリーン" is outside the ANSI code
#    page of en_US (1252), so only the wide-character path of the program finds the file.
engine_route() {  # engine_route FOLDER
  local copy=$work/$1 where="help engine ($1)"
  mkdir -p "$copy"
  cp "$scr" "$helper" "$copy/"
  printf 'not a help file\n' >"$copy/TOVARIN.HLP"
  use_locale en_US.UTF-8
  (cd "$work" && env "${lang_env[@]}" wine "$copy/TOVARIN.SCR" /c >"$work/wine.log" 2>&1) &
  dialog_pid=$!
  if ! wait_for 30 dialog_shown; then
    fail "$where: no dialog"
    return
  fi
  wine "$helper" click "$help_button" "$help_button"
  if wait_for 10 test_engine_running; then
    pass "$where: Help with TOVARIN.HLP beside the program starts the help engine"
  else
    fail "$where: Help with TOVARIN.HLP beside the program starts no help engine"
  fi
  wine "$helper" click "$help_button" 2
  local box
  if wait_for 10 engine_box_shown; then
    box=$(xdotool search --onlyvisible --name '^ERROR$' | head -1)
    xdotool windowactivate "$box" 2>/dev/null
    sleep 0.3
    xdotool key Return
  fi
  if wait_for 20 dialog_gone; then
    wait "$dialog_pid"
    code=$?
  else
    kill "$dialog_pid" 2>/dev/null
    code="no exit within 20 s"
  fi
  dialog_pid=
  expect_code "$where, Cancel" 0
  if wait_for 10 test_engine_gone; then
    pass "$where: no help engine process is left after the dialog"
  else
    fail "$where: $(help_engines) help engine process(es) left running"
  fi
}
test_engine_running() { [[ $(help_engines) -ge 1 ]]; }
test_engine_gone() { [[ $(help_engines) -eq 0 ]]; }
engine_box_shown() { [[ $(window_count ERROR) -ge 1 ]]; }
engine_route engine
engine_route スクリーン

echo "screenshots: $out"
echo "$KIT_PASSED passed, $KIT_FAILED failed"
((KIT_FAILED == 0))
