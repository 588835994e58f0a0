#!/usr/bin/env bash
# Makes the demo map files in this folder from the GSHHG coastlines: GMT draws the land and the
# shorelines on a plain longitude/latitude grid, Ghostscript rasterises them at one pixel per
# point, netpbm lays a sparse dot pattern over the land, and zevez-mapbuild makes the map file.
# Needs the Debian packages gmt, gmt-gshhg, ghostscript and netpbm, and a built zevez-mapbuild
# (first argument, or build/tools/zevez-mapbuild). The maps are kept in the repository, so
# building zevez needs none of this.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapbuild=$(realpath "${1:-$here/../../build/tools/zevez-mapbuild}")
[ -x "$mapbuild" ] || { echo "make_maps.sh: no zevez-mapbuild at $mapbuild" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# 1/100 arc-second as D:M:S.ss, the form GMT reads.
dms() {
  local u=$1
  printf '%d:%02d:%02d.%02d' $((u / 360000)) $((u % 360000 / 6000)) $((u % 6000 / 100)) $((u % 100))
}

# Land is one lit pixel in 32, staggered. The pattern's 8 x 8 period divides the tile's
# 128 x 40, so all tiles of open land are alike and share one record.
printf 'P1\n8 8\n10000000\n00000000\n00000000\n00000000\n00001000\n00000000\n00000000\n00000000\n' \
  >dots.pbm

# name west north tile_width tile_height cols rows resolution (GSHHG f, h, i, l or c)
make_map() {
  local name=$1 west=$2 north=$3 tw=$4 th=$5 cols=$6 rows=$7 res=$8
  local w=$((cols * 128)) h=$((rows * 40))
  local east=$((west + cols * tw)) south=$((north - rows * th))
  local frame=(-R"$(dms "$west")/$(dms "$east")/$(dms "$south")/$(dms "$north")" -JX"${w}p/${h}p"
    -D"$res" -X0 -Y0 --PS_PAGE_ORIENTATION=portrait --PS_MEDIA="${w}px${h}p")
  gmt pscoast "${frame[@]}" -Gblack >land.ps
  gmt pscoast "${frame[@]}" -W1/0 -W2/0 >shore.ps
  for f in land shore; do
    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pbmraw -r72 -sOutputFile=$f.pbm $f.ps
    [ "$(pnmfile $f.pbm)" = "$f.pbm:	PBM raw, $w by $h" ] || { echo "$f.pbm is not $w x $h" >&2; exit 1; }
  done
  pnmtile "$w" "$h" dots.pbm >dots_full.pbm
  # As samples, PBM black is 0: -or keeps black where both are black (dotted land), -and where
  # either is (the shore drawn over it).
  pamarith -or land.pbm dots_full.pbm >dotted.pbm
  pamarith -and dotted.pbm shore.pbm >"$name.pbm"
  "$mapbuild" --west="$west" --north="$north" --tile-width="$tw" --tile-height="$th" \
    "$name.pbm" "$here/$name.map"
}

# Tokyo Bay, 139.3 E 35.9 N, about 31 m a pixel; its parent is japan.map.
make_map tokyo_bay 50148000 12924000 16000 4000 23 90 f
# All of Japan, 128 E 46 N to 146.67 E 30 N, about 2 km a pixel.
make_map japan 46080000 16560000 960000 240000 7 24 i
# Greifswalder Bodden, 13.15 E 54.38 N to 13.79 E 54.02 N, about 27 m a pixel; parent baltic.map.
make_map bodden 4734000 19576800 19200 3600 12 36 f
# The southern Baltic coast, 9 E 57 N to 23 E 50 N, about 1 km a pixel (56.25" x 30").
make_map baltic 3240000 20520000 720000 120000 7 21 i
