#!/usr/bin/env bash
# Source checks that the compiler cannot make:
# - platform, server and host sources hold no non-ASCII narrow literal (the
#   module's literals are code-page-936 bytes; elsewhere text comes from
#   the module, the server's tables or the language files);
# - every header of a source folder is named in the folder's README (below).
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
for dir in platform server host; do
  [ -d "$dir" ] || continue
  # A line with a byte above 0x7F inside a narrow "..." literal (u8"", u"" and
  # comments are allowed).
  hits=$(grep -rnP --include='*.h' --include='*.cpp' '(?<![u8LU])"[^"]*[^\x00-\x7F][^"]*"' "$dir" \
         | grep -vP '^[^:]+:\d+:\s*//' | grep -v '/tests/' || true)
  if [ -n "$hits" ]; then
    echo "Non-ASCII narrow literals in $dir:"
    echo "$hits"
    status=1
  fi
done
# - every header of a source folder is named (as `Name.h`) in that folder's
#   README.md, so that the README's table says what the folder holds.
while IFS= read -r dir; do
  for header in "$dir"/*.h; do
    name=$(basename "$header")
    if [ ! -f "$dir/README.md" ] || ! grep -qF "\`$name\`" "$dir/README.md"; then
      echo "$dir/README.md does not name $name"
      status=1
    fi
  done
done < <(find . -name '*.h' -not -path './build*' -not -path '*/tests/*' -not -path './web/*' \
           -not -path './fuzz/*' -not -path '*/node_modules/*' -not -path './.git/*' -printf '%h\n' | sort -u)
exit $status
