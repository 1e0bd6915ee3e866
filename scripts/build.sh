#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing and builds the optimised program in build/: the
# target simulation, which brings everything cmake --install build takes from
# the build folder. scripts/run.sh builds with it and then starts the program;
# scripts/test-install.sh checks that installing works after it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target simulation -j "$(nproc)" >/dev/null
