#!/usr/bin/env bash
# Sets up, builds, checks that every batched source compiles on its own, and runs every test through CTest; says at
# the end how long each step took, on the clock and in CPU seconds (user + system of every process it started).
# CLAVORA_JOBS limits the parallel jobs of every step (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
# The CPU seconds of this script's finished child processes and theirs so far (cutime + cstime of its /proc stat).
ticks=$(getconf CLK_TCK)
cpu() { awk -v t="$ticks" '{ sub(/^.*\) /, ""); printf "%d", ($14 + $15) / t }' "/proc/$$/stat"; }
start=$SECONDS
bash scripts/build.sh
built=$SECONDS
built_cpu=$(cpu)
status=0
# A source that compiles only through a batch-mate's include fails here; the tests still run, and its line is
# repeated at the end so that it does not scroll away, as is each source left unchecked and why. Only sources whose
# check would read something else than their recorded check did are checked; the record (.ci/compile-alone-base) is
# then written anew, to be committed with the change.
alone_log=build/compile-alone.log
python3 scripts/compile-alone.py --changed 2>&1 | tee "$alone_log" || status=$?
checked=$SECONDS
checked_cpu=$(cpu)
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"${CLAVORA_JOBS:-$(nproc)}" --timeout 300 || status=$?
grep -h 'compiles only inside its batch\|: not checked' "$alone_log" || true
tested_cpu=$(cpu)
echo "build: $((built - start)) s, compile alone: $((checked - built)) s, tests: $((SECONDS - checked)) s;" \
    "CPU: $built_cpu s, $((checked_cpu - built_cpu)) s, $((tested_cpu - checked_cpu)) s"
exit $status
