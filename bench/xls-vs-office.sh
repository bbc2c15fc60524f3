#!/usr/bin/env bash
# The spreadsheet export against an office suite converting the same rows:
# xls_bench writes a full sheet of slip rows as CSV, by the workbook writer
# directly and cell by cell with number formats; LibreOffice headless then
# converts that CSV to .xls (three runs, the median). Prints each time, the
# ratios and the converter's peak memory. LibreOffice is installed when it
# is missing and the script runs as root.
#
#   bench/xls-vs-office.sh [BUILD_DIR]     (default: build/default)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/default}
bench=$build/bin/xls_bench
[ -x "$bench" ] || { echo "no $bench: build the target xls_bench first" >&2; exit 1; }
if ! command -v soffice >/dev/null; then
  [ "$(id -u)" = 0 ] || { echo "LibreOffice (soffice) is not installed" >&2; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends libreoffice-calc-nogui >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

XLS_BENCH_CSV=$work/rows.csv "$bench" --benchmark_format=json >"$work/bench.json"
# A profile of its own, so that no running office instance is reused.
profile="file://$work/profile"
soffice -env:UserInstallation="$profile" --headless --convert-to xls --outdir "$work/warm" "$work/rows.csv" >/dev/null 2>&1
times=()
for i in 1 2 3; do
  rm -rf "$work/out"
  /usr/bin/time -f "%e %M" -o "$work/time" soffice -env:UserInstallation="$profile" --headless \
    --infilter="CSV:44,34,76,1" --convert-to xls --outdir "$work/out" "$work/rows.csv" >/dev/null 2>&1
  [ -s "$work/out/rows.xls" ] || { echo "the converter wrote no workbook" >&2; exit 1; }
  times+=("$(cat "$work/time")")
done
python3 - "$work/bench.json" "${times[@]}" <<'PY'
import json, statistics, sys
bench = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
runs = [t.split() for t in sys.argv[2:]]
office = statistics.median(float(w) for w, _ in runs) * 1000
peak = max(int(m) for _, m in runs) / 1000
print(f"office suite, CSV to .xls: {office:,.0f} ms wall (median of {len(runs)}), peak {peak:,.0f} MB")
for name, label in (("BM_Csv", "CSV text"), ("BM_XlsDirect", ".xls, direct writer"),
                    ("BM_XlsAutomationWithFormats", ".xls, automation with formats")):
    b = bench[name]
    print(f"{label}: {b['real_time']:,.0f} ms wall, office suite / this = {office / b['real_time']:.1f}, "
          f"peak growth {b['peak_growth_MB']:.1f} MB")
PY
