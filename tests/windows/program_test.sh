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

# Every program of the ZIP answers --version with its own name.
new_world
for program in sashirok fumenout sashirok-env sashirok-batch; do
  if [ ! -f "$world/$program.exe" ]; then
    fail "package: no $program.exe"
    continue
  fi
  version=$(cd "$world" && timeout 60 wine "./$program.exe" --version </dev/null 2>/dev/null | head -1 | tr -d '\r')
  [[ $version == "$program "*[0-9] ]] || fail "$program.exe --version: $version"
done
rm -rf "$world"

# Device names, with a record file of that name beside them (Wine, like
# Windows, would open the device for it): a serial port would block for
# ever, CON read the keyboard. Each run has a time limit. sashirok.exe gives
# the drive error 68 for the listing, after the host tool said why it opened
# nothing (or 64 where the listing's name has no 8.3 form: "aux.kif.txt",
# "nul .txt.txt"); fumenout.exe alone says why and ends with 1. CLOCK$ is a file, as
# on Windows today, and converts.
new_world
refusal=$(sjis 'デバイスの名前なので開きません')
for name in aux AUX com1 COM9 com0 lpt1 lpt0 prn con nul conin\$ CONOUT\$ aux.kif 'nul .txt'; do
  cp "$world/example/records/game1.kif" "$world/example/records/${name%%.*}.kif" 2>/dev/null
  (cd "$world/example" && printf '%s\r\n' "$name" | timeout 30 wine ../sashirok.exe >"$world/out" 2>"$world/err")
  status=$?
  [ "$status" = 0 ] || fail "device $name: sashirok exit status $status"
  grep -qE 'ERR=6[48]' "$world/out" || fail "device $name: sashirok said $(iconv -f CP932 -t UTF-8 "$world/out" | cat -v)"
  (cd "$world/example" && timeout 30 wine ../fumenout.exe "records\\$name" </dev/null >/dev/null 2>"$world/err")
  status=$?
  [ "$status" = 1 ] || fail "device $name: fumenout exit status $status"
  grep -qF "$refusal" "$world/err" || fail "device $name: fumenout said $(iconv -f CP932 -t UTF-8 "$world/err" | cat -v)"
done
# A device as a directory on the way is refused alike.
(cd "$world/example" && timeout 30 wine ../fumenout.exe 'com1\game1' </dev/null >/dev/null 2>"$world/err")
status=$?
[ "$status" = 1 ] && grep -qF "$refusal" "$world/err" ||
  fail "device directory: fumenout exit status $status, $(iconv -f CP932 -t UTF-8 "$world/err" | cat -v)"
[ -n "$(find "$world/example/ki2" -type f)" ] && fail "devices: a KI2 record was made"
cp "$world/example/records/game1.kif" "$world/example/records/clock\$.kif"
(cd "$world/example" && printf 'clock$\r\n' | timeout 30 wine ../sashirok.exe >"$world/out" 2>/dev/null)
[ -f "$world/example/ki2/CLOCK\$.KI2" ] || fail "CLOCK\$: no KI2 record; $(iconv -f CP932 -t UTF-8 "$world/out" | cat -v)"
rm -rf "$world"

# sashirok-env.exe: a world made by init converts; write makes the settings
# file's bytes, never over a file unasked, never onto a device or a
# directory; check names Notepad's mistakes and the way out; wrong use is 2.
env_run() { (cd "$world/$1" && shift && timeout 60 wine ../sashirok-env.exe "$@" </dev/null >"$world/out" 2>"$world/err"); }
new_world
mkdir "$world/w"
env_run w --version
status=$?
[ "$status" = 0 ] && head -1 "$world/out" | tr -d '\r' | grep -q '^sashirok-env (sashirok) [0-9]' ||
  fail "env --version: $status $(head -1 "$world/out" | cat -v)"
env_run w init world
status=$?
[ "$status" = 0 ] || fail "env init: exit status $status, $(cat "$world/err")"
[ -f "$world/w/world/bin/fumenout.exe" ] || fail "env init: no bin\\fumenout.exe"
(cd "$world/w/world" && printf 'game1\r\n' | timeout 60 wine ../../sashirok.exe >/dev/null 2>&1)
[ -f "$world/w/world/ki2/GAME1.KI2" ] || fail "env init: the world does not convert game1"
env_run w init world
[ $? = 1 ] && grep -q 'not empty' "$world/err" || fail "env init over a world: $(cat "$world/err")"
mkdir "$world/w/rec"
env_run w write 'bin\' 'rec\' 'ki2\'
status=$?
{ printf 'QZSYSTEMDIR\x81\x46bin\\\r\n'; printf 'QZ\x82\x51\x8A\xFB\x95\x88DIR\x81\x46rec\\\r\n'
  printf 'KI2\x8A\xFB\x95\x88DIR \x81\x46ki2\\\r\n'; } >"$world/expected"
cmp -s "$world/w/sashirok.env" "$world/expected" || fail "env write: $(cat -v "$world/w/sashirok.env")"
[ "$status" = 1 ] || fail "env write: exit status $status (the check warns of missing directories)"
env_run w write 'bin\' 'rec\' 'ki2\'
[ $? = 1 ] && grep -q -- '--force' "$world/err" || fail "env write over a file: $(cat "$world/err")"
env_run w write --force 'bin\' 'rec\' 'records\'
grep -q 'records' "$world/w/sashirok.env" || fail "env write --force: the file was not replaced"
for target in con NUL aux.env 'com1\\x.env' rec; do
  env_run w write "--file=$target" 'bin\' 'rec\' 'ki2\'
  status=$?
  [ "$status" = 1 ] && grep -qE 'device|directory' "$world/err" ||
    fail "env write --file=$target: $status $(cat "$world/err")"
done
env_run w check con
[ $? = 1 ] && grep -q 'device' "$world/err" || fail "env check con: $(cat "$world/err")"
# Notepad's UTF-8, with and without a byte order mark, and LF line ends.
printf 'QZSYSTEMDIR\xef\xbc\x9abin\\\r\n' >"$world/w/utf8.env"
printf '\xef\xbb\xbfQZSYSTEMDIR\xef\xbc\x9abin\\\r\n' >"$world/w/bom.env"
printf 'QZSYSTEMDIR\x81\x46bin\\\n' >"$world/w/lf.env"
for file in utf8.env:'Notepad.s "UTF-8"' bom.env:'"UTF-8 with BOM"' lf.env:'LF alone'; do
  env_run w check "${file%%:*}"
  status=$?
  [ "$status" = 1 ] && grep -qE "${file#*:}" "$world/out" && grep -q "'sashirok-env write'" "$world/out" ||
    fail "env check ${file%%:*}: $status $(cat "$world/out")"
done
env_run w --no-such-option
[ $? = 2 ] && grep -q "Try 'sashirok-env --help'" "$world/err" || fail "env wrong use: $(cat "$world/err")"
rm -rf "$world"

[ "$failures" = 0 ] && echo "windows program tests: passed"
exit $((failures > 0))
