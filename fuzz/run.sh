#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz and runs each one for
# FUZZ_SECONDS seconds (120 unless set). Exits non-zero when a target crashes,
# trips a sanitizer, runs out of memory or takes too long on one input; the
# input is then in build-fuzz/artifacts/<target>/.
#
# Inputs go up to 1 MB. A reader linear in its input takes a few tens of
# milliseconds on that under the sanitizers; the limits are set to catch a
# quadratic pass or a blow-up: 2 s per input, 512 MB resident, 256 MB in
# one allocation.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-120}
jobs=$(nproc)

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"

status=0
for target in pem_fuzz ini_fuzz handover_fuzz; do
  name=${target%_fuzz}
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  echo "== $target: $seconds s"
  dict=()
  [[ -f "$root/fuzz/$name.dict" ]] && dict=(-dict="$root/fuzz/$name.dict")
  if ! "$build/$target" -max_total_time="$seconds" -timeout=2 -rss_limit_mb=512 -malloc_limit_mb=256 \
       -max_len=1048576 "${dict[@]}" -artifact_prefix="$artifacts/" \
       -print_final_stats=1 "$corpus" "$root/fuzz/seeds/$name"; then
    echo "== $target FAILED: see $artifacts" >&2
    status=1
  fi
done
exit $status
