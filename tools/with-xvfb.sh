#!/bin/sh
# Runs a command with an X display: the one DISPLAY names, or else a virtual one (Xvfb) started
# on a free display number for the command and stopped after it. Without Xvfb the command runs
# without a display, and the tests that need one skip.
if [ -n "${DISPLAY:-}" ] || ! command -v Xvfb >/dev/null 2>&1; then
  exec "$@"
fi
dir=$(mktemp -d) || exec "$@"
# Xvfb writes the number of the display it found free to descriptor 3 once it is ready.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
tries=0
while [ ! -s "$dir/display" ] && kill -0 "$server" 2>/dev/null && [ $tries -lt 100 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
if [ -s "$dir/display" ]; then
  DISPLAY=":$(head -n 1 "$dir/display")"
  export DISPLAY
else
  echo "with-xvfb: Xvfb did not start: $(cat "$dir/log")" >&2
fi
"$@"
status=$?
# Wine's desktop shell outlives the command on the display it found; stopped before the display
# goes, it does not say "X connection to :N broken" on the command's standard error.
if [ -s "$dir/display" ] && command -v wineserver >/dev/null 2>&1; then
  wineserver -k >/dev/null 2>&1
fi
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit $status
