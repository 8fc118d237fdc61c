# The benchmarks' record, sourced by batch_bench.sh and
# batch_bench_windows.sh.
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
