#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs, from Debian's packages, whatever of the build's and the tests'
# needs is missing. Quiet when everything is there already.
#   install-deps.sh [extra-package ...]
set -euo pipefail

# Qt Charts' CMake package needs Qt's OpenGL one, which its Debian package
# does not pull in: libqt6opengl6-dev is listed for it. qt6-svg-dev: Qt's SVG
# plugin, which draws the window's icon. liberfa-dev: ERFA, the IAU's models of
# the planets and the Moon and its time scales (Solar System on a date).
packages=(build-essential cmake qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev
          liberfa-dev fonts-liberation2 "$@")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
