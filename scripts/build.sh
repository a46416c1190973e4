#!/usr/bin/env bash
# Builds into build/ (Ninja, ccache when present); arguments name the targets (default: everything).
# CLAVORA_JOBS limits the parallel compile jobs (default: one per core).
# CMake configures only when build/ is new; after that Ninja runs CMake again by itself when a CMake file changed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=${CLAVORA_JOBS:-$(nproc)}
# Let fresh checkouts in other folders (CI clones) reuse the compiler cache.
export CCACHE_NOHASHDIR=true
export CCACHE_BASEDIR="$(pwd)"
# Objects are cached even when a header was written during the build (generated moc and uic headers), and those
# compiled through a precompiled header (cmake/Precompiled.cmake) are cached at all.
export CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime,pch_defines,time_macros
# CLAVORA_WERROR=ON (as CI sets it) makes every warning an error; a change of it configures again.
werror="${CLAVORA_WERROR:-OFF}"
if [ ! -f build/build.ninja ] || ! grep -qx "CLAVORA_WERROR:BOOL=$werror" build/CMakeCache.txt; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Debug}" -DCLAVORA_WERROR="$werror" >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"$jobs" "${targets[@]}"
