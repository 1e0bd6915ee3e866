#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets with clang in build-fuzz/ and runs the number
# conversion fuzzer for a bounded time on a copy of fuzz/corpus/numtext, so the
# committed seeds stay as they are. Fails, naming the reproducer, on any crash,
# timeout, memory blow-up or broken property.
#   FUZZ_SECONDS=N   how long to fuzz (default 60)
# Replay a reproducer with: build-fuzz/fuzz_numtext <file>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
    echo "fuzz.sh: FUZZ_SECONDS must be a positive whole number of seconds" >&2
    exit 2
fi

bash scripts/install-deps.sh clang libclang-rt-14-dev

build=build-fuzz
quietly() {
    local output
    output=$("$@" 2>&1) || { echo "$output" >&2; return 1; }
}
quietly cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
quietly cmake --build "$build" -j "$(nproc)"

corpus=$build/corpus/numtext
artifacts=$build/artifacts/numtext
log=$build/fuzz_numtext.log
rm -rf "$corpus" "$artifacts"
mkdir -p "$corpus" "$artifacts"
cp fuzz/corpus/numtext/* "$corpus"/

# A smaller quarantine than AddressSanitizer's default still outlives every
# input by far, and saves most of the page faults.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32}

status=0
"$build/fuzz_numtext" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" \
    >"$log" 2>&1 || status=$?

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 || true)
units=$(find "$corpus" -type f | wc -l)
reproducers=$(find "$artifacts" -type f)

if [ "$status" -ne 0 ] || [ -n "$reproducers" ]; then
    echo "fuzz_numtext: FAILED (exit $status) after ${runs:-?} runs; log: $log"
    grep -E '^fuzz_numtext \[|ERROR: |SUMMARY: |runtime error' "$log" | head -n 20 || true
    for r in $reproducers; do
        echo "reproducer: $r (replay: $build/fuzz_numtext $r)"
    done
    exit 1
fi
echo "fuzz_numtext: passed ${runs:-?} runs in ${seconds}s (${rate:-?}/s, ${coverage:-cov: ?}," \
    "corpus $units)"
