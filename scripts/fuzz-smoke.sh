#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang++ in build/fuzz and runs
# each for a short time (FUZZ_SECONDS, default 8) over its seed corpus in
# fuzz/corpus/<target>/. New inputs go to a scratch folder, not the corpus.
# A crash, a leak or a time-out fails the run and leaves its input in
# build/fuzz/findings/; once fixed, the input goes into the target's corpus
# as a regression input. Longer runs: FUZZ_SECONDS=600.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-8}"
build=build/fuzz
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCORVANE_FUZZ=ON -DCORVANE_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null

targets=(wire_decode wire_frames ini_text xml_document format dialect_rewriter server_call)
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

mkdir -p "$build/findings"
passed=0
failed=0
for target in "${targets[@]}"; do
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-$target.XXXXXX")
  log="$build/findings/$target.log"
  if "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -max_len=4096 -rss_limit_mb=2048 \
      -artifact_prefix="$build/findings/$target-" -print_final_stats=1 "$scratch" "fuzz/corpus/$target" \
      >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz_$target: no failure in $runs inputs (${seconds} s)"
    passed=$((passed + 1))
  else
    echo "fuzz_$target: FAILED (input in $build/findings/):"
    tail -n 40 "$log"
    failed=$((failed + 1))
  fi
  rm -rf "$scratch"
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" = 0 ]
