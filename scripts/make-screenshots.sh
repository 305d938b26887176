#!/usr/bin/env bash
# Makes the manual's pictures (docs/manual/images) from the program on the
# simulated instrument, headless. Run it after a change that shows.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j "$(nproc)" --target stepvane_screenshots
QT_QPA_PLATFORM=offscreen "$BUILD/tools/stepvane_screenshots" docs/manual/images
