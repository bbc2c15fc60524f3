#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang++ in build/fuzz and runs
# each for a short time (FUZZ_SECONDS, default 15) over its seed corpus in
# fuzz/corpus/<target>/. New inputs go to a scratch folder, not the corpus;
# a crash leaves its input as crash-* in build/fuzz (add it to the corpus
# once fixed, as a regression input). Longer runs: FUZZ_SECONDS=600.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-15}"
build=build/fuzz
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCORVANE_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build "$build" -j 2 --target fuzz_wire_decode fuzz_wire_frames

for target in wire_decode wire_frames; do
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-$target.XXXXXX")
  echo "fuzz_$target: ${seconds} s"
  (cd "$build" && "./bin/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=1024 \
    "$scratch" "../../fuzz/corpus/$target")
  rm -rf "$scratch"
done
