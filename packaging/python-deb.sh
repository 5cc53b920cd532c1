#!/usr/bin/env bash
# Makes python3-quernlow_<version>_<arch>.deb: the Python module as the
# build tree installs it (its `python` component, which the program's own
# package leaves out), for the python3 it was built for, with the packages
# of the shared libraries it links (dpkg-shlibdeps).
# Usage: python-deb.sh BUILD_DIR OUT_DIR VERSION PYTHON_VERSION
set -euo pipefail
build=$1 out=$2 version=$3 pyversion=$4
arch=$(dpkg --print-architecture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --component python --prefix "$work/root/usr" --strip >/dev/null
so=$(find "$work/root" -name '_quernlow*.so')
[ -n "$so" ] || { echo "no _quernlow module in $build: python3-dev and pybind11-dev are needed"; exit 1; }

# dpkg-shlibdeps reads a source package's control file.
mkdir -p "$work/src/debian"
printf 'Source: quernlow\n\nPackage: python3-quernlow\nArchitecture: any\n' >"$work/src/debian/control"
shlibs=$(cd "$work/src" && dpkg-shlibdeps -O -e "$so" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')

doc="$work/root/usr/share/doc/python3-quernlow"
mkdir -p "$doc"
cp "$(dirname "$0")/../LICENSE" "$doc/copyright"

major=${pyversion%%.*} minor=${pyversion#*.}
mkdir -p "$work/root/DEBIAN"
cat >"$work/root/DEBIAN/control" <<CONTROL
Package: python3-quernlow
Version: $version
Architecture: $arch
Section: python
Priority: optional
Maintainer: The QUERNLOW developers <quernlow@example.org>
Depends: python3 (>= $pyversion~), python3 (<< $major.$((minor + 1))), $shlibs
Suggests: python3-distributed, python3-fsspec
Installed-Size: $(du -sk "$work/root/usr" | cut -f1)
Description: check from Python whether a CSV file is in sorted order
 The quernlow module tells whether the lines of a comma-separated file stand
 in sorted order by up to ten keys, and if not, at which record and key the
 order first breaks: the check of quernlow-check, with its answers as
 Python objects.  Part files are checked as one sequence, on one process or
 on the workers of a Dask cluster (quernlow.dask).
CONTROL
mkdir -p "$out"
dpkg-deb --build --root-owner-group "$work/root" "$out/python3-quernlow_${version}_${arch}.deb" >/dev/null
echo "$out/python3-quernlow_${version}_${arch}.deb"
