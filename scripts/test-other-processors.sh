#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a processor without AVX-512, or without AVX at all, would show, caught
# on any x86-64 machine, the optimised build in build/ given:
# - no executable holds an AVX instruction outside the kernel's own paths
#   (scripts/check-isa.sh);
# - the tests of the processor-specific code pass under qemu's user-mode
#   emulator as an AVX2 processor without AVX-512 (-cpu max: qemu emulates
#   AVX2 and FMA but not AVX-512) and as a baseline x86-64 one (-cpu qemu64),
#   so that the kernel's choice, the reference checksum and the FMA test run
#   as they would there.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(uname -m)" != x86_64 ]; then
    echo "test-other-processors.sh: not an x86-64 machine, nothing to emulate"
    exit 0
fi
bash scripts/install-deps.sh qemu-user-static binutils

mapfile -t executables < <(find build/simulation build/tests build/bench -maxdepth 1 -type f \
                               -executable -name 'simulation' -o -type f -executable -name 'tst_*' \
                               -o -type f -executable -name 'bench_*')
bash scripts/check-isa.sh "${executables[@]}"

export QT_QPA_PLATFORM=offscreen
for cpu in max qemu64; do
    for test in tst_fmaarith tst_reference tst_kernel; do
        log=build/tests/$test-$cpu.log
        if ! qemu-x86_64-static -cpu "$cpu" "build/tests/$test" >"$log" 2>&1; then
            cat "$log" >&2
            echo "test-other-processors.sh: $test failed under qemu -cpu $cpu (log: $log)" >&2
            exit 1
        fi
        echo "$test under qemu -cpu $cpu: $(grep '^Totals' "$log")"
    done
done
