#!/usr/bin/env bash
# The batch converter against a shell loop over sashirok, over the same
# records in the same run: RECORDS generated records of 120 moves each
# (default 1000), converted by sashirok-batch -j 1, by sashirok-batch with one
# job per processor, and by a loop that types each record's name to
# sashirok. Then the batch converter's own peak memory at 100 and at RECORDS
# records (GNU time's maximum resident set size; the children are not in it).
#
#   bash bench/batch_bench.sh [BUILD_DIR] [RECORDS]
#
# BUILD_DIR is a build tree with bin/sashirok-batch, bin/sashirok, bin/command
# and bin/fumenout (default build-bench). The records go to a directory of
# their own under /tmp, removed at the end.
set -euo pipefail
bin=$(cd "${1:-build-bench}/bin" && pwd)
records=${2:-1000}
work=$(mktemp -d /tmp/sbbXXXXXX)
trap 'rm -rf "$work"' EXIT

# A game of 120 moves in KIF (UTF-8): four opening moves, then both kings
# walk up and back 29 times (repetition is no fault of a record).
game() {
  printf '手合割：平手\n先手：先手 %s\n後手：後手 %s\n手数----指手---------消費時間--\n' "$1" "$1"
  local moves=("７六歩(77)" "３四歩(33)" "２六歩(27)" "８四歩(83)")
  local cycle=("５八玉(59)" "５二玉(51)" "５九玉(58)" "５一玉(52)")
  for ((i = 0; i < 116; i++)); do moves+=("${cycle[i % 4]}"); done
  for ((i = 0; i < 120; i++)); do printf '%4d %s   ( 0:01/00:00:%02d)\n' $((i + 1)) "${moves[i]}" $((i % 60)); done
  printf '%4d 投了\n' 121
}

mkdir -p "$work/records" "$work/loop/rec" "$work/loop/ki2"
game 0 > "$work/game.kif"
for ((n = 1; n <= records; n++)); do
  name=$(printf '%04d' "$n")
  cp "$work/game.kif" "$work/records/2024-05-01 対局 ${name}_藤井_羽生.kif"
  cp "$work/game.kif" "$work/loop/rec/r$name.kif"
done
ln -s "$bin" "$work/loop/sys"
printf 'QZSYSTEMDIR\xef\xbc\x9asys/\r\nQZ\xef\xbc\x92\xe6\xa3\x8b\xe8\xad\x9cDIR\xef\xbc\x9arec/\r\nKI2\xe6\xa3\x8b\xe8\xad\x9cDIR \xef\xbc\x9aki2/\r\n' |
  iconv -f UTF-8 -t CP932 > "$work/loop/sashirok.env"

now() { date +%s.%N; }
rate() { awk -v n="$records" -v s="$1" -v e="$2" 'BEGIN { printf "%6.2f s  %7.1f records/s", e - s, n / (e - s) }'; }
processors=$(getconf _NPROCESSORS_ONLN)

clear_ki2() { find "$work/records" -name '*.ki2' -delete; }

start=$(now)
"$bin/sashirok-batch" -q -j 1 "$work/records"
end=$(now)
echo "sashirok-batch -j 1:          $(rate "$start" "$end")"
clear_ki2

start=$(now)
"$bin/sashirok-batch" -q "$work/records"
end=$(now)
per=$(awk -v n="$records" -v s="$start" -v e="$end" -v p="$processors" 'BEGIN { printf "%.1f", n / (e - s) / p }')
echo "sashirok-batch -j $processors:         $(rate "$start" "$end")  ($per records/s per processor)"

start=$(now)
(cd "$work/loop" && for ((n = 1; n <= records; n++)); do printf 'r%04d\n' "$n" | "$bin/sashirok"; done)
end=$(now)
echo "shell loop over sashirok:     $(rate "$start" "$end")"

# Every KI2 record of the batch is the loop's, byte for byte.
for ((n = 1; n <= records; n++)); do
  name=$(printf '%04d' "$n")
  cmp -s "$work/records/2024-05-01 対局 ${name}_藤井_羽生.ki2" "$work/loop/ki2/R$name.KI2" ||
    { echo "KI2 records differ: $name" >&2; exit 1; }
done

if [ -x /usr/bin/time ]; then
  mkdir -p "$work/hundred"
  all=("$work"/records/*.kif)
  cp "${all[@]:0:100}" "$work/hundred/"
  for dir in hundred records; do
    count=$(find "$work/$dir" -name '*.kif' | wc -l)
    peak=$(/usr/bin/time -f '%M' "$bin/sashirok-batch" -q -f "$work/$dir" 2>&1 >/dev/null | tail -n 1)
    echo "peak memory of sashirok-batch, $count records: $peak KiB"
  done
fi
