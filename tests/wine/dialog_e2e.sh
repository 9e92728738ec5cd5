#!/usr/bin/env bash
# The settings dialog of the real TOVARIN.SCR, end to end under Wine.
#
# Usage: dialog_e2e.sh PATH/TO/TOVARIN.SCR [OUTPUT_DIR]
#
# Runs in the Wine set-up of the caller: WINEPREFIX (a 32-bit prefix with Managed=N and the
# Japanese font replacements, as tests/wine/common.sh's wine_env_start makes it) and DISPLAY
# (an Xvfb) come from the environment, and a wineserver may already be running. The dialog
# screenshots go to OUTPUT_DIR (default: a temporary directory, printed at the end). Prints
# one PASS or FAIL line per check and a closing line "N passed, M failed"; exits nonzero on
# any failure. Needs wine, xdotool, imagemagick (import) and localedef.
#
# Wine turns the Japanese texts of a dialog made with the ANSI functions into the ANSI code
# page, so the configuration runs use a Japanese locale (code page 932), built here with
# localedef into a private LOCPATH when the system has none.
#
# Checks: /c shows dialog 2003 with its Japanese caption (and the screenshot, to be looked
# at); the first run creates the 26 values; OK (Enter) exits 1 and writes all 26 values; Esc
# exits 0 and writes nothing; a speed of 1500 typed in the box survives OK, and survives a
# second OK when the box shows it with digit grouping ("1,500").
set -u

scr=${1:?usage: dialog_e2e.sh PATH/TO/TOVARIN.SCR [OUTPUT_DIR]}
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}" "${DISPLAY:?DISPLAY must name the Xvfb}"
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/wine/common.sh
source "$here/common.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/tovarin-dialog.XXXXXX")
out=${2:-$work}
mkdir -p "$out"
key='HKCU\Software\Kelvo\Tovarin'
caption='Tovarinの設定'
passed=0
failed=0
dialog_pid=

pass() {
  echo "PASS  $*"
  passed=$((passed + 1))
}
fail() {
  echo "FAIL  $*"
  failed=$((failed + 1))
}
expect_code() {  # expect_code WHAT WANTED
  if [[ $code == "$2" ]]; then pass "$1: exit code $2"; else fail "$1: exit code $code, not $2"; fi
}

cleanup() {
  if [[ -n $dialog_pid ]] && kill -0 "$dialog_pid" 2>/dev/null; then
    kill "$dialog_pid" 2>/dev/null
    wait "$dialog_pid" 2>/dev/null
  fi
  xdotool keyup Return Escape 2>/dev/null
  rm -rf "$work/locale"
  [[ $out == "$work" ]] || rm -rf "$work"
}
trap cleanup EXIT

# A Japanese locale for the configuration runs.
if ! LANG=ja_JP.UTF-8 locale 2>&1 | grep -q 'Cannot'; then
  jp_env=(LANG=ja_JP.UTF-8)
else
  mkdir -p "$work/locale"
  if ! localedef -i ja_JP -f UTF-8 "$work/locale/ja_JP.UTF-8" >/dev/null 2>&1; then
    echo "dialog_e2e: cannot build the ja_JP.UTF-8 locale (localedef)" >&2
    exit 2
  fi
  jp_env=(LOCPATH="$work/locale" LANG=ja_JP.UTF-8)
fi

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

dialog_shown() { [[ $(window_count "$caption") -ge 1 ]]; }
dialog_focused() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$dialog_window" ]]; }
dialog_gone() { ! kill -0 "$dialog_pid" 2>/dev/null; }

# Starts the configuration dialog and waits for it; 1 if it does not show.
open_dialog() {
  env "${jp_env[@]}" wine "$scr" /c >"$work/wine.log" 2>&1 &
  dialog_pid=$!
  if ! wait_for 30 dialog_shown; then
    fail "$1: no window titled \"$caption\""
    return 1
  fi
  # Keys reach the dialog once Wine has given its window the X input focus, a moment after
  # it maps.
  dialog_window=$(xdotool search --onlyvisible --name "^$caption\$" | head -1)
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

# 1. First run: /c shows dialog 2003 under its Japanese caption and creates the 26 values;
#    Enter is OK: exit 1, every value written.
wine reg delete "$key" /f >/dev/null 2>&1
if open_dialog "first run"; then
  pass "first run: /c shows \"$caption\""
  import -window root "$out/dialog.png"
  check_values "first run, dialog open" "$(expected_defaults)"
  # OK must write every value again: disturb one while the dialog is open.
  wine reg add "$key" /v ColorMode /t REG_DWORD /d 7 /f >/dev/null
  close_with Return
  expect_code "first run, Enter" 1
  check_values "first run, after OK" "$(expected_defaults)"
fi

# 2. Esc: exit 0, nothing written, not even what was typed.
if open_dialog "Esc"; then
  wine reg add "$key" /v Speed /t REG_DWORD /d 333 /f >/dev/null
  xdotool type --delay 20 987
  close_with Escape
  expect_code "Esc" 0
  check_values "Esc" "$(with_value Speed 333)"
fi

# 3. A typed speed of 1500 survives OK. The focus starts in the speed box with its text
#    selected, so typing replaces it.
if open_dialog "typed speed"; then
  xdotool type --delay 20 1500
  close_with Return
  expect_code "typed speed 1500, Enter" 1
  check_values "typed speed 1500" "$(with_value Speed 1500)"
fi

# 4. Reopened, the box shows the speed as its up-down control writes it, grouped ("1,500");
#    OK keeps 1500.
if open_dialog "grouped speed"; then
  import -window root "$out/dialog-1500.png"
  close_with Return
  expect_code "grouped speed 1500, Enter" 1
  check_values "grouped speed 1500" "$(with_value Speed 1500)"
fi

echo "screenshots: $out/dialog.png, $out/dialog-1500.png"
echo "$passed passed, $failed failed"
((failed == 0))
