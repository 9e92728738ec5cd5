# Shared set-up for the tests run under Wine: sourced by run.sh and by the scripts it runs.
#
# wine_env_start DIR WIDTH HEIGHT: a fresh 32-bit WINEPREFIX in DIR/prefix, a private Xvfb
# display of WIDTH x HEIGHT x 24, Wine set up for a bare X server (Managed=N) and for the
# Japanese dialog texts (font replacements to the IPA Gothic fonts). Exports WINEPREFIX,
# WINEARCH, DISPLAY, WINEDEBUG and WINEDLLOVERRIDES. wine_env_stop ends the wineserver and
# the Xvfb it started.

export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe='

# Polls `cmd...` every 50 ms until it succeeds or SECONDS pass; returns its last status.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS >= deadline)) && return 1
    sleep 0.05
  done
}

xvfb_start() {
  local width=$1 height=$2 display
  # A free display number: no lock file and no socket.
  for display in $(seq 90 199); do
    [[ -e /tmp/.X$display-lock || -e /tmp/.X11-unix/X$display ]] && continue
    Xvfb ":$display" -screen 0 "${width}x${height}x24" -nolisten tcp -noreset \
      >"$WINE_TEST_DIR/xvfb-$display.log" 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$display"
    if wait_for 10 xdpyinfo_ok; then return 0; fi
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  done
  echo "no free X display" >&2
  return 1
}

xdpyinfo_ok() { xdotool getdisplaygeometry >/dev/null 2>&1; }

xvfb_stop() {
  if [[ -n ${XVFB_PID:-} ]]; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
  fi
}

wine_env_start() {
  WINE_TEST_DIR=$1
  mkdir -p "$WINE_TEST_DIR"
  export WINEPREFIX=$WINE_TEST_DIR/prefix WINEARCH=win32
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
  } | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$reg"
  wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1
  wineserver -w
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
