#!/usr/bin/env bash
# Builds everything and lays out dist/: the eleven modules in dist/gauges/ and the workbench
# gaugebench.exe in dist/. Installs what the build needs first (Debian 12, as root).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
rm -rf dist
cmake --install build/windows --prefix "$PWD/dist" >/dev/null
echo "built: $(ls dist/gauges | wc -l) modules in dist/gauges, the workbench in dist/gaugebench.exe"
