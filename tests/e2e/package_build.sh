#!/usr/bin/env bash
# Makes the Debian package of the build tree under test with cpack and
# unpacks it with dpkg -x, for the package tests that follow.
# Usage: package_build.sh CPACK BUILD_DIR OUT_DIR
#   OUT_DIR/quernlow_<version>_<arch>.deb, OUT_DIR/root/ the unpacked files.
set -euo pipefail
cpack=$1 build=$2 out=$3
rm -rf "$out"
mkdir -p "$out"
(cd "$build" && "$cpack" --config CPackConfig.cmake -B "$out")
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "expected one .deb in $out, found: ${debs[*]}"; exit 1; }
dpkg -x "${debs[0]}" "$out/root"
echo "unpacked ${debs[0]##*/}"
