#!/usr/bin/env bash
# Builds the logic libraries and their test binaries with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ and runs every test binary whole, each in one process (so that state one test leaves behind
# shows in the next). Any finding fails the run. Extra arguments go to every test binary (e.g. --gtest_filter=...).
# Usage: bash scripts/sanitize.sh [gtest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
folder=build-sanitize
jobs=${JOBS:-4}
export CCACHE_NOHASHDIR=true
export CCACHE_BASEDIR="$(pwd)"
export QT_QPA_PLATFORM=offscreen
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCLAVORA_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null

# The logic folders: their libraries and test binaries (which bring the helper programs their tests start), and
# the program itself, which the start-up tests run.
folders="platform foundation store shell"
targets="clavora"
for f in $folders; do
    targets="$targets test_$f"
done
cmake --build "$folder" -j"$jobs" --target $targets

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Qt and fontconfig keep process-lifetime caches that LeakSanitizer would report.
suppressions="$(pwd)/scripts/lsan.supp"
[ -f "$suppressions" ] && export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"

status=0
for f in $folders; do
    echo "== test_$f"
    if ! (cd "$folder/tests" && ./test_$f --gtest_brief=1 "$@"); then
        echo "== test_$f FAILED"
        status=1
    fi
done
exit $status
