#!/bin/sh
# The Linux launcher run against a build tree: tools/launcher_test.sh BUILD_DIR/gaugebench.
# The output, the exit status and absolute Linux paths get through Wine as they are, and the
# advice comes when Wine is missing. GAUGEBENCH_WINEPREFIX names a prepared prefix.
launcher=$1
gauges=$(cd "$(dirname "$launcher")" && pwd)/gauges
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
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

[ "$failures" -eq 0 ] && echo "launcher: all checks passed"
exit "$failures"
