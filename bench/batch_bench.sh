#!/usr/bin/env bash
# What a record costs through sashirok-batch, beside the separate programs
# and a shell loop over sashirok, on generated records of 120 moves each
# (release build; bench/process_times measures each run):
#
#   1. RECORDS records (default 2000) converted by the pool (the default) and
#      by --separate-programs, each at -j 1 and with one job per processor,
#      and by a loop that types each record's name to sashirok: wall time,
#      processor time per record (the batch and all it waited for), and the
#      dispatcher's own processor time per 1,000 records. Every KI2 record
#      must be the same bytes in all five.
#   2. The pool at -j 1 and per processor over COUNT records for each COUNT
#      (default 10 100 1000 10000 100000; small batches the least of up to
#      20 runs): processor time per record, as it is and past what a batch
#      of one record costs (the least of 21); the peak memory of a worker
#      ("-" where the workers lived too short to be seen) and of the
#      dispatcher.
#   3. One record: sashirok-batch RECORD, sashirok-batch --stdout RECORD and
#      one conversion by sashirok (the median of 200 runs each).
#
#   bash bench/batch_bench.sh [BUILD_DIR] [RECORDS [COUNT]...]
#
# With PEER_DIR set to a directory where `npm install json-kifu-format`
# was run, part 1 also runs that KIF reader over the same records in one
# warm Node process (bench/peer_kif.js), for a figure side by side.
#
# BUILD_DIR is a build tree configured with -DSASHIROK_BENCH=ON (default
# build-bench). The records go to a directory of their own under /tmp,
# removed at the end; 100,000 records take about 1 GiB there.
set -euo pipefail
bin=$(cd "${1:-build-bench}/bin" && pwd)
records=${2:-2000}
counts=("${@:3}")
[ ${#counts[@]} -gt 0 ] || counts=(10 100 1000 10000 100000)
measure=$bin/sashirok_process_times
[ -x "$measure" ] || { echo "no $measure: configure with -DSASHIROK_BENCH=ON" >&2; exit 2; }
work=$(mktemp -d /tmp/sbbXXXXXX)
trap 'rm -rf "$work"' EXIT
processors=$(getconf _NPROCESSORS_ONLN)

source "$(dirname "$0")/game_record.sh"
record=$(game 0)

# COUNT records with today's names in directory DIR (written by the shell
# itself, without a process each).
make_records() {
  mkdir -p "$1"
  for ((n = 1; n <= $2; n++)); do
    printf '%s\n' "$record" > "$1/$(printf '2024-05-01 対局 %06d_藤井_羽生.kif' "$n")"
  done
}

# The measures of one run: wall_ms cpu_ms own_cpu_ms own_peak_kib child_peak_kib.
run() {
  local said
  said=$("$measure" "$@")
  eval "${said// / ; }"
}

per_record() { awk -v t="$1" -v n="$2" 'BEGIN { printf "%.3f", t / n }'; }
per_thousand() { awk -v t="$1" -v n="$2" 'BEGIN { printf "%.1f", t * 1000 / n }'; }

echo "== $records records of 120 moves, $processors processors"
make_records "$work/records" "$records"
mkdir -p "$work/loop/rec" "$work/loop/ki2" "$work/ki2"
for ((n = 1; n <= records; n++)); do printf '%s\n' "$record" > "$work/loop/rec/r$(printf '%06d' "$n").kif"; done
ln -s "$bin" "$work/loop/sys"
printf 'QZSYSTEMDIR\xef\xbc\x9asys/\r\nQZ\xef\xbc\x92\xe6\xa3\x8b\xe8\xad\x9cDIR\xef\xbc\x9arec/\r\nKI2\xe6\xa3\x8b\xe8\xad\x9cDIR \xef\xbc\x9aki2/\r\n' |
  iconv -f UTF-8 -t CP932 > "$work/loop/sashirok.env"
printf '%-34s %9s %11s %14s %17s\n' run "wall (s)" "records/s" "ms per record" "dispatcher ms/1000"
for way in pool separate; do
  for jobs in 1 "$processors"; do
    options=(-q -j "$jobs" -o "$work/ki2/$way-$jobs")
    [ "$way" = separate ] && options+=(--separate-programs)
    run "$bin/sashirok-batch" "${options[@]}" "$work/records"
    own="-"
    [ "$way" = pool ] && own=$(per_thousand "$own_cpu_ms" "$records")
    printf '%-34s %9.2f %11.0f %14s %17s\n' "sashirok-batch ${options[*]:0:3} ${options[*]:5}" \
      "$(awk -v w="$wall_ms" 'BEGIN { print w / 1000 }')" \
      "$(awk -v w="$wall_ms" -v n="$records" 'BEGIN { print n * 1000 / w }')" \
      "$(per_record "$cpu_ms" "$records")" "$own"
  done
done
# The loop as a user would write it, in one shell, so that the shell's
# processor time is the loop's too.
cat > "$work/loop.sh" <<EOF
cd "$work/loop" && for ((n = 1; n <= $records; n++)); do printf 'r%06d\n' "\$n" | "$bin/sashirok"; done
EOF
run bash "$work/loop.sh"
printf '%-34s %9.2f %11.0f %14s %17s\n' "shell loop over sashirok" \
  "$(awk -v w="$wall_ms" 'BEGIN { print w / 1000 }')" \
  "$(awk -v w="$wall_ms" -v n="$records" 'BEGIN { print n * 1000 / w }')" \
  "$(per_record "$cpu_ms" "$records")" "-"
# The peer: a KIF reader in one warm Node process over the same records,
# its own clock for the records alone (its start and warm-up left out).
if [ -n "${PEER_DIR:-}" ]; then
  read -r peer_records peer_wall peer_cpu < <(node "$(dirname "$0")/peer_kif.js" "$PEER_DIR" "$work/records")
  printf '%-34s %9.2f %11.0f %14s %17s\n' "peer, one warm Node process" \
    "$(awk -v w="$peer_wall" 'BEGIN { print w / 1000 }')" \
    "$(awk -v w="$peer_wall" -v n="$peer_records" 'BEGIN { print n * 1000 / w }')" \
    "$(per_record "$peer_cpu" "$peer_records")" "-"
fi

# Every KI2 record is the same bytes whichever way made it.
for ((n = 1; n <= records; n++)); do
  name=$(printf '2024-05-01 対局 %06d_藤井_羽生.ki2' "$n")
  loop=$work/loop/ki2/R$(printf '%06d' "$n").KI2
  for made in pool-1 "pool-$processors" separate-1 "separate-$processors"; do
    cmp -s "$work/ki2/$made/$name" "$loop" || { echo "KI2 records differ: $made $name" >&2; exit 1; }
  done
done
echo "every KI2 record is the same bytes in all five runs"
rm -rf "$work/loop" "$work/ki2" "$work/records"

echo
echo "== the pool over more and more records"
mkdir -p "$work/one"
printf '%s\n' "$record" > "$work/one/g.kif"
declare -A base
for jobs in 1 "$processors"; do
  times=()
  for ((r = 0; r < 21; r++)); do
    rm -f "$work/one/g.ki2"
    run "$bin/sashirok-batch" -q -j "$jobs" "$work/one/g.kif"
    times+=("$cpu_ms")
  done
  base[$jobs]=$(printf '%s\n' "${times[@]}" | sort -g | head -n 1)
done
printf '%-8s %5s %14s %22s %12s %16s\n' records jobs "ms per record" "past one record (ms)" "worker KiB" "dispatcher KiB"
for count in "${counts[@]}"; do
  rm -rf "$work/many"
  make_records "$work/many" "$count"
  # Small batches are run again and again, each into no KI2 records, and the
  # least is taken: what other work on the machine adds only ever adds.
  repeats=$((2000 / count))
  repeats=$((repeats < 1 ? 1 : repeats > 20 ? 20 : repeats))
  for jobs in 1 "$processors"; do
    times=()
    for ((r = 0; r < repeats; r++)); do
      find "$work/many" -name '*.ki2' -delete
      run "$bin/sashirok-batch" -q -j "$jobs" "$work/many"
      times+=("$cpu_ms")
    done
    cpu_ms=$(printf '%s\n' "${times[@]}" | sort -g | head -n 1)
    [ "$child_peak_kib" -gt 0 ] || child_peak_kib="-"
    past="-"
    [ "$count" -gt 1 ] && past=$(awk -v t="$cpu_ms" -v b="${base[$jobs]}" -v n="$count" \
      'BEGIN { printf "%.3f", (t - b) / (n - 1) }')
    printf '%-8s %5s %14s %22s %12s %16s\n' "$count" "$jobs" "$(per_record "$cpu_ms" "$count")" \
      "$past" "$child_peak_kib" "$own_peak_kib"
  done
done
rm -rf "$work/many"

echo
echo "== one record (median of 200 runs)"
mkdir -p "$work/world/rec" "$work/world/ki2"
printf '%s\n' "$record" > "$work/world/rec/g.kif"
ln -s "$bin" "$work/world/sys"
printf 'QZSYSTEMDIR\xef\xbc\x9asys/\r\nQZ\xef\xbc\x92\xe6\xa3\x8b\xe8\xad\x9cDIR\xef\xbc\x9arec/\r\nKI2\xe6\xa3\x8b\xe8\xad\x9cDIR \xef\xbc\x9aki2/\r\n' |
  iconv -f UTF-8 -t CP932 > "$work/world/sashirok.env"
printf 'g\n' > "$work/typed"
printf '%-40s %9s %9s\n' run "wall ms" "cpu ms"
run -n 200 "$bin/sashirok-batch" -q -f "$work/one/g.kif"
printf '%-40s %9.2f %9.2f\n' "sashirok-batch RECORD" "$wall_ms" "$cpu_ms"
run -n 200 "$bin/sashirok-batch" --stdout "$work/one/g.kif"
printf '%-40s %9.2f %9.2f\n' "sashirok-batch --stdout RECORD" "$wall_ms" "$cpu_ms"
(cd "$work/world" && run -n 200 -i "$work/typed" "$bin/sashirok" &&
  printf '%-40s %9.2f %9.2f\n' "sashirok (one conversion)" "$wall_ms" "$cpu_ms")
cmp -s "$work/one/g.ki2" "$work/world/ki2/G.KI2" || { echo "KI2 records differ: one record" >&2; exit 1; }
