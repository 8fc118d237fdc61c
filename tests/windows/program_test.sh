#!/usr/bin/env bash
# The Windows programs as the release ZIP holds them (the programs, and the
# example world below them), run under Wine in temporary copies with
# redirected standard input and output. Usage: program_test.sh PACKAGE-ROOT
# [LINUX-SASHIROK]; with a Linux sashirok, the example's KI2 record must be
# the same bytes as Linux makes.
set -uo pipefail
package=$1
linux_sashirok=${2:+$(realpath -e "$2" 2>/dev/null)}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A fresh copy of the package: WORLD/sashirok.exe, WORLD/example/...
new_world() {
  world=$(mktemp -d)
  cp -r "$package/." "$world/"
}
# Runs sashirok.exe in the world's example with INPUT on standard input;
# standard output in $world/out, the exit status in $status.
run() {
  (cd "$world/example" && printf "$1" | timeout 60 wine ../sashirok.exe >"$world/out" 2>/dev/null)
  status=$?
}
# Shift-JIS of a UTF-8 text.
sjis() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }

# The example converts, without a word, to the bytes Linux gives.
new_world
run 'game1\r\n'
[ "$status" = 0 ] || fail "example: exit status $status"
[ -s "$world/out" ] && fail "example: output $(cat -v "$world/out")"
ki2=$world/example/ki2/GAME1.KI2
if [ ! -f "$ki2" ]; then
  fail "example: no ki2/GAME1.KI2"
else
  [ "$(head -c 20 "$ki2")" = "$(sjis '先手：山田太郎')"$'\r\n'"$(sjis '後手')" ] ||
    fail "example: KI2 record starts $(head -c 20 "$ki2" | iconv -f CP932 -t UTF-8)"
  [ -f "$world/example/records/GAME1.TXT" ] && fail "example: the listing is left"
  if [ -n "$linux_sashirok" ] && [ -x "$linux_sashirok" ]; then
    # The example as it stands in the source tree, its host tool in ../build/bin/.
    linux=$(mktemp -d)
    mkdir "$linux/build"
    ln -s "$(cd "$(dirname "$linux_sashirok")" && pwd)" "$linux/build/bin"
    cp -r "$source_dir/examples" "$linux/examples"
    (cd "$linux/examples" && printf 'game1\n' | env -u COMSPEC "$linux_sashirok" >/dev/null 2>&1)
    cmp -s "$linux/examples/ki2/GAME1.KI2" "$ki2" || fail "example: KI2 record differs from Linux's"
    rm -rf "$linux"
  fi
fi
rm -rf "$world"

# A record that is not there: the report in the redirected output.
new_world
run 'nosuch\r\n'
{ printf '\r\n'; sjis 'ファイルが見つかりません'; printf '(ERR=53)\r\nmodule=SASHIROK at address 1A37:0306\r\n'; } >"$world/expected"
[ "$status" = 0 ] || fail "missing record: exit status $status"
cmp -s "$world/out" "$world/expected" ||
  fail "missing record: output $(iconv -f CP932 -t UTF-8 "$world/out" | cat -v)"
rm -rf "$world"

# CTRL+C from standard input is the break.
new_world
run 'g1\003g2\n'
[ "$status" = 0 ] || fail "break: exit status $status"
[ "$(cat "$world/out")" = '*Break*' ] || fail "break: output $(cat -v "$world/out")"
rm -rf "$world"

# Typed names that cmd.exe would act on reach the tool and start nothing: the
# tool finds no such record (53), the name with > is no old-system name when
# the listing is opened (64), nothing else is written and no file appears.
new_world
run 'g&cd\r\n'
cp "$world/out" "$world/first"
run 'g&cd>s\r\n'
[ "$status" = 0 ] || fail "safe form: exit status $status"
grep -q 'ERR=53' "$world/first" && [ "$(grep -c . "$world/first")" = 3 ] ||
  fail "safe form: output $(cat -v "$world/first")"
grep -q 'ERR=64' "$world/out" || fail "safe form: output $(cat -v "$world/out")"
stray=$(find "$world" -iname 's' -o -iname 's.*')
[ -z "$stray" ] || fail "safe form: $stray was made"
rm -rf "$world"

# A name typed in quotation marks with two blanks in a row reaches the tool
# whole, through cmd.exe, and converts.
new_world
cp "$world/example/records/game1.kif" "$world/example/records/a  b.kif"
run '"a  b"\r\n'
[ "$status" = 0 ] || fail "two blanks: exit status $status"
[ -s "$world/out" ] && fail "two blanks: output $(iconv -f CP932 -t UTF-8 "$world/out" | cat -v)"
[ -n "$(find "$world/example/ki2" -iname 'a  b.ki2')" ] || fail "two blanks: no KI2 record"
rm -rf "$world"

# --help and --version alone are answered on standard output, before
# anything of a run: no prompt, no report, nothing made; any other argument
# is ignored as before.
new_world
(cd "$world/example" && timeout 60 wine ../sashirok.exe --help </dev/null >"$world/out" 2>/dev/null)
status=$?
[ "$status" = 0 ] || fail "--help: exit status $status"
head -1 "$world/out" | tr -d '\r' | grep -qx 'Usage: sashirok' || fail "--help: $(head -2 "$world/out" | cat -v)"
(cd "$world/example" && timeout 60 wine ../sashirok.exe --version </dev/null >"$world/out" 2>/dev/null)
head -1 "$world/out" | tr -d '\r' | grep -q '^sashirok (sashirok) [0-9]' || fail "--version: $(head -1 "$world/out" | cat -v)"
[ -n "$(find "$world/example/ki2" -type f)" ] && fail "--help: a KI2 record was made"
(cd "$world/example" && printf 'game1\r\n' | timeout 60 wine ../sashirok.exe --hel >"$world/out" 2>/dev/null)
[ -f "$world/example/ki2/GAME1.KI2" ] || fail "--hel: the run did not go on as without arguments"
rm -rf "$world"

[ "$failures" = 0 ] && echo "windows program tests: passed"
exit $((failures > 0))
