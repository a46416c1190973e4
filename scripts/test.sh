#!/usr/bin/env bash
# Sets up, builds and runs every test through CTest; says at the end how long the build and the tests took.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
bash scripts/build.sh
built=$SECONDS
export QT_QPA_PLATFORM=offscreen
status=0
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300 || status=$?
echo "build: $((built - start)) s, tests: $((SECONDS - built)) s"
exit $status
