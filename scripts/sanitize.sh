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
# Objects are cached even when a header was written during the build (generated moc and uic headers).
export CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime
export QT_QPA_PLATFORM=offscreen
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
# Each source compiled alone, as it stands, without the batches of the normal build.
cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCLAVORA_BUILD_BENCH=OFF -DCLAVORA_UNITY=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null

# Every test binary (each folder of tests/ with tests of its own, and its widget tests in ui/), which bring the
# helper programs their tests start, and the program itself, which the start-up tests run.
# Only the names CMake made targets of: tests/support holds sources too, but of a library.
targets=$(cmake --build "$folder" --target help | sed -n 's/^\(test_[a-z_]*\): .*/\1/p')
binaries=""
for d in tests/*/; do
    f=$(basename "$d")
    if compgen -G "$d*.cpp" >/dev/null && grep -qx "test_$f" <<<"$targets"; then
        binaries="$binaries test_$f"
    fi
    if compgen -G "${d}ui/*.cpp" >/dev/null && grep -qx "test_${f}_ui" <<<"$targets"; then
        binaries="$binaries test_${f}_ui"
    fi
done
cmake --build "$folder" -j"$jobs" --target clavora $binaries

# intercept_tls_get_addr=0: the runtime misreads the dynamic TLS of libraries loaded at run time on this glibc
# (LeakSanitizer's tracer then dies with signal 11 after every test passed); static TLS is still scanned.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Qt and fontconfig keep process-lifetime caches that LeakSanitizer would report.
suppressions="$(pwd)/scripts/lsan.supp"
[ -f "$suppressions" ] && export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"

# The tests' home and XDG folders, as CTest gives them: the tests write nowhere else.
home="$(pwd)/$folder/testhome"
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/state" "$home/runtime"
chmod 700 "$home/runtime"
status=0
for t in $binaries; do
    echo "== $t"
    if ! (cd "$folder/tests" && env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime" \
        ./$t --gtest_brief=1 "$@"); then
        echo "== $t FAILED"
        status=1
    fi
done
exit $status
