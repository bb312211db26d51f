#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: once in a release build and
# once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh

jobs=$(nproc)
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy OXEL_NO_MESSAGE_BOX=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"

build() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
build build/asan -DCMAKE_BUILD_TYPE=Debug -DOXEL_SANITIZE=ON -DOXEL_BENCH=OFF

status=0
echo "== tests (release)"
ctest --test-dir build/release --output-on-failure -j "$jobs" || status=1
echo "== tests (address and undefined-behaviour sanitizers)"
# Leaks are checked: the test entry keeps the OpenGL driver loaded to the end (tests/support/TestMain.cpp).
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
    ctest --test-dir build/asan --output-on-failure -j "$jobs" || status=1
exit $status
