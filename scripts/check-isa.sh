#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a function outside the step kernel's own paths holds an AVX
# instruction (any VEX or EVEX encoding: a v-mnemonic, a ymm or zmm register,
# an AVX-512 mask register). Everything else is built for the baseline and
# may run before the processor has been asked what it has; a target pragma
# that covers more than the kernel (a test's tables, a library template
# instantiated under it) shows up here on any machine, not only as an
# illegal instruction on a processor without the instructions.
#   check-isa.sh EXECUTABLE...
set -euo pipefail

# The functions compiled for AVX2 or AVX-512 on purpose, each called only
# after the processor check: the kernel's tables and arithmetic, the
# benchmark's ceilings, the FMA test's AVX-512 and AVX2 halves, and the vzeroupper the
# kernel issues once it knows the processor has AVX.
allowed='^(void |long )?(TileKernel<|FmaArith<|stepkernel::|avx2::|avx512::|fmaarith::(Roots|Quotients)(Avx2)?\(|ZeroUpperAvx\()'

# Every function of one executable that holds an AVX instruction.
wide_functions() {
    objdump -d --no-show-raw-insn -C "$1" | awk '
        /^[0-9a-f]+ <.*>:$/ { fn = substr($0, index($0, "<") + 1); sub(/>:$/, "", fn); next }
        /^ +[0-9a-f]+:\t/ {
            split($0, field, "\t")
            if ((field[2] ~ /^v[a-z]/ || field[2] ~ /%[yz]mm|%k[0-7]/) && !(fn in seen)) {
                seen[fn] = 1
                print fn
            }
        }'
}

# The check must see a planted fault, or it proves nothing.
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
printf '%s\n' '#pragma GCC target("avx512f")' \
    'double Planted(const double *a) { double s = 0; for (int i = 0; i < 64; ++i) s += a[i] * a[i]; return s; }' \
    >"$probe_dir/planted.cpp"
c++ -O2 -c "$probe_dir/planted.cpp" -o "$probe_dir/planted.o"
if ! wide_functions "$probe_dir/planted.o" | grep -q '^Planted'; then
    echo "check-isa.sh: the check did not find the planted AVX-512 function" >&2
    exit 1
fi

status=0
for exe in "$@"; do
    stray=$(wide_functions "$exe" | grep -Ev "$allowed" || true)
    if [ -n "$stray" ]; then
        echo "check-isa.sh: $exe has AVX instructions outside the kernel's paths, in:" >&2
        echo "$stray" | sed 's/^/    /' >&2
        status=1
    fi
done
[ $status -eq 0 ] && echo "check-isa.sh: $# executables, AVX only in the kernel's paths"
exit $status
