#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's steps in their order: the run command's build (scripts/build.sh,
# which builds the target simulation only) and then cmake --install build into
# a temporary prefix. The files of build/ that installing reads are deleted
# first, so that the build has to make each of them again, as it does in a
# fresh clone. What was installed is then checked: every file is there, the
# desktop entry, the AppStream metadata, the file type and the manual page pass
# their validators, and the installed program runs.
set -euo pipefail
cd "$(dirname "$0")/.."
id=io.github.simulation.Simulation

if [ -f build/cmake_install.cmake ]; then
    root=$(realpath build)
    made=()
    while read -r f; do
        [[ $f == "$root"/* ]] && made+=("$f")
    done < <(grep 'file(INSTALL' build/cmake_install.cmake | grep -o '"[^"]*"' | tr -d '"')
    echo "-- deleted for the build to make again: ${made[*]#"$root"/}"
    rm -f "${made[@]}"
fi

echo "-- scripts/build.sh"
bash scripts/build.sh

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
echo "-- cmake --install build --prefix $prefix"
cmake --install build --prefix "$prefix"
for f in bin/simulation \
         "share/applications/$id.desktop" \
         "share/icons/hicolor/scalable/apps/$id.svg" \
         "share/metainfo/$id.metainfo.xml" \
         share/mime/packages/simulation.xml \
         share/man/man1/simulation.1.gz \
         share/doc/simulation/copyright \
         share/doc/simulation/changelog.Debian.gz; do
    [ -f "$prefix/$f" ] || { echo "test-install.sh: $f was not installed" >&2; exit 1; }
done
# The compressed files are today's texts, not left over from an older build.
cmp <(zcat "$prefix/share/man/man1/simulation.1.gz") packaging/simulation.1
cmp <(zcat "$prefix/share/doc/simulation/changelog.Debian.gz") packaging/changelog

echo "-- desktop-file-validate"
desktop-file-validate "$prefix/share/applications/$id.desktop"
echo "-- appstreamcli validate-tree --no-net (the metadata and the desktop entry it names)"
appstreamcli validate-tree --no-net "$prefix"
echo "-- update-mime-database"
update-mime-database "$prefix/share/mime" 2>/dev/null
grep -q ':application/x-simulation-system:\*\.planets$' "$prefix/share/mime/globs2" ||
    { echo "test-install.sh: *.planets is not in the MIME database" >&2; exit 1; }
echo "-- man --warnings"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l \
    "$prefix/share/man/man1/simulation.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "$warnings" >&2; exit 1; }

echo "-- the installed program, without a display"
out=$prefix/run.planets
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/simulation" \
    --ticks 20 examples/1-sun-earth-moon.planets --output "$out"
grep -q '"elapsed": 1728000' "$out"
echo "ran 20 ticks of an example: $(wc -c <"$out") bytes written"
