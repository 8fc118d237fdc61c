#!/usr/bin/env bash
# sashirok-batch.exe as the release ZIP holds it, under Wine: a directory of
# records with long Japanese names (and blanks) converts to the bytes the
# Linux build makes, a broken record fails with its file and line while the
# others convert, an existing KI2 record is skipped and with -f replaced,
# -o, two records for one KI2 record whatever the case, --stdout, names
# Windows takes for devices skipped unread, a worker's
# crash and a --timeout, --separate-programs refused, and CTRL+C ending a
# batch in order. Usage: batch_test.sh PACKAGE-ROOT [LINUX-SASHIROK-BATCH];
# without a Linux batch the bytes are compared with --stdout's alone.
set -uo pipefail
package=$1
linux_batch=${2:+$(realpath -e "$2" 2>/dev/null)}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
sjis() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
# The batch's messages (the ANSI code page, 932, since they go to a file).
said() { iconv -f CP932 -t UTF-8 "$world/err" 2>/dev/null | tr -d '\r'; }

work=$(mktemp -d)
cp -r "$package/." "$work/"
world=$work
long1='名人戦 第一局 先手 山田太郎 後手 鈴木一郎 二〇二六年十二月三十一日 東京将棋会館'
long2='王将戦 第二局 後手番の棋譜'
mkdir "$work/棋譜 集"
cp "$work/example/records/game1.kif" "$work/棋譜 集/$long1.kif"
cp "$work/example/records/game2.csa" "$work/棋譜 集/$long2.csa"
{ printf '手合割：平手\r\n手数----指手---------消費時間--\r\n'; sjis '   1 ７六歩(77)'; printf '\r\n   2 xx\r\n'; } \
  >"$work/棋譜 集/broken.kif"
# Runs the batch in the work directory; standard output in $world/out,
# standard error in $world/err, the exit status in $status.
batch() {
  (cd "$work" && timeout 60 wine ./sashirok-batch.exe "$@" </dev/null >"$world/out" 2>"$world/err")
  status=$?
}

# The KI2 records the Linux build makes of the same records, where there is one.
expected=$work/expected
mkdir "$expected"
cp "$work/棋譜 集/$long1.kif" "$work/棋譜 集/$long2.csa" "$expected/"
if [ -n "$linux_batch" ] && [ -x "$linux_batch" ]; then
  "$linux_batch" -q "$expected" >/dev/null 2>&1 || fail "linux batch: exit status $?"
else
  echo "windows batch tests: no Linux sashirok-batch, the bytes are compared with --stdout's"
  for record in "$long1.kif" "$long2.csa"; do
    batch --stdout "棋譜 集\\$record"
    cp "$world/out" "$expected/${record%.*}.ki2"
  done
fi

# The directory: two converted, the broken one failed with its file and line.
batch "棋譜 集"
[ "$status" = 1 ] || fail "directory: exit status $status"
for name in "$long1" "$long2"; do
  cmp -s "$work/棋譜 集/$name.ki2" "$expected/$name.ki2" || fail "directory: $name.ki2 differs"
done
said | grep -qF '棋譜 集\broken.kif:4行目' || fail "directory: no file and line in: $(said)"
said | grep -qxF 'sashirok-batch: 2 converted, 1 failed, 0 skipped' ||
  fail "directory: summary: $(said)"
ls -A "$work/棋譜 集" | grep -q '^\.sashirok-batch\.' && fail "directory: a temporary file is left"

# Existing KI2 records are skipped, and with -f replaced.
printf 'old' >"$work/棋譜 集/$long2.ki2"
batch -v "棋譜 集\\$long1.kif" "棋譜 集\\$long2.csa"
[ "$status" = 0 ] || fail "existing: exit status $status"
[ "$(cat "$work/棋譜 集/$long2.ki2")" = old ] || fail "existing: replaced without -f"
said | grep -qF "skipped, 棋譜 集\\$long2.ki2 exists" || fail "existing: $(said)"
batch -f "棋譜 集\\$long2.csa"
[ "$status" = 0 ] || fail "-f: exit status $status"
cmp -s "$work/棋譜 集/$long2.ki2" "$expected/$long2.ki2" || fail "-f: not replaced"

# -o: the KI2 records under another directory, made when missing.
batch -o 'out dir\新しい' "棋譜 集"
for name in "$long1" "$long2"; do
  cmp -s "$work/out dir/新しい/$name.ki2" "$expected/$name.ki2" || fail "-o: $name.ki2"
done
[ -e "$work/out dir/新しい/broken.ki2" ] && fail "-o: a KI2 record of the broken one"

# Two records whose KI2 records differ only in case name one file on
# Windows: the second is refused, also with -f, and the first's stays.
mkdir "$work/case"
cp "$work/example/records/game1.kif" "$work/case/Game.kif"
cp "$work/example/records/game2.csa" "$work/case/game.csa"
batch -f case
[ "$status" = 1 ] || fail "case: exit status $status"
said | grep -qF 'would be that of' || fail "case: no clash told: $(said)"
cmp -s "$work/case/Game.ki2" "$expected/$long1.ki2" || fail "case: Game.ki2 is not Game.kif's"

# --stdout: the KI2 record's bytes alone (no CR put before its LF).
batch --stdout "棋譜 集\\$long1.kif"
[ "$status" = 0 ] || fail "--stdout: exit status $status"
cmp -s "$world/out" "$expected/$long1.ki2" || fail "--stdout: the bytes differ"

# --files-from: a list as `dir /b >list` writes it (the ANSI code page, CR
# LF) and one in UTF-8 with LF.
for list in cp932 utf-8; do
  rm -f "$work/棋譜 集/$long2.ki2"
  printf '棋譜 集\\%s.csa\n' "$long2" | if [ $list = cp932 ]; then iconv -t CP932 | sed 's/$/\r/'; else cat; fi \
    >"$work/list-$list.txt"
  batch --files-from="list-$list.txt"
  [ "$status" = 0 ] || fail "--files-from ($list): exit status $status: $(said)"
  cmp -s "$work/棋譜 集/$long2.ki2" "$expected/$long2.ki2" || fail "--files-from ($list): not converted"
done

# Names Windows takes for devices are skipped without being opened (CON
# would read the console, and the run wait for good).
mkdir "$work/dev"
for name in con.kif 'nul .kif' com1.csa; do cp "$work/example/records/game1.kif" "$work/dev/$name"; done
cp "$work/example/records/game1.kif" "$work/dev/plain.kif"
batch dev
[ "$status" = 0 ] || fail "devices: exit status $status"
[ -f "$work/dev/plain.ki2" ] || fail "devices: plain.kif not converted"
said | grep -qxF 'sashirok-batch: 1 converted, 0 failed, 3 skipped' || fail "devices: $(said)"
[ "$(said | grep -c 'not a regular file (a device)')" = 3 ] || fail "devices: $(said)"

# A worker that crashes and one past --timeout: each fails its record alone.
mkdir "$work/faults"
for name in a crash hang z; do cp "$work/example/records/game1.kif" "$work/faults/$name.kif"; done
SASHIROK_BATCH_TEST_CRASH='faults\crash.kif' SASHIROK_BATCH_TEST_HANG='faults\hang.kif' \
  batch --timeout=2 faults
[ "$status" = 1 ] || fail "faults: exit status $status"
said | grep -qF 'faults\crash.kif: the conversion ended by signal 11 (access violation)' ||
  fail "faults: crash: $(said)"
said | grep -qF 'faults\hang.kif: timed out after 2 s' || fail "faults: timeout: $(said)"
[ -f "$work/faults/a.ki2" ] && [ -f "$work/faults/z.ki2" ] || fail "faults: the others not converted"

# The separate programs' way is refused, nothing converted.
batch --separate-programs dev
[ "$status" = 2 ] || fail "--separate-programs: exit status $status"
said | grep -qF 'not available on Windows' || fail "--separate-programs: $(said)"
batch --help
tr -d '\r' <"$world/out" | grep -qx 'On Windows: --separate-programs is not available (this build converts' ||
  fail "--help: no word of Windows"

# CTRL+C: Wine turns the SIGINT a terminal sends into the console's CTRL+C
# event. The batch stops its workers (one hangs), leaves no temporary file,
# says so with the summary and ends with 130, as the POSIX build does.
rm -f "$work"/faults/*.ki2
(cd "$work" && SASHIROK_BATCH_TEST_HANG='faults\hang.kif' exec wine ./sashirok-batch.exe -j1 \
  --timeout=0 faults </dev/null >"$world/out" 2>"$world/err") &
pid=$!
for _ in $(seq 100); do [ -f "$work/faults/crash.ki2" ] && break; sleep 0.1; done
sleep 0.5
kill -INT "$pid" 2>/dev/null
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "windows batch tests: CTRL+C skipped (Wine did not deliver it)"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
else
  wait "$pid"
  status=$?
  [ "$status" = 130 ] || fail "CTRL+C: exit status $status"
  said | grep -qxF 'sashirok-batch: stopped by signal 2 (CTRL+C)' || fail "CTRL+C: $(said)"
  said | grep -q '^sashirok-batch: [0-9]* converted, 0 failed, 0 skipped$' ||
    fail "CTRL+C: no summary: $(said)"
  [ -f "$work/faults/z.ki2" ] && fail "CTRL+C: the batch went on"
  ls -A "$work/faults" | grep -q '^\.sashirok-batch\.' && fail "CTRL+C: a temporary file is left"
  # No worker outlives the batch.
  sleep 0.5
  ps -eo args >"$world/processes"
  grep -qF "${work//\//\\}\\sashirok-batch.exe --worker" "$world/processes" &&
    fail "CTRL+C: a worker is left"
fi

rm -rf "$work"
[ "$failures" = 0 ] && echo "windows batch tests: passed"
exit $((failures > 0))
