#!/usr/bin/env bash
# Sets up, builds, checks that every batched source compiles on its own, and runs every test through CTest; says at
# the end how long each step took.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
bash scripts/build.sh
built=$SECONDS
status=0
# A source that compiles only through a batch-mate's include fails here; the tests still run, and its line is
# repeated at the end so that it does not scroll away.
alone_log=build/compile-alone.log
python3 scripts/compile-alone.py 2>&1 | tee "$alone_log" || status=$?
checked=$SECONDS
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300 || status=$?
[ "$status" -ne 0 ] && grep -h 'compiles only inside its batch' "$alone_log" || true
echo "build: $((built - start)) s, compile alone: $((checked - built)) s, tests: $((SECONDS - checked)) s"
exit $status
