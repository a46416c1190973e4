#!/usr/bin/env bash
# Measures what a cold build and test run costs: clones the checkout's HEAD into a temporary folder and runs the
# README's test command there with the compiler cache off, under /usr/bin/time. Prints the CPU seconds (user + sys),
# the wall time, the core count and the load, and the slowest build steps and tests.
# usage: scripts/measure-cold.sh [jobs]    (packages must be installed already: run scripts/deps.sh first)
# CLAVORA_COLD_CI=1 runs the whole CI (.ci/run: the package check and the format check too) instead.
# CLAVORA_COLD_KEEP=DIR keeps the run's log, Ninja's log and CTest's logs in DIR for a closer look, and moves the
# clone with its build there too when CLAVORA_COLD_KEEP_TREE=1.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q --no-checkout . "$work/src"
git -C "$work/src" checkout -q "$(git rev-parse HEAD)"
echo "cores: $(nproc), jobs: $jobs, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
# Time the host gave to others while this guest wanted to run (steal, in CPU seconds): a busy host makes every
# process slower, so a run with much of it measures the host as well.
steal() { awk -v t="$(getconf CLK_TCK)" '/^cpu / {printf "%d", $9 / t}' /proc/stat; }
steal_before=$(steal)
status=0
CCACHE_DISABLE=1 CLAVORA_JOBS=$jobs CLAVORA_WERROR=ON /usr/bin/time -f "%U %S %e" -o "$work/time" \
    bash "$work/src/$([ "${CLAVORA_COLD_CI:-0}" = 1 ] && echo .ci/run || echo scripts/test.sh)" > "$work/log" 2>&1 ||
    status=$?
read -r user sys wall < "$work/time"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg), steal: $(($(steal) - steal_before)) CPU-s"
tail -n 3 "$work/log"
echo "cpu: $(awk -v u="$user" -v s="$sys" 'BEGIN {print u + s}') s (user $user, sys $sys), wall: $wall s, exit: $status"
build="$work/src/build"
if [ -n "${CLAVORA_COLD_KEEP:-}" ]; then
    mkdir -p "$CLAVORA_COLD_KEEP"
    cp "$work/log" "$work/src/build/.ninja_log" "$CLAVORA_COLD_KEEP/"
    cp "$work/src/build/compile-alone.log" "$work/src/build/Testing/Temporary/"*.txt "$work/src/build/Testing/Temporary/"*.log \
        "$CLAVORA_COLD_KEEP/" 2>/dev/null || true
    if [ "${CLAVORA_COLD_KEEP_TREE:-0}" = 1 ]; then
        mv "$work/src" "$CLAVORA_COLD_KEEP/src"
        build="$CLAVORA_COLD_KEEP/src/build"
    fi
fi
echo "slowest build steps (s):"
awk '!/^#/ {printf "%8.1f %s\n", ($2 - $1) / 1000, $4}' "$build/.ninja_log" | sort -rn | head -n 15 || true
# CTest keeps each test's last time in its cost file ("name runs seconds"); the list ends at a "---" line.
echo "slowest tests (s):"
awk '/^---/ {exit} NF >= 3 {n = $1; for (i = 2; i <= NF - 2; i++) n = n " " $i; printf "%8.1f %s\n", $NF, n}' "$build/Testing/Temporary/CTestCostData.txt" |
    sort -rn | head -n 15 || true
exit $status
