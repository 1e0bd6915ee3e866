#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through
# CTest on Qt's offscreen platform: once under AddressSanitizer and
# UndefinedBehaviorSanitizer (leaks included), after a bounded fuzzing run of
# the number conversions, and last in the optimised build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh clang libclang-rt-14-dev
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== sanitizer build (build-asan/)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIM_SANITIZE=ON -DSIM_BENCH=OFF \
    >/dev/null
cmake --build build-asan -j "$jobs" >/dev/null
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"

if [ -x scripts/fuzz.sh ]; then
    echo "== fuzzing the number conversions"
    bash scripts/fuzz.sh
fi

echo "== optimised build (build/)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs" >/dev/null
ctest --test-dir build --output-on-failure -j "$jobs"
