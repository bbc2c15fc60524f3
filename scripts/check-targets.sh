#!/usr/bin/env bash
# Checks over the build's target graph that the compiler and linker do not
# make:
# - no cycle between targets (dependencies point downward only);
# - the application server's executables load neither the user interface
#   of the platform nor FreeType;
# - only the host's targets (their tests and the print bench besides) link
#   the voucher renderer host_print, so cairo and pango stay out of the
#   module and the server.
# Usage: check-targets.sh <build folder>
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:?usage: check-targets.sh <build folder>}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# CMake writes the graph with one "// from -> to" comment per edge.
cmake --graphviz="$work/targets.dot" "$build" >/dev/null
grep -o '// .* -> .*' "$work/targets.dot" | sed 's#^// ##; s# -> # #' >"$work/edges"
if [ ! -s "$work/edges" ]; then
  echo "check-targets: CMake wrote no target graph"
  exit 1
fi
if ! tsort "$work/edges" >/dev/null 2>"$work/loops"; then
  echo "Targets depend on each other in a cycle:"
  grep -v "input contains a loop" "$work/loops" | sed 's/^tsort: /  /'
  status=1
fi

outside=$(awk '$2 == "host_print" && $1 !~ /^(host_.*|HaldenWorkCenter|print_bench)$/ {print "  " $1}' "$work/edges")
if [ -n "$outside" ]; then
  echo "Targets outside the host link host_print:"
  echo "$outside"
  status=1
fi

for exe in corvane-appserver corvane-demodata; do
  path="$build/bin/$exe"
  [ -x "$path" ] || { echo "check-targets: $path is not built"; status=1; continue; }
  if ldd "$path" | grep -E 'libplatform_ui|libfreetype'; then
    echo "$exe loads the user interface or FreeType"
    status=1
  fi
done
exit $status
