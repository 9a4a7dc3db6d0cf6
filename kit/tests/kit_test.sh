#!/bin/sh
# The gauge kit as an author uses it, from folders outside the tree: laid out from the build
# (as ./build.sh lays out dist/kit/), then
#   example  examples/airspeed copied to a temporary folder, built (its variables file beside
#            the module), checked and rendered to its golden picture;
#   new      gaugebench new's starters (drawing code and image files) built and checked, an
#            edited image file rebuilding its module, a starter with callbacks on the C maths
#            functions, and one with a callback declared without GAUGE_CALL, whose first
#            compiler error says so; a variables file written after the first build; and the
#            mistakes in gauge_module() that stop the configuration with a message.
# The kit lies in a folder whose name holds a space, as the commands of a starter's README
# must allow.
# usage: kit_test.sh BUILD_DIR SOURCE_DIR example|new
# To write the golden picture again after a change on purpose, run the example with
# GAUGE_KIT_GOLDEN=write in the environment.
set -eu
build=$1 src=$2 mode=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

kit="$tmp/the kit"
cmake --install "$build" --prefix "$kit" >/dev/null
bench=$kit/bin/gaugebench
# A gauge's folder built as README's commands build it; its log shown when that fails.
build_gauge() {
  (cd "$1" && cmake -S . -B build -G Ninja -DCMAKE_PREFIX_PATH="$kit" >build.log 2>&1 &&
    cmake --build build >>build.log 2>&1)
}
# The check passes with nothing to warn about.
check_clean() {
  "$bench" check --quick "$1" >"$tmp/check.txt" || { cat "$tmp/check.txt"; fail "check of $1"; }
  if grep -q "WARN" "$tmp/check.txt"; then cat "$tmp/check.txt"; fail "check of $1 warned"; fi
}

case $mode in
example)
  cp -r "$src/examples/airspeed" "$tmp/airspeed"
  build_gauge "$tmp/airspeed" || { cat "$tmp/airspeed/build.log"; fail "the example did not build"; }
  module=$tmp/airspeed/build/gauges/airspeed.gau
  check_clean "$module"
  grep -q "imports KERNEL32.dll; version 1.0.0" "$tmp/check.txt" ||
    { cat "$tmp/check.txt"; fail "the module's imports or its version (the project's, 1.0.0)"; }
  # The version resource holds the author's values and nothing of this project's.
  strings -el "$module" >"$tmp/strings.txt"
  for value in "Example Gauge Works" "Airspeed indicator, 0 to 200 knots" 1.0.0; do
    grep -qx "$value" "$tmp/strings.txt" || fail "the version resource lacks \"$value\""
  done
  if grep -q "Quen\|aircraft panel" "$tmp/strings.txt"; then fail "the project's name in it"; fi
  # Its variables file beside it names the token: no warning for it.
  [ -f "${module%.gau}.vars" ] || fail "airspeed.vars is not beside the module"
  "$bench" render "$module" --set airspeed=120 -o "$tmp/airspeed.png" 2>"$tmp/err.txt"
  [ ! -s "$tmp/err.txt" ] || { cat "$tmp/err.txt"; fail "render warned"; }
  golden=$src/kit/tests/airspeed.png
  if [ "${GAUGE_KIT_GOLDEN:-}" = write ]; then cp "$tmp/airspeed.png" "$golden"; fi
  cmp -s "$tmp/airspeed.png" "$golden" ||
    fail "the example's render differs from $golden (GAUGE_KIT_GOLDEN=write writes it again)"
  ;;
new)
  cd "$tmp"
  "$bench" new Starter_Code >/dev/null
  "$bench" new starter_images images --art images >/dev/null
  [ -f images/images/face.png ] && [ ! -f images/artwork.cpp ] || fail "the image files starter"
  "$bench" new again Starter_Code 2>err.txt && fail "new wrote into a folder that has files"
  grep -q "not an empty folder" err.txt || { cat err.txt; fail "new's refusal"; }
  cp -r Starter_Code maths
  # The README's build commands as they are, with the kit's path quoted.
  (cd Starter_Code && sed -n '/^cmake /p' README.md >readme.sh && [ "$(wc -l <readme.sh)" = 2 ] &&
    sh -e readme.sh >build.log 2>&1) || { cat Starter_Code/build.log; fail "README's commands"; }
  build_gauge images || { cat images/build.log; fail "the starter in images did not build"; }
  check_clean Starter_Code/build/gauges/Starter_Code.gau
  check_clean images/build/gauges/starter_images.gau
  # An edited image file rebuilds its module: here the face replaced by a picture of the gauge.
  "$bench" render images/build/gauges/starter_images.gau --set throttle1_position=16384 \
    -o images/images/face.png
  cp images/build/gauges/starter_images.gau before.gau
  (cd images && cmake --build build >>build.log 2>&1) || { cat images/build.log; fail "rebuild"; }
  cmp -s before.gau images/build/gauges/starter_images.gau && fail "an edited image did not rebuild"

  # A variables file written after the first build goes beside the module; taken away, it goes.
  printf 'var 1600 oil_pressure psi 60 0 120 engine 1 oil pressure\n' >images/starter_images.vars
  (cd images && cmake --build build >>build.log 2>&1) || { cat images/build.log; fail "rebuild"; }
  [ -f images/build/gauges/starter_images.vars ] || fail "a new variables file is not beside the module"
  rm images/starter_images.vars
  (cd images && cmake --build build >>build.log 2>&1) || { cat images/build.log; fail "rebuild"; }
  [ ! -f images/build/gauges/starter_images.vars ] || fail "a removed variables file stays"

  # Mistakes in gauge_module() stop the configuration, with a message naming the fault.
  cp images/CMakeLists.txt plain.txt
  for mistake in 's/gauge_module(starter_images/gauge_module("starter images"/|not a module name' \
      's/needle.png/needle.png:ontoo=181818/|unknown option "ontoo=181818"' \
      's/0x200=/0x100=/|the bitmap id 0x100 twice' \
      's/needle.png/nedle.png/|nedle.png does not exist'; do
    sed "${mistake%%|*}" plain.txt >images/CMakeLists.txt
    rm -rf mistake
    cmake -S images -B mistake -DCMAKE_PREFIX_PATH="$kit" >mistake.log 2>&1 &&
      fail "configured with: ${mistake%%|*}"
    tr -s ' \n' '  ' <mistake.log | grep -qF "${mistake#*|}" ||
      { cat mistake.log; fail "no message \"${mistake#*|}\""; }
  done
  cp plain.txt images/CMakeLists.txt

  # The needle's callback through atan2, sin, cos, hypot, round and the framework's
  # needle_degrees, to the same value: the same picture, and only msvcrt.dll more imported.
  sed -i 's|#include "framework/gauge.h"|&\n#include <cmath>|' maths/gauge.cpp
  sed -i 's|  return clamp(e->var.value \* 100 / kFullTravel, 0, 100);|  const double p = clamp(e->var.value * 100 / kFullTravel, 0, 100);\n  const double a = std::atan2(std::sin(p / 100), std::cos(p / 100));\n  return std::round(std::hypot(0.6 * p, 0.8 * p)) + (a - p / 100) +\n         (needle_degrees(starter_code::kMarks, starter_code::kPivot, p) -\n          needle_degrees(starter_code::kMarks, starter_code::kPivot, p));|' maths/gauge.cpp
  grep -q "std::atan2" maths/gauge.cpp || fail "the maths callback was not written"
  build_gauge maths || { cat maths/build.log; fail "callbacks on the C maths functions did not link"; }
  check_clean maths/build/gauges/Starter_Code.gau
  grep -q "imports KERNEL32.dll, msvcrt.dll;" "$tmp/check.txt" ||
    { cat "$tmp/check.txt"; fail "the maths functions' imports"; }
  for dir in Starter_Code maths; do
    "$bench" render $dir/build/gauges/Starter_Code.gau --set throttle1_position=8192 -o $dir.png
  done
  cmp -s Starter_Code.png maths.png || fail "the maths callback's needle is not where the plain one is"

  # A callback without GAUGE_CALL: the first error names the macro.
  sed -i 's/static double GAUGE_CALL needle_cb/static double needle_cb/' maths/gauge.cpp
  build_gauge maths && fail "a callback without GAUGE_CALL compiled"
  first=$(grep -m1 "error:" maths/build.log)
  case $first in
    *"declared GAUGE_CALL"*) ;;
    *) fail "the first error is not the framework's: $first" ;;
  esac
  ;;
*) fail "unknown mode $mode" ;;
esac
echo "kit $mode: passed"
