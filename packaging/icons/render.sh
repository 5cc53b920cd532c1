#!/usr/bin/env bash
# Renders the menu icon's PNG sizes from its SVG, for the menus and docks that
# do not scale SVG themselves.  The PNGs are committed; run this again after
# changing the SVG.  Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/hicolor"
svg=scalable/apps/io.github.quernlow.svg
for size in 16 32 48 64 128 256; do
  mkdir -p "${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "${size}x${size}/apps/io.github.quernlow.png"
done
