#!/usr/bin/env bash
# Renders every manual page under DIR with groff and with man, warnings on,
# and fails on any warning or on a page that renders to nothing.
#
#   manual_pages_test.sh DIR
set -uo pipefail
dir=$1
for tool in groff man; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
export LANG=C.UTF-8 LC_ALL=C.UTF-8 MANWIDTH=80
status=0
count=0
while IFS= read -r page; do
  count=$((count + 1))
  from_groff=$(groff -ww -man -Tutf8 -K utf8 -z "$page" 2>&1)
  from_man=$(man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$from_groff$from_man" ]; then
    echo "FAIL: $page" >&2
    printf '%s\n%s\n' "$from_groff" "$from_man" >&2
    status=1
  fi
  lines=$(man -l "$page" 2>/dev/null | wc -l)
  if [ "$lines" -lt 10 ]; then
    echo "FAIL: $page renders to $lines lines" >&2
    status=1
  fi
done < <(find "$dir" -name '*.[15]' -type f | sort)
[ "$count" -gt 0 ] || { echo "no manual pages under $dir" >&2; exit 1; }
[ "$status" -eq 0 ] && echo "$count manual pages render without warnings"
exit "$status"
