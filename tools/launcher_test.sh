#!/bin/sh
# The Linux launcher run against a build tree: tools/launcher_test.sh BUILD_DIR/gaugebench.
# The output, the exit status and absolute Linux paths get through Wine as they are, and the
# advice comes when Wine is missing; it runs through links, from any folder, installed in a
# folder of any name, in a working folder of any depth; a prefix whose preparation was
# interrupted is prepared again; a pipe from it ends with the command; the live window ends with
# it. GAUGEBENCH_WINEPREFIX names a prepared prefix; the live window's checks need a display.
launcher=$1
build=$(cd "$(dirname "$launcher")" && pwd)
gauges=$build/gauges
dir=$(mktemp -d) || exit 1
fresh=$dir/prefix  # a prefix of the test's own, prepared by the test
trap 'WINEPREFIX=$fresh wineserver -k 2>/dev/null; rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# expect STATUS COMMAND...: the launcher's exit status, with its output in $dir/out and $dir/err.
expect() {
  want=$1
  shift
  "$launcher" "$@" >"$dir/out" 2>"$dir/err" </dev/null
  got=$?
  [ "$got" -eq "$want" ] || fail "gaugebench $* exited $got, not $want: $(cat "$dir/err")"
}

expect 0 vars
grep -q throttle1_position "$dir/out" || fail "gaugebench vars printed no variable list"

expect 2 panel "$dir/missing/panel.cfg" -o "$dir/panel.png"
grep -q "missing/panel.cfg" "$dir/err" || fail "no message naming the missing panel file"

# Absolute Linux paths, in and out, outside the build tree.
cp "$gauges/ZB_Quen_VSI.gau" "$dir/"
expect 0 info "$dir/ZB_Quen_VSI.gau"
grep -q 'gauge "ZB_Quen_VSI"' "$dir/out" || fail "gaugebench info printed no gauge record"
expect 0 render "$dir/ZB_Quen_VSI.gau" -o "$dir/vsi.png"
[ -s "$dir/vsi.png" ] || fail "render wrote no $dir/vsi.png"

# A linger that is not a number of seconds is refused before Wine starts.
GAUGEBENCH_LINGER=5min "$launcher" vars >"$dir/out" 2>"$dir/err" </dev/null
got=$?
[ "$got" -eq 2 ] || fail "GAUGEBENCH_LINGER=5min: the launcher exited $got, not 2"
grep -q "GAUGEBENCH_LINGER" "$dir/err" || fail "no message naming GAUGEBENCH_LINGER"

# Without wine on the PATH: the packages to install, and no Wine started.
mkdir "$dir/empty"
PATH=$dir/empty /bin/sh "$launcher" vars >"$dir/out" 2>"$dir/err"
got=$?
[ "$got" -eq 127 ] || fail "without Wine the launcher exited $got, not 127"
grep -q "apt-get install wine" "$dir/err" || fail "without Wine no packages named: $(cat "$dir/err")"

# Installed in a folder whose name Windows cannot hold (a double quote), with a quote and
# non-Latin letters, run through a link from another folder; a module in a folder with
# non-Latin letters.
install="$dir/it's a \"quoted\" Ünïcødé дир"
mkdir -p "$install" "$dir/bin" "$dir/Модули"
cp "$launcher" "$build/gaugebench.exe" "$install/"
ln -s "$install/gaugebench" "$dir/bin/gb"
cp "$gauges/ZB_Quen_VSI.gau" "$dir/Модули/"
(cd / && "$dir/bin/gb" info "$dir/Модули/ZB_Quen_VSI.gau" >"$dir/out" 2>"$dir/err" </dev/null)
got=$?
[ "$got" -eq 0 ] || fail "the launcher through a link to an odd folder exited $got: $(cat "$dir/err")"
grep -q 'gauge "ZB_Quen_VSI"' "$dir/out" || fail "info on a module in a non-Latin folder: no gauge"
(cd "$dir/Модули" && ../bin/gb render ZB_Quen_VSI.gau -o вид.png >"$dir/out" 2>"$dir/err")
[ -s "$dir/Модули/вид.png" ] || fail "render -o in a non-Latin folder wrote nothing: $(cat "$dir/err")"

# A working folder deeper than Windows' 260 characters: relative paths are the folder's.
a=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
deep=$dir/$a/$a/$a/$a
mkdir -p "$deep"
cp "$gauges/ZB_Quen_VSI.gau" "$deep/"
(cd "$deep" && "$launcher" render ZB_Quen_VSI.gau -o vsi.png >"$dir/out" 2>"$dir/err")
got=$?
[ "$got" -eq 0 ] || fail "render in a deep working folder exited $got: $(cat "$dir/err")"
[ -s "$deep/vsi.png" ] || fail "render -o in a working folder of ${#deep} characters wrote nothing there"
# And such paths given whole, from another folder: a module loaded, a picture written.
(cd / && "$launcher" render "$deep/ZB_Quen_VSI.gau" -o "$deep/вид.png" >"$dir/out" 2>"$dir/err")
[ -s "$deep/вид.png" ] || fail "render of paths of ${#deep} characters wrote nothing: $(cat "$dir/err")"
(cd / && "$launcher" check --quick "$deep/ZB_Quen_VSI.gau" --json "$deep/check.json" >"$dir/out" 2>&1)
grep -q '"verdict"' "$deep/check.json" 2>/dev/null ||
  fail "check --json of paths of ${#deep} characters wrote no report: $(tail -n 3 "$dir/out")"

# A prefix whose preparation was interrupted: Wine had written its .update-timestamp (as in a
# prepared prefix), and nothing more. It is prepared again, through a pipe.
mkdir "$fresh"
cp "$GAUGEBENCH_WINEPREFIX/.update-timestamp" "$fresh/"
export GAUGEBENCH_WINEPREFIX="$fresh"
"$launcher" vars 2>&1 </dev/null | cat >"$dir/out"
grep -q "preparing a Wine prefix" "$dir/out" || fail "an interrupted prefix was not prepared again"
grep -q throttle1_position "$dir/out" || fail "vars in a prefix prepared again: $(cat "$dir/out")"
[ -f "$fresh/.gaugebench-ready" ] || fail "the prefix prepared again is not marked ready"

# Wine not running: the first command starts Wine's services, which stay for the linger. A pipe
# from the launcher ends when the command ends, not when they do (a bound far below the
# linger, not a measure of speed).
WINEPREFIX=$fresh wineserver -k 2>/dev/null
sleep 1
[ -f "$fresh/system.reg" ] || fail "the prefix prepared again has no registry"
start=$(date +%s)
GAUGEBENCH_LINGER=300 "$launcher" vars 2>&1 </dev/null | cat >"$dir/out"
took=$(($(date +%s) - start))
grep -q throttle1_position "$dir/out" || fail "vars with Wine not running: $(cat "$dir/out")"
[ "$took" -lt 120 ] || fail "a pipe from the launcher ended $took s after Wine started (linger 300 s)"

# An interrupted command does not end as a success: a script must not take its output as whole.
printf 'gauge %s\nat 1 ramp pitch 0 10 until 3600\nend 3600\n' "$gauges/ZB_Quen_Att.gau" \
  >"$dir/long.scenario"
"$launcher" play "$dir/long.scenario" -o "$dir/long" >/dev/null 2>&1 </dev/null &
started=$!
sleep 1
kill -s INT "$started"
wait "$started"
got=$?
[ "$got" -eq 130 ] || fail "play ended by SIGINT exited $got, not 130"

# The live window ends when the launcher is ended, by any of the signals that end a program;
# the working copies of the modules of the windows ended so are removed by the next window.
if [ -n "${DISPLAY:-}" ]; then
  for signal in TERM INT HUP; do
    "$launcher" view "$gauges/ZB_Quen_VSI.gau" >/dev/null 2>&1 </dev/null &
    started=$!
    window=
    tries=0
    while [ -z "$window" ] && [ $tries -lt 600 ]; do
      for p in $(pgrep -f gaugebench-view.exe); do
        tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$fresh" && window=$p
      done
      sleep 0.1
      tries=$((tries + 1))
    done
    [ -n "$window" ] || { fail "no live window started"; kill "$started"; break; }
    sleep 1
    kill -s "$signal" "$started"
    tries=0
    while kill -0 "$window" 2>/dev/null && [ $tries -lt 300 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    if kill -0 "$window" 2>/dev/null; then
      fail "the live window still runs after SIG$signal to the launcher"
      kill "$window"
    fi
    wait "$started"
  done
  # Through a pipe too: Wine's desktop shell, which the window starts, does not hold it.
  start=$(date +%s)
  "$launcher" view "$gauges/ZB_Quen_VSI.gau" --screenshot "$dir/shot.png" --frames 2 2>&1 \
    </dev/null | cat >"$dir/out"
  took=$(($(date +%s) - start))
  [ -s "$dir/shot.png" ] || fail "view --screenshot wrote no picture: $(cat "$dir/out")"
  [ "$took" -lt 120 ] || fail "a pipe from view ended $took s after it started (linger 300 s)"
  left=$(find "$fresh/drive_c" -name 'gaugebench-view-*')
  [ -z "$left" ] || fail "working copies left in the prefix: $left"
else
  echo "launcher: no display, the live window's checks skipped"
fi

[ "$failures" -eq 0 ] && echo "launcher: all checks passed"
exit "$failures"
