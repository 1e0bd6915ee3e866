#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds an optimised program in build/ (scripts/build.sh)
# and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    echo "No display here: run this from a desktop session, or set QT_QPA_PLATFORM=vnc and connect a VNC viewer to port 5900." >&2
    exit 1
fi
exec build/simulation "$@"
