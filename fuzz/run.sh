#!/usr/bin/env bash
# Builds the fuzz targets (clang, the fuzz preset) and runs each for a fixed time, seeded
# from the shipped files. Fails on the first crash, leak or sanitizer report.
#   fuzz/run.sh                 about a minute in all (what CI runs)
#   fuzz/run.sh 1200 4          twenty minutes per target on four cores
# JOBS sets the build jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-15}"
jobs="${2:-1}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${JOBS:-$(nproc)}"

out=build/fuzz/fuzz
work="$out/corpus"
mkdir -p "$work/artifacts"
seed() {  # seed TARGET FILES...
  local dir="$work/$1"
  shift
  mkdir -p "$dir"
  for f in "$@"; do cp -f "$f" "$dir/$(echo "$f" | tr '/' '_')"; done
}
seed scene assets/scenes/*.json assets/anim/*.json tests/platform/scenefile/fixtures/scenes/*.json
seed build_list assets/scenes/build.json tests/platform/scenefile/fixtures/scenes/build.json
seed ad_settings assets/ads/networks.json
seed replay fuzz/seeds/replay/*

for target in scene build_list replay ad_settings; do
  echo "fuzz: $target for ${seconds}s on $jobs core(s)"
  flags=(-dict=fuzz/json.dict -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048
    -max_len=65536 -artifact_prefix="$work/artifacts/$target-" -print_final_stats=1)
  if [ "$jobs" -gt 1 ]; then flags+=(-fork="$jobs" -ignore_crashes=0); fi
  "$out/${target}_fuzz" "${flags[@]}" "$work/$target"
done
