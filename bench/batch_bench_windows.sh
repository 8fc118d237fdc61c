#!/usr/bin/env bash
# sashirok-batch.exe under Wine beside a cmd.exe loop over sashirok.exe, on
# generated records of 120 moves each (the game of bench/batch_bench.sh):
# RECORDS records (default 500) by the pool at -j 1 and with one job per
# processor, and LOOP records (default 50) by a loop that types each
# record's name to sashirok.exe in the example world; wall time and records
# per second. Every KI2 record of the batch must be the bytes of the loop's.
#
#   bash bench/batch_bench_windows.sh [BUILD_DIR] [RECORDS [LOOP]]
#
# BUILD_DIR is a Windows build tree (default build-win, as the Windows stage
# makes it). Wine runs in a private prefix under /tmp, removed at the end,
# with code page 932 as in the Windows stage; its start is not counted.
set -euo pipefail
bin=$(cd "${1:-build-win}/bin" && pwd)
records=${2:-500}
loop=${3:-50}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/sbwXXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all LOCPATH=$work/locale LANG=ja_JP.UTF-8
export TMPDIR=$work/tmp WINEDLLOVERRIDES=winemenubuilder.exe=d
unset LC_ALL LC_CTYPE
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
mkdir "$LOCPATH" "$TMPDIR"
localedef -i ja_JP -f UTF-8 "$LOCPATH/ja_JP.UTF-8"
wineboot -i >/dev/null 2>&1
processors=$(getconf _NPROCESSORS_ONLN)

source "$(dirname "$0")/game_record.sh"
record=$(game 0)

# The programs as the ZIP holds them, the example world below them; record
# names short enough for sashirok.
pkg=$work/pkg
mkdir -p "$pkg/example/records" "$pkg/example/ki2" "$work/records"
cp "$bin"/sashirok.exe "$bin"/fumenout.exe "$bin"/sashirok-batch.exe "$pkg/"
cp "$source_dir/examples/windows/sashirok.env" "$pkg/example/"
for ((n = 1; n <= records; n++)); do
  printf '%s\n' "$record" >"$work/records/r$(printf '%05d' "$n").kif"
done
cp $(ls "$work"/records/*.kif | head -n "$loop") "$pkg/example/records/"
# Wine's server up before the clock starts.
(cd "$pkg" && wine ./sashirok-batch.exe --version >/dev/null)

elapsed() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.2f", (e - s) / 1e9 }'; }
rate() { awk -v n="$1" -v s="$2" -v e="$3" 'BEGIN { printf "%.0f", n / ((e - s) / 1e9) }'; }

echo "== under Wine: $records records of 120 moves ($loop by the loop), $processors processors"
printf '%-40s %9s %11s %14s\n' run "wall (s)" "records/s" "ms per record"
for jobs in 1 "$processors"; do
  start=$(date +%s%N)
  (cd "$pkg" && wine ./sashirok-batch.exe -q -j "$jobs" -o "Z:$work/ki2-$jobs" "Z:$work/records")
  end=$(date +%s%N)
  printf '%-40s %9s %11s %14s\n' "sashirok-batch.exe -j $jobs" "$(elapsed "$start" "$end")" \
    "$(rate "$records" "$start" "$end")" \
    "$(awk -v n="$records" -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", (e - s) / 1e6 / n }')"
done
# The loop as a user would write it, in a batch file: `call` runs one
# record's pipe to its end before the next (Wine's cmd.exe, given the pipe
# straight in the for loop's body, leaves the last record's KI2 record
# alone made).
printf '@echo off\r\nfor %%%%f in (records\\*.kif) do call :one %%%%~nf\r\ngoto :eof\r\n:one\r\necho %%1| ..\\sashirok.exe\r\n' \
  >"$pkg/example/loop.bat"
start=$(date +%s%N)
(cd "$pkg/example" && wine cmd /c loop.bat >/dev/null)
end=$(date +%s%N)
printf '%-40s %9s %11s %14s\n' "cmd loop over sashirok.exe" "$(elapsed "$start" "$end")" \
  "$(rate "$loop" "$start" "$end")" \
  "$(awk -v n="$loop" -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", (e - s) / 1e6 / n }')"
for made in "$pkg"/example/ki2/*.KI2; do
  name=$(basename "$made" .KI2)
  name=${name,,}
  for jobs in 1 "$processors"; do
    cmp -s "$made" "$work/ki2-$jobs/$name.ki2" || { echo "KI2 records differ: $name (-j $jobs)" >&2; exit 1; }
  done
done
count=$(ls "$pkg"/example/ki2 | wc -l)
[ "$count" = "$loop" ] || { echo "the loop made $count KI2 records of $loop" >&2; exit 1; }
echo "every KI2 record the same bytes"
