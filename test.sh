#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the native tests and the Windows tests,
# which run under Wine. Installs what it needs first (Debian 12, as root).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
# The Windows tests spend most of their time waiting on Wine (process starts, window messages),
# not on a core: two more at a time than there are cores keep the cores busy.
ctest --test-dir build --output-on-failure -j "$(($(nproc) + 2))"
