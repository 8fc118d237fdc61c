#!/usr/bin/env bash
# Every text that the sources hand to text() or text_for_count() has its
# translation, neither missing nor fuzzy, in every catalogue of po/.
#
#   catalogues_test.sh XGETTEXT MSGCMP POT 'OPTION;...' SOURCE... -- PO...
set -euo pipefail
xgettext=$1 msgcmp=$2 pot=$3
IFS=';' read -ra options <<<"$4"
shift 4
sources=()
while [ "$1" != -- ]; do sources+=("$1"); shift; done
shift
"$xgettext" "${options[@]}" -o "$pot" "${sources[@]}"
count=$(grep -c '^msgid ' "$pot")
status=0
for po in "$@"; do
  "$msgcmp" "$po" "$pot" || { echo "FAIL: $po lacks translations of the texts above" >&2; status=1; }
done
[ "$status" -eq 0 ] && echo "$# catalogues translate the $((count - 1)) texts of the sources"
exit "$status"
