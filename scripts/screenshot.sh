#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Remakes docs/screenshot.png (the README's picture) from an offscreen run:
# an example system some ticks into its run.
# With a second argument it also saves the units dialog over the window.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target screenshot -j "$(nproc)" >/dev/null
QT_QPA_PLATFORM=offscreen build/screenshot "${1:-docs/screenshot.png}" ${2:+"$2"}
