#!/usr/bin/env bash
# Builds everything and lays out dist/: the modules in dist/gauges/, the workbench
# gaugebench.exe and its Linux launcher gaugebench, the panel file, the scenarios, previews of
# every gauge and of the panel, the scenarios' animations, the ready-to-install archive, and the
# gauge kit in dist/kit/.
# Installs what the build needs first (Debian 12, as root).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
rm -rf dist
cmake --install build/windows --prefix "$PWD/dist" >/dev/null
# The gauge kit for authors outside this tree: framework, artwork renderer, CMake package,
# toolchain file and the workbench.
cmake --install build --prefix "$PWD/dist/kit" >/dev/null

# The previews come from the workbench itself, through its launcher, in a Wine prefix of the
# build tree (prepared by the launcher on the first build).
export GAUGEBENCH_WINEPREFIX="$PWD/build/wineprefix"
bench() { dist/gaugebench "$@"; }
mkdir -p dist/preview
modules=(dist/gauges/*.gau)
n=0
for module in "${modules[@]}"; do
  name=$(basename "$module" .gau)
  n=$((n + 1))
  echo "drawing previews: $name ($n of ${#modules[@]})"
  bench render "$module" -o "dist/preview/$name.png"
done
echo "drawing previews: the panel"
bench panel dist/panel.cfg -o dist/preview/panel.png >/dev/null
for scenario in dist/scenarios/*.scenario; do
  name=$(basename "$scenario" .scenario)
  echo "playing the $name scenario"
  bench play "$scenario" --width 640 -o "dist/preview/$name" >/dev/null
done

# Every module checked as a gauge author would before shipping it; a failure stops the build.
echo "checking the modules: dist/preview/check.txt"
if ! bench check "${modules[@]}" >dist/preview/check.txt; then
  cat dist/preview/check.txt
  echo "build.sh: gaugebench check found faults in the modules" >&2
  exit 1
fi

# The launcher keeps Wine ready for the next command; the build has none left.
WINEPREFIX=$GAUGEBENCH_WINEPREFIX wineserver -k 2>/dev/null || true

# The archive a user installs from: the modules, the panel file, its background and the install
# note.
version=1.0
(cd dist && cmake -E tar cf "ZB_Quen_panel-$version.zip" --format=zip --mtime=2004-01-01 \
  gauges panel.cfg ZB_Quen_panel.bmp INSTALL.txt)
echo "built: $(ls dist/gauges | wc -l) modules in dist/gauges, dist/gaugebench(.exe), dist/panel.cfg,"
echo "       previews, animations and the modules' check in dist/preview,"
echo "       dist/ZB_Quen_panel-$version.zip, the gauge kit in dist/kit"
