#!/bin/sh
# gaugebench: runs the workbench gaugebench.exe, which lies beside this script, under Wine, with
# the arguments, standard input and output and the exit status as they are. Linux paths can be
# given as they are, relative or absolute.
#
# Wine runs in a quiet prefix of the workbench's own, prepared once on the first start (about
# 20 s): ${XDG_CACHE_HOME:-$HOME/.cache}/gaugebench/wineprefix.
#
# GAUGEBENCH_WINEPREFIX  use this prefix instead (the tests point it at the build tree's, which
#                        is prepared already); it is prepared in the same way if it is not.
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

case $0 in
  */*) here=${0%/*} ;;
  *) here=. ;;
esac
# An absolute path, so that the exe is found whatever Windows folder the current one maps to.
here=$(cd "$here" && pwd) || exit 127
exe=$here/gaugebench.exe
if [ ! -f "$exe" ]; then
  echo "gaugebench: $exe not found (the launcher runs the workbench beside it)" >&2
  exit 127
fi

WINEPREFIX=${GAUGEBENCH_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/gaugebench/wineprefix}
WINEDEBUG=-all
# No .NET and no HTML engine: Wine would offer to download them in a dialog.
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

# Prepared once, under a lock so that workbenches started together do not prepare it twice.
# Wine writes .update-timestamp when the prefix is ready (the registry files reach the disk only
# when the prefix's server ends, which a persistent one does not).
ready=$WINEPREFIX/.update-timestamp
if [ ! -f "$ready" ]; then
  mkdir -p "$WINEPREFIX" || exit 1
  (
    flock 9
    if [ ! -f "$ready" ]; then
      echo "gaugebench: preparing a Wine prefix in $WINEPREFIX (once, about 20 s)" >&2
      WINEARCH=win32 wineboot -i </dev/null >/dev/null 2>&1
    fi
  ) 9>"$WINEPREFIX/.prepare-lock"
  if [ ! -f "$ready" ]; then
    echo "gaugebench: could not prepare the Wine prefix $WINEPREFIX" >&2
    exit 1
  fi
fi

# Wine's server and its services take about a second to start, and by themselves stop 3 s after
# the last program ends: kept ready for a while, a command run after another starts in a few
# hundredths of a second. This does nothing when a server of the prefix runs already.
linger=${GAUGEBENCH_LINGER:-300}
case $linger in
  ''|*[!0-9]*) echo "gaugebench: GAUGEBENCH_LINGER must be a number of seconds, not '$linger'" >&2
    exit 2 ;;
esac
if [ "$linger" -gt 0 ]; then
  wineserver -p"$linger" </dev/null >/dev/null 2>&1
fi

exec wine "$exe" "$@"
