#!/usr/bin/env bash
# Builds into build/ (Ninja, ccache when present); arguments name the targets (default: everything).
# CMake configures only when build/ is new; after that Ninja runs CMake again by itself when a CMake file changed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
# Let fresh checkouts in other folders (CI clones) reuse the compiler cache.
export CCACHE_NOHASHDIR=true
export CCACHE_BASEDIR="$(pwd)"
if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Debug}" >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"$jobs" "${targets[@]}"
