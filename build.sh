#!/usr/bin/env bash
# Builds everything and lays out dist/: the modules in dist/gauges/, the workbench
# gaugebench.exe in dist/, and every gauge drawn at the default flight state in dist/preview/.
# Installs what the build needs first (Debian 12, as root).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
rm -rf dist
cmake --install build/windows --prefix "$PWD/dist" >/dev/null

# The previews come from the workbench itself, under Wine, in a prefix of the build tree.
export WINEPREFIX="$PWD/build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win32
[ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1
mkdir -p dist/preview
for module in dist/gauges/*.gau; do
  name=$(basename "$module" .gau)
  wine dist/gaugebench.exe render "$module" -o "dist/preview/$name.png"
done
echo "built: $(ls dist/gauges | wc -l) modules in dist/gauges, dist/gaugebench.exe, previews in dist/preview"
