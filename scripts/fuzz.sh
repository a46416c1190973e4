#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, clang with libFuzzer and the address and undefined-behaviour sanitizers) in
# build-fuzz/ and runs each for a bounded time, niced and at most two at once (FUZZ_JOBS), the machine being shared.
# Each target starts from the project's test data (its seed folders, never written) and keeps what it found in its
# own corpus, build-fuzz/corpus/<target>, for the next run. A crash, a timeout, a leak or memory beyond the limit stops
# that target, leaves the input in build-fuzz/findings/ and fails the run; the files the targets write go to a
# temporary folder removed afterwards. One input may take at most 10 s (a row's own -timeout overrides that), so that a
# hanging input fails its target within seconds instead of libFuzzer's 20 minutes.
# Usage: bash scripts/fuzz.sh [seconds per target, default 60] [target ...]   (default: every target)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh fuzz
seconds=${1:-60}
shift || true
folder=build-fuzz
jobs=${CLAVORA_JOBS:-3}
parallel=${FUZZ_JOBS:-2}

# target | seed folders | options
table=(
    "store_load_fuzzer|tests/data/store|-dict=fuzz/store_load.dict"
    "html_tokenizer_fuzzer|tests/data/output/fuzz-html|-dict=fuzz/html.dict"
    "css_parser_fuzzer|tests/data/output/fuzz-css|-dict=fuzz/css.dict"
    "template_expand_fuzzer|data/System/Languages/de/Templates|"
    "html_render_fuzzer|tests/data/htmltopdf|-dict=fuzz/html.dict -timeout=10"
    "spreadsheet_reader_fuzzer|tests/data/output/sheets tests/data/foundation/register tests/data/foundation/xls|"
    "legacy_log_fuzzer|tests/data/foundation/fuzz-logs|"
    "language_file_fuzzer|tests/data/foundation/lng tests/data/shell/lng tests/data/import/lockingplan|"
    "settings_files_fuzzer|tests/data/foundation/fuzz-settings|"
    "kwd_import_fuzzer|tests/data/import|-timeout=20"
    "xml_plan_fuzzer|tests/data/import|-timeout=20"
)
wanted=("$@")
selected=()
for row in "${table[@]}"; do
    name=${row%%|*}
    if [ ${#wanted[@]} -eq 0 ] || [[ " ${wanted[*]} " == *" $name "* ]]; then
        selected+=("$row")
    fi
done
if [ ${#selected[@]} -eq 0 ]; then
    echo "no such target: ${wanted[*]}" >&2
    exit 2
fi

export CCACHE_NOHASHDIR=true
export CCACHE_BASEDIR="$(pwd)"
export CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime,pch_defines,time_macros
if [ ! -f "$folder/build.ninja" ]; then
    CXX=clang++ cmake -S . -B "$folder" -G Ninja -DCLAVORA_FUZZ=ON -DCLAVORA_BUILD_TESTS=OFF \
        -DCLAVORA_BUILD_BENCH=OFF >/dev/null
fi
targets=()
for row in "${selected[@]}"; do targets+=(--target "${row%%|*}"); done
nice cmake --build "$folder" -j"$jobs" "${targets[@]}"

mkdir -p "$folder/findings" "$folder/logs"
run() {
    local name=$1 seeds=$2 options=$3
    local corpus="$folder/corpus/$name" temp
    [[ " $options " == *" -timeout="* ]] || options="-timeout=10 $options"
    mkdir -p "$corpus"
    temp=$(mktemp -d)
    # shellcheck disable=SC2086 # the seed folders and options are lists
    if TMPDIR="$temp" nice "$folder/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$folder/findings/$name-" $options "$corpus" $seeds >"$folder/logs/$name.log" 2>&1; then
        echo "$name: clean, $(sed -n 's/^stat::number_of_executed_units: *//p' "$folder/logs/$name.log") runs" \
            "in $seconds s"
    else
        echo "$name: FAILED (build-fuzz/logs/$name.log, build-fuzz/findings/)"
        rm -rf "$temp"
        return 1
    fi
    rm -rf "$temp"
}

failed=0
running=0
for row in "${selected[@]}"; do
    IFS='|' read -r name seeds options <<<"$row"
    if [ "$running" -ge "$parallel" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
    run "$name" "$seeds" "$options" &
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
exit $failed
