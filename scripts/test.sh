#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, checks the sources' format, builds everything and
# runs every test through CTest on Qt's offscreen platform: once under
# AddressSanitizer and UndefinedBehaviorSanitizer (leaks included), after a
# bounded fuzzing run of
# the number conversions, in the optimised build, as processors without
# AVX-512 or AVX would run it (scripts/test-other-processors.sh), and last
# cross-built for arm64 under qemu (the core's tests, whose numbers must match
# x86-64's).
# Between the optimised build and arm64, the README's install step is taken after the run
# command's build and what it installs is validated (scripts/test-install.sh),
# and the desktop entry and the AppStream metadata are validated and the
# Debian package is built, checked, installed, run and removed
# (scripts/test-package.sh).
# Each build's output goes to build.log in its folder, printed if it fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh clang libclang-rt-14-dev appstream desktop-file-utils lintian
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

# Configures and builds in the folder named first, with the further cmake
# options given.
build() {
    local dir=$1
    shift
    mkdir -p "$dir"
    local log=$dir/build.log
    if ! { cmake -S . -B "$dir" "$@" && cmake --build "$dir" -j "$jobs"; } >"$log" 2>&1; then
        cat "$log" >&2
        echo "test.sh: the build in $dir failed (log: $log)" >&2
        exit 1
    fi
}

# A stage's script that lost its run bit fails the run instead of being
# skipped.
stage() {
    if [ ! -x "$1" ]; then
        echo "test.sh: $1 is not executable (chmod +x $1)" >&2
        exit 1
    fi
    "$1"
}

echo "== the sources' format"
stage scripts/check-format.sh

echo "== sanitizer build (build-asan/)"
build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIM_SANITIZE=ON -DSIM_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== fuzzing the number conversions"
stage scripts/fuzz.sh

echo "== optimised build (build/)"
build build -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== processors without AVX-512 or AVX (build/, under qemu)"
stage scripts/test-other-processors.sh

echo "== the run command's build, then cmake --install (build/)"
stage scripts/test-install.sh

echo "== the Debian package (build/)"
stage scripts/test-package.sh

echo "== arm64 (build-arm64/, under qemu)"
stage scripts/test-arm64.sh
