#!/bin/sh
# gaugebench: runs the workbench gaugebench.exe, which lies beside this script, under Wine, with
# the arguments, standard input and output and the exit status as they are. Linux paths can be
# given as they are, relative or absolute. The script may be run through a symbolic link, from
# any folder.
#
# Wine runs in a quiet prefix of the workbench's own, prepared once on the first start (about
# 20 s): ${XDG_CACHE_HOME:-$HOME/.cache}/gaugebench/wineprefix.
#
# GAUGEBENCH_WINEPREFIX  use this prefix instead (the tests point it at the build tree's); it is
#                        prepared in the same way if it is not.
# GAUGEBENCH_LINGER      seconds that Wine stays ready after the last command (default 300, 0 to
#                        stop as Wine does by itself, 3 s after the last program).

# Checked first, with nothing but the shell, so that the advice comes even without a PATH.
if ! command -v wine >/dev/null 2>&1; then
  echo "gaugebench: Wine is not installed; on Debian 12, as root:" >&2
  echo "  dpkg --add-architecture i386 && apt-get update && apt-get install wine wine32:i386" >&2
  exit 127
fi
# Debian's wine falls back to the 64-bit loader when the 32-bit one is missing; the workbench
# and the prefix are 32-bit.
if [ -x /usr/lib/wine/wine64 ] && [ ! -x /usr/lib/wine/wine ]; then
  echo "gaugebench: the 32-bit Wine is not installed; on Debian 12, as root:" >&2
  echo "  dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386" >&2
  exit 127
fi

# The folder of the script itself, through any links to it; absolute, so that the exe is found
# whatever Windows folder the current one maps to.
self=$(readlink -f -- "$0") || exit 127
here=$(dirname -- "$self") || exit 127
if [ ! -f "$here/gaugebench.exe" ]; then
  echo "gaugebench: $here/gaugebench.exe not found (the launcher runs the workbench beside it)" >&2
  exit 127
fi

linger=${GAUGEBENCH_LINGER:-300}
case $linger in
  ''|*[!0-9]*) echo "gaugebench: GAUGEBENCH_LINGER must be a number of seconds, not '$linger'" >&2
    exit 2 ;;
esac

WINEPREFIX=${GAUGEBENCH_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/gaugebench/wineprefix}
WINEDEBUG=-all
# No .NET and no HTML engine: Wine would offer to download them in a dialog.
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
# File names and arguments reach the workbench as UTF-8 (its own code page) whatever the
# language of the terminal.
case $(locale charmap 2>/dev/null) in
  UTF-8) ;;
  *) LC_ALL=C.UTF-8 && export LC_ALL ;;
esac

# Prepared once, under a lock so that workbenches started together do not prepare it twice. The
# prefix is ready when its preparation has finished: the marker is written after wineboot
# returns (Wine's own .update-timestamp is written when it starts), so that a preparation that
# was interrupted is done again.
ready=$WINEPREFIX/.gaugebench-ready
if [ ! -f "$ready" ]; then
  mkdir -p "$WINEPREFIX" || exit 1
  (
    flock 9
    if [ ! -f "$ready" ]; then
      echo "gaugebench: preparing a Wine prefix in $WINEPREFIX (once, about 20 s)" >&2
      # What an interrupted preparation left is brought up to date from the start.
      rm -f "$WINEPREFIX/.update-timestamp"
      WINEARCH=win32 wineboot -u </dev/null >/dev/null 2>&1 && : >"$ready"
    fi
  ) 9>"$WINEPREFIX/.prepare-lock"
  if [ ! -f "$ready" ]; then
    echo "gaugebench: could not prepare the Wine prefix $WINEPREFIX" >&2
    exit 1
  fi
fi

# A folder as Windows programs can reach it. Windows keeps a path within 260 characters (Wine
# starts a program in C:\windows when the current folder is deeper) and no name holds any of
# "*:<>?|\: a folder that is deeper or whose name does is reached through a short link of the
# prefix.
windows_folder() {
  case $1 in
    *[\"*:\<\>?\|\\]*) ;;
    *) if [ "${#1}" -le 200 ]; then echo "$1"; return; fi ;;
  esac
  links=$WINEPREFIX/folders
  link=$links/$(printf %s "$1" | cksum | cut -d' ' -f1)
  mkdir -p "$links" && { [ "$(readlink -- "$link")" = "$1" ] || ln -sfn -- "$1" "$link"; } &&
    echo "$link"
}
exe=$(windows_folder "$here")/gaugebench.exe || exit 1

# Wine's server and its services take about a second to start, and by themselves stop 3 s after
# the last program ends: kept ready for a while, a command run after another starts in a few
# hundredths of a second. When no server of the prefix runs, one is started, and Wine's
# services with it by a first program of its own: started by the command, they would hold its
# standard output and error (a pipe the caller waits on) for as long as they run.
server=/tmp/.wine-$(id -u)/server-$(stat -Lc %D "$WINEPREFIX")
server=$server-$(printf %x "$(stat -Lc %i "$WINEPREFIX")")
if [ ! -S "$server/socket" ]; then
  [ "$linger" -gt 0 ] && wineserver -p"$linger" </dev/null >/dev/null 2>&1
  wine "$exe" --version </dev/null >/dev/null 2>&1
fi

here=$(windows_folder "$PWD") && cd "$here" || exit 1
exec wine "$exe" "$@"
