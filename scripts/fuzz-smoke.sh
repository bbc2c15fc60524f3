#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, in build/fuzz) and runs each
# for a short time over its seed corpus (fuzz/corpus/<target>), after every
# regression input of fuzz/regressions/<target>. A crash, a leak or a time-out
# fails the run; libFuzzer leaves the input in build/fuzz/findings/.
#
#   bash scripts/fuzz-smoke.sh [SECONDS_PER_TARGET]   (default 8)
#
# Longer runs: build/fuzz/bin/<target> -max_total_time=3600 build/fuzz/work/<target> fuzz/corpus/<target>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-8}"
build=build/fuzz
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCORVANE_TESTS=OFF -DCORVANE_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_targets

targets=(wire_decode_fuzz ini_text_fuzz xml_document_fuzz format_fuzz dialect_rewriter_fuzz server_call_fuzz)
mkdir -p "$build/findings"
passed=0
failed=0
for t in "${targets[@]}"; do
  work="$build/work/$t"
  mkdir -p "$work"
  regressions=()
  if [ -d "fuzz/regressions/$t" ]; then
    while IFS= read -r -d '' f; do regressions+=("$f"); done < <(find "fuzz/regressions/$t" -type f -print0)
  fi
  ok=1
  if [ ${#regressions[@]} -gt 0 ] && ! "$build/bin/$t" "${regressions[@]}" >"$build/findings/$t.regressions.log" 2>&1; then
    echo "fuzz: $t fails on a regression input (see $build/findings/$t.regressions.log)"
    ok=0
  fi
  if [ $ok = 1 ] && ! "$build/bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build/findings/$t-" -print_final_stats=1 "$work" "fuzz/corpus/$t" \
      >"$build/findings/$t.log" 2>&1; then
    echo "fuzz: $t found a failure:"
    tail -n 30 "$build/findings/$t.log"
    ok=0
  fi
  if [ $ok = 1 ]; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/findings/$t.log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz: $t ok ($runs inputs in ${seconds} s)"
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" = 0 ]
