#!/usr/bin/env bash
# The Debian package holds the program and its desktop files and nothing
# else (no test or bench tool), is named as Debian names packages, carries
# a changelog entry for its version, and depends on what the program loads
# at run time without linking it: Qt's X11 platform plugin (through the
# package that holds it) and the window's font.
# Usage: package_contents.sh OUT_DIR VERSION XCB_PLUGIN
#   OUT_DIR as left by package_build.sh; XCB_PLUGIN the path of the X11
#   platform plugin the program was built against.
set -euo pipefail
out=$1 version=$2 plugin=$3
root=$out/root
id=io.github.quernlow
fail=0
bad() { echo "FAIL: $*"; fail=1; }

deb=$out/quernlow_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAIL: no $deb"; ls "$out"; exit 1; }

# Every file is one of these; bin/ may also hold other quernlow programs.
allowed="^usr/bin/quernlow[-a-z]*$
^usr/share/applications/$id\.desktop$
^usr/share/metainfo/$id\.metainfo\.xml$
^usr/share/icons/hicolor/[0-9]+x[0-9]+/apps/$id\.png$
^usr/share/icons/hicolor/scalable/apps/$id\.svg$
^usr/share/man/man1/quernlow[-a-z]*\.1\.gz$
^usr/share/doc/quernlow/(copyright|changelog\.gz)$"
while read -r f; do
  grep -qE "$allowed" <<<"$f" || bad "unexpected file in the package: /$f"
done < <(cd "$root" && find . ! -type d | sed 's|^\./||' | sort)

for program in quernlow quernlow-check; do
  [ -x "$root/usr/bin/$program" ] || bad "no executable /usr/bin/$program"
done
for f in usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
         usr/share/man/man1/quernlow.1.gz usr/share/man/man1/quernlow-check.1.gz \
         usr/share/doc/quernlow/copyright \
         usr/share/doc/quernlow/changelog.gz \
         usr/share/icons/hicolor/scalable/apps/$id.svg; do
  [ -s "$root/$f" ] || bad "missing /$f"
done
# Each PNG is as large as the folder it is in says.
for size in 16 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png
  if [ ! -f "$png" ]; then bad "missing ${size}x${size} icon"; continue; fi
  read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$png")
  [ "$w x $h" = "$size x $size" ] || bad "${size}x${size} icon is $w x $h"
done

# The newest changelog entry is for this version.
entry=$(zcat "$root/usr/share/doc/quernlow/changelog.gz" 2>/dev/null | head -1)
[[ "$entry" == "quernlow ($version) "* ]] || bad "changelog starts '$entry', not version $version"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
plugin_pkg=$(dpkg -S "$plugin" | cut -d: -f1)
# The decoders of compressed input come in through shlibdeps.
for pkg in "$plugin_pkg" fonts-ipafont-gothic fonts-dejavu-core libisal2 libzstd1 liblzma5 libbz2-1.0; do
  grep -qE "(^|, )$pkg( |,|$)" <<<"$depends" || bad "Depends lacks $pkg"
done
[ "$fail" = 0 ] && echo "package contents and dependencies as expected"
exit "$fail"
