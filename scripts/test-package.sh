#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program as a desktop sees it: validates the desktop entry and the
# AppStream metadata, builds the Debian package in the given build folder
# (build/ by default), lists and checks it, installs it, runs the installed
# program headless and removes it again with whatever the installation
# brought in, leaving the machine's packages as they were. When the package is
# installed already, the installing part is left out.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
id=io.github.simulation.Simulation

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

echo "-- desktop-file-validate"
desktop-file-validate "packaging/$id.desktop"
echo "-- appstreamcli validate --no-net"
appstreamcli validate --no-net "packaging/$id.metainfo.xml"

echo "-- cpack -G DEB"
rm -rf "$dir/package"
(cd "$dir" && cpack -G DEB -B package >package.log 2>&1) || { cat "$dir/package.log" >&2; exit 1; }
deb=$(ls "$dir"/package/simulation_*.deb)
dpkg-deb -I "$deb"
dpkg-deb -c "$deb"

# Unpacked, it holds the program and everything the desktop reads.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
for f in usr/bin/simulation \
         "usr/share/applications/$id.desktop" \
         "usr/share/icons/hicolor/scalable/apps/$id.svg" \
         "usr/share/metainfo/$id.metainfo.xml" \
         usr/share/mime/packages/simulation.xml \
         usr/share/man/man1/simulation.1.gz \
         usr/share/doc/simulation/copyright; do
    [ -f "$unpacked/$f" ] || { echo "test-package.sh: $f is missing from the package" >&2; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6svg6 qt6-qpa-plugins liberfa1; do
    grep -q "$d" <<<"$depends" || { echo "test-package.sh: no dependency on $d" >&2; exit 1; }
done

echo "-- lintian"
# Errors fail the run; warnings are printed.
lintian --fail-on error "$deb" 2>&1 | grep -v "running with root privileges" || true
lintian --fail-on error "$deb" >/dev/null 2>&1

if dpkg-query -W -f='${Status}' simulation 2>/dev/null | grep -q "ok installed"; then
    echo "-- the package is installed already: not installed and removed here"
    exit 0
fi

echo "-- apt-get install ./$(basename "$deb")"
before=$(dpkg-query -W -f='${Package}:${Architecture}\n' | sort)
remove() {
    local after added
    after=$(dpkg-query -W -f='${Package}:${Architecture} ${Status}\n' | grep " installed$" | cut -d' ' -f1 | sort)
    added=$(comm -13 <(echo "$before") <(echo "$after") | tr '\n' ' ')
    echo "-- apt-get purge $added"
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq $added >/dev/null
}
trap 'remove; rm -rf "$unpacked"' EXIT
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    "$(realpath "$deb")" >/dev/null
dpkg -L simulation

echo "-- the installed program, headless"
# A wrong argument gives the usage line and status 2.
set +e
usage=$(QT_QPA_PLATFORM=offscreen /usr/bin/simulation --no-such-option 2>&1)
status=$?
set -e
echo "$usage (status $status)"
[ "$status" -eq 2 ] && grep -q "^Usage: simulation" <<<"$usage"
# It advances an example without a window, and no display at all.
out=$unpacked/run.planets
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    /usr/bin/simulation --ticks 20 --integrator ias15 examples/1-sun-earth-moon.planets --output "$out"
grep -q '"integrator": "ias15"' "$out" && grep -q '"elapsed": 1728000' "$out"
echo "ran 20 ticks of an example from the command line: $(wc -c <"$out") bytes written"
# It writes the Solar System of a date with the ERFA the package depends on.
solar=$unpacked/solar.planets
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    /usr/bin/simulation --solar-system 2016-12-31T23:59:60 --output "$solar"
grep -q '"epoch": "2016-12-31T23:59:60Z"' "$solar" && grep -q '"name": "Neptune"' "$solar"
# With an example it starts and keeps running until stopped.
set +e
QT_QPA_PLATFORM=offscreen XDG_DATA_HOME=$unpacked/data XDG_CONFIG_HOME=$unpacked/config \
    timeout 3 /usr/bin/simulation examples/1-sun-earth-moon.planets
status=$?
set -e
echo "ran an example for 3 s: status $status (124: still running when stopped)"
[ "$status" -eq 124 ]
remove
trap 'rm -rf "$unpacked"' EXIT
if dpkg-query -W -f='${Status}' simulation 2>/dev/null | grep -q "ok installed" || [ -e /usr/bin/simulation ]; then
    echo "test-package.sh: the package is still installed" >&2
    exit 1
fi
after=$(dpkg-query -W -f='${Package}:${Architecture}\n' | sort)
[ "$before" = "$after" ] || { echo "test-package.sh: the installed packages differ from before" >&2; diff <(echo "$before") <(echo "$after") >&2; exit 1; }
echo "-- removed; the installed packages are as before"
