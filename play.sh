#!/usr/bin/env bash
# Installs what is missing, builds a release and starts the game on the bundled data/.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
cmake -S . -B build/play -G Ninja -DCMAKE_BUILD_TYPE=Release -DOXEL_TESTS=OFF -DOXEL_BENCH=OFF >/dev/null
cmake --build build/play -j "$(nproc)" --target brim
cd build/play/bin
exec ./brim "$@"
