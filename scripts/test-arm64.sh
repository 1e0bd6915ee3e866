#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the core for arm64 (64-bit Arm) with Debian's packages and runs
# the core's tests under qemu through CTest: the program's numbers must come out
# the same there as on x86-64. Installs what is missing (the arm64
# architecture, the cross compiler, Qt's arm64 libraries, qemu); builds in
# build-arm64/.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "Adding the arm64 architecture to dpkg"
    $sudo dpkg --add-architecture arm64
fi
# The host's qt6-base-dev supplies moc and the other host tools.
bash scripts/install-deps.sh crossbuild-essential-arm64 qemu-user-static qt6-base-dev:arm64 qt6-charts-dev:arm64 libqt6opengl6-dev:arm64 liberfa-dev:arm64

build=build-arm64
log=$build/build.log
mkdir -p "$build"
quietly() {
    "$@" >>"$log" 2>&1 || { cat "$log" >&2; echo "test-arm64.sh: failed: $*" >&2; return 1; }
}
: >"$log"
quietly cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSIM_BENCH=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" -DQT_HOST_PATH=/usr
tests=(tst_vector tst_universe tst_numtext tst_kernel tst_render tst_camera tst_image tst_reference)
quietly cmake --build "$build" -j "$(nproc)" --target "${tests[@]}"
names=$(IFS='|'; echo "${tests[*]}")
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j "$(nproc)" \
    -R "^($names)\$"
# The reference run's checksum, which the test compared with x86-64's.
grep -o 'reference checksum (scalar path, divider): [0-9a-f]*' "$build/Testing/Temporary/LastTest.log" |
    head -n 1
