#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ source of the project is not as clang-format, with the
# project's .clang-format, would write it, and prints the differences.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh clang-format
mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')
if ! clang-format --dry-run -Werror "${sources[@]}"; then
    echo "check-format.sh: format the files above with clang-format -i" >&2
    exit 1
fi
echo "check-format.sh: ${#sources[@]} sources formatted"
