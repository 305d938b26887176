#!/usr/bin/env bash
# Makes the manual's pictures (docs/manual/images) from the program on the
# simulated instrument, headless. Run it after a change that shows.
#
# The pictures are made at a device-pixel ratio of 2, so they stay sharp on
# a high-resolution screen; each <img> of the manual that has no width of
# its own gets the picture's width in logical pixels (half its pixels).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j "$(nproc)" --target stepvane_screenshots
# A virtual screen large enough for every window at scale 2: on the
# offscreen platform's own 800 x 600 the windows would be fitted to it.
SCREEN=$(mktemp --suffix=.json)
trap 'rm -f "$SCREEN"' EXIT
echo '{"screens": [{"name": "shots", "x": 0, "y": 0, "width": 3200, "height": 2400,
  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}' > "$SCREEN"
QT_QPA_PLATFORM="offscreen:configfile=$SCREEN" QT_SCALE_FACTOR=2 "$BUILD/tools/stepvane_screenshots" docs/manual/images
/usr/bin/python3 - <<'PY'
import re, struct, pathlib
manual = pathlib.Path("docs/manual")
def png_width(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">I", head[16:20])[0]
for page in manual.glob("*.html"):
    text = page.read_text(encoding="utf-8")
    def sized(m):
        tag, src = m.group(0), m.group(1)
        if re.search(r'\swidth="', tag):
            return tag
        width = png_width(manual / src) // 2
        return tag.replace(f'src="{src}"', f'src="{src}" width="{width}"', 1)
    new = re.sub(r'<img src="(images/[^"]+\.png)"[^>]*>', sized, text)
    if new != text:
        page.write_text(new, encoding="utf-8")
PY
