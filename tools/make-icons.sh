#!/usr/bin/env bash
# Draws the Kelto mark (a tomato with clock hands) and writes every application and page icon.
# The outputs are committed; run this only when the mark changes. Needs ImageMagick and Node.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The mark at 1024 px on a transparent background.
convert -size 1024x1024 xc:none \
  -fill '#E4513C' -stroke '#B83A28' -strokewidth 18 -draw "circle 512,572 512,162" \
  -stroke none -fill '#F07A5F' -draw "ellipse 380,420 90,55 0,360" \
  -fill '#3E9B4F' -draw "polygon 512,236 420,110 498,172 512,64 526,172 604,110" \
  -draw "polygon 512,246 330,196 470,184" -draw "polygon 512,246 694,196 554,184" \
  -stroke white -strokewidth 64 -draw "line 512,572 512,360" -draw "line 512,572 672,652" \
  -stroke none -fill white -draw "circle 512,572 512,532" \
  -draw "circle 512,360 512,328" -draw "circle 672,652 672,620" \
  "$tmp/mark.png"

# The mark on a warm, opaque tile (for places that show no transparency).
convert -size 1024x1024 xc:'#FFF4EC' "$tmp/mark.png" -gravity center -composite "$tmp/tile.png"

png() { convert "$1" -filter Lanczos -resize "$2x$2" -strip "PNG32:$3"; }

# Application icons.
png "$tmp/mark.png" 32 icons/32x32.png
png "$tmp/mark.png" 128 icons/128x128.png
png "$tmp/mark.png" 256 icons/128x128@2x.png
for s in 16 24 32 48 64 256; do png "$tmp/mark.png" "$s" "$tmp/ico-$s.png"; done
convert "$tmp"/ico-{16,24,32,48,64,256}.png icons/icon.ico
for s in 16 32 64 128 256 512 1024; do png "$tmp/mark.png" "$s" "$tmp/icns-$s.png"; done
node tools/icns.js icons/icon.icns "$tmp"/icns-{16,32,64,128,256,512,1024}.png
# Tray: the mark simplified (no highlight) so it reads at menu-bar size.
convert -size 1024x1024 xc:none \
  -fill '#E4513C' -draw "circle 512,572 512,150" \
  -fill '#3E9B4F' -draw "polygon 512,250 380,90 512,170 644,90" \
  -stroke white -strokewidth 96 -draw "line 512,572 512,340" -draw "line 512,572 700,668" \
  "$tmp/tray.png"
png "$tmp/tray.png" 64 icons/tray-icon.png

# The installed application icon at the hicolor sizes, under the application id (the scalable
# and symbolic SVGs beside them in data/icons are drawn by hand from the same shapes).
for s in 16 24 32 48 64 128 256 512; do
  mkdir -p "data/icons/hicolor/${s}x${s}/apps"
  png "$tmp/mark.png" "$s" "data/icons/hicolor/${s}x${s}/apps/com.keltoplan.desktop.png"
done

# Page icons.
for s in 16 32 48; do png "$tmp/mark.png" "$s" "$tmp/fav-$s.png"; done
convert "$tmp"/fav-{16,32,48}.png www/favicon.ico
png "$tmp/mark.png" 192 www/icon-192.png
png "$tmp/mark.png" 512 www/icon-512.png
png "$tmp/tile.png" 180 www/apple-touch-icon.png
png "$tmp/tile.png" 152 www/apple-touch-icon-152x152.png

# Share image, 1200 × 630.
convert -size 1200x630 xc:'#FFF4EC' \
  \( "$tmp/mark.png" -resize 380x380 \) -geometry +110+125 -composite \
  -fill '#2B2420' -font Helvetica-Bold -pointsize 120 -annotate +560+300 'Kelto' \
  -fill '#6B5D55' -font Helvetica -pointsize 48 -annotate +566+385 'Pomodoro Planner' \
  -strip www/kelt-og-image.png
echo "icons written"
