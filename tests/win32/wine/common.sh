# Shared set-up for the tests run under Wine: sourced by run.sh and by the scripts it runs.
#
# wine_env_start DIR WIDTH HEIGHT [ARCH]: a fresh WINEPREFIX in DIR/prefix, 32-bit (ARCH win32,
# the default) or 64-bit (win64, which runs 64-bit programs), a private Xvfb display of
# WIDTH x HEIGHT x 24, Wine set up for a bare X server (Managed=N) and for the dialogs' fonts:
# Wine's own Tahoma (what MS Shell Dlg stands for) and Marlett (the title bar's buttons), and
# the Japanese, Chinese and Korean fonts that Windows has, replaced by Debian's (IPA Gothic,
# Noto Sans CJK). Exports WINEPREFIX, WINEARCH, DISPLAY, WINEDEBUG and WINEDLLOVERRIDES.
# wine_env_stop ends the wineserver and the Xvfb it started.
#
# wine_dpi DPI: the screen's resolution in dots per inch, for the programs started after it
# (the wineserver restarts to take it).
#
# wine_monitors WIDTH HEIGHT PRIMARY [OTHER...]: restarts the display as one WIDTH x HEIGHT
# screen that Wine sees as several monitors, each given as WxH+X+Y in screen pixels.

export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe='

# wait_for, xvfb_start W H (a private Xvfb with -noreset, which the monitor set-up needs,
# as DISPLAY, its pid in XVFB_PID), xvfb_stop and pass/fail come from the shared kit.
source "$(dirname "${BASH_SOURCE[0]}")/../../lib/kit.sh"

wine_env_start() {
  WINE_TEST_DIR=$1
  mkdir -p "$WINE_TEST_DIR"
  export WINEPREFIX=$WINE_TEST_DIR/prefix WINEARCH=${4:-win32}
  export XVFB_LOG=$WINE_TEST_DIR/xvfb.log
  xvfb_start "$2" "$3" || return 1
  wineboot -i >"$WINE_TEST_DIR/wineboot.log" 2>&1
  wineserver -w
  wine_configure
  # One server for the whole run: each later start is then quick.
  wineserver -p >/dev/null 2>&1 </dev/null
}

wine_configure() {
  local reg=$WINE_TEST_DIR/setup.reg
  # Without a window manager, Wine must manage its own windows.
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
    printf '"ＭＳ Ｐゴシック"="IPAPGothic"\r\n"MS PGothic"="IPAPGothic"\r\n'
    printf '"MS UI Gothic"="IPAPGothic"\r\n"ＭＳ ゴシック"="IPAGothic"\r\n"MS Gothic"="IPAGothic"\r\n'
    # The Chinese and Korean dialogs' fonts; SimSun and Gulim also give the title bar its
    # Chinese and Korean letters, through Wine's links from Tahoma.
    printf '"Microsoft YaHei UI"="Noto Sans CJK SC"\r\n"SimSun"="Noto Sans CJK SC"\r\n'
    printf '"Malgun Gothic"="Noto Sans CJK KR"\r\n"Gulim"="Noto Sans CJK KR"\r\n'
  } | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$reg"
  wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1
  # Debian's Wine does not load the fonts of fonts-wine from where that package puts them;
  # from the prefix's Fonts folder it does.
  cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf \
    /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  wineserver -w
}

wine_dpi() {
  local path
  for path in 'HKCU\Control Panel\Desktop' \
    'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
    wine reg add "$path" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  done
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  wineserver -p >/dev/null 2>&1 </dev/null
}

# Restarts the display at another size (Wine's desktop process stays bound to the old one,
# so the wineserver goes first).
wine_resize() {
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  xvfb_stop
  xvfb_start "$1" "$2" || return 1
  wineserver -p >/dev/null 2>&1 </dev/null
}

# Several monitors on one Xvfb screen: RandR monitors laid over the screen (xrandr
# --setmonitor; the first takes the screen's one output, which removes the automatic monitor,
# and a name starting with '*' makes the primary one). Xvfb's Xinerama answers from those
# monitors, and Wine reads the monitors through Xinerama once it is told not to use RandR
# (UseXRandR=N, read when its desktop process starts). 32-bit Wine needs the 32-bit Xinerama
# library for this (libxinerama1:i386); without it, it sees one monitor.
wine_monitors() {
  local width=$1 height=$2 primary=$3 geometry index=0 output=screen name
  shift 3
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  xvfb_stop
  xvfb_start "$width" "$height" || return 1
  for geometry in "$primary" "$@"; do
    name=M$index
    [[ $index -eq 0 ]] && name='*MAIN'
    # Physical sizes at 96 dots per inch, which RandR wants along with the pixels.
    local w=${geometry%%x*} rest=${geometry#*x}
    local h=${rest%%+*} at=${rest#*+}
    xrandr --setmonitor "$name" "$w/$((w * 254 / 960))x$h/$((h * 254 / 960))+$at" "$output" \
      >/dev/null 2>&1 || return 1
    output=none
    index=$((index + 1))
  done
  [[ $(xrandr --listmonitors 2>/dev/null | sed -n 's/^Monitors: //p') -eq $index ]] || return 1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f >/dev/null 2>&1
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  wineserver -p >/dev/null 2>&1 </dev/null
}

wine_env_stop() {
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  xvfb_stop
}

# The pixel at X Y of the screen as "R,G,B".
screen_pixel() {
  import -window root -crop "1x1+$1+$2" +repage txt:- 2>/dev/null |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1,\2,\3/p' | head -1
}

# Number of the top-level windows titled exactly TITLE that are mapped.
window_count() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l
}

reg_value() {  # reg_value NAME: the value under the settings key as "TYPE DATA", or nothing
  wine reg query 'HKCU\Software\Kelvo\Tovarin' /v "$1" 2>/dev/null | tr -d '\r' |
    awk -v n="$1" '$1 == n { print $2, $3 }'
}
