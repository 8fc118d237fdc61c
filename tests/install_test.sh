#!/usr/bin/env bash
# The installed layout, end to end: installs the build into a fresh prefix,
# checks where each program went, and converts the example record with the
# installed programs alone (nothing of the build tree on PATH, no COMSPEC, so
# sashirok has to find its command processor in libexec/).
#
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1

# Short, since the system directory in the settings file holds 30 bytes.
prefix=$(mktemp -d /tmp/sjXXXX)
world=$(mktemp -d /tmp/sjXXXX)
trap 'rm -rf "$prefix" "$world"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
for program in bin/sashirok bin/sashirok-env libexec/sashirok/command libexec/sashirok/fumenout; do
  [ -x "$prefix/$program" ] || fail "$program is not installed"
done
# Nothing shadows the POSIX command utility.
for helper in command fumenout; do
  [ ! -e "$prefix/bin/$helper" ] || fail "$helper is in bin/"
done
if PATH="$prefix/bin" type -P command >/dev/null; then fail "command is on PATH"; fi
# Beside the programs: the manual pages (compressed where gzip is), the
# changelog and the licence in the forms Debian keeps, the completions.
for file in share/doc/sashirok/copyright share/bash-completion/completions/sashirok-batch \
            share/bash-completion/completions/sashirok-env; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
if command -v gzip >/dev/null; then
  for file in share/doc/sashirok/changelog.gz share/man/man1/sashirok.1.gz share/man/ja/man5/sashirok.env.5.gz; do
    gzip -t "$prefix/$file" 2>/dev/null || fail "$file is not installed or not compressed"
  done
fi

# The example world as installed; its settings file names the installed
# host tool.
cp -R "$prefix/share/doc/sashirok/examples/." "$world/"
[ -d "$world/ki2" ] || fail "the example world has no ki2 directory"
"$prefix/bin/sashirok-env" check "$world/sashirok.env" >"$world/check" \
  || { cat "$world/check" >&2; fail "the installed settings file does not check clean"; }

(cd "$world" && printf 'game1\n' | env -i PATH="$prefix/bin:/usr/bin:/bin" sashirok) >"$world/out" \
  || fail "sashirok ended with status $?"
[ -f "$world/ki2/GAME1.KI2" ] || { cat "$world/out" >&2; fail "no KI2 record"; }
ki2=$(iconv -f CP932 -t UTF-8 "$world/ki2/GAME1.KI2" | tr -d '\r')
[ "$(printf '%s\n' "$ki2" | head -1)" = "先手：山田太郎" ] || fail "unexpected KI2 record: $ki2"
[ "$(printf '%s\n' "$ki2" | tail -1)" = "▲同　飛成" ] || fail "unexpected KI2 record: $ki2"
[ ! -e "$world/records/GAME1.TXT" ] || fail "the listing was left behind"
# The batch converter, where it is built, finds its companions in the
# installed tree too.
if [ -x "$prefix/bin/sashirok-batch" ]; then
  env -i PATH="$prefix/bin:/usr/bin:/bin" sashirok-batch -q "$world/records/game2.csa" \
    || fail "sashirok-batch ended with status $?"
  cmp -s "$world/records/game2.ki2" "$world/ki2/GAME1.KI2" \
    || fail "sashirok-batch wrote another record than sashirok"
fi
echo "installed layout converts the example"

# The message catalogues, where the build compiled them, beside the installed
# programs as they look for them.
if [ -d "$build/share/locale" ]; then
  [ -f "$prefix/share/locale/ja/LC_MESSAGES/sashirok.mo" ] || fail "the Japanese catalogue is not installed"
  # The whole help read, as a reader that stops early would end the batch
  # by SIGPIPE, and the pipe's status with it.
  said=$(env -i LANG=C.UTF-8 LANGUAGE=ja "$prefix/bin/sashirok-batch" --help | sed -n 1p)
  [ "$said" = "使い方: sashirok-batch [オプション]... パス..." ] || fail "the installed batch speaks no Japanese: $said"
  echo "the installed programs speak Japanese"
fi

# Installed without root, under a prefix far longer than a settings value
# and with a component that has no 8.3 form: init makes a world anywhere
# that reaches the host tool, and the installed example world does too.
base=$(mktemp -d /tmp/sjXXXX)
trap 'rm -rf "$prefix" "$world" "$base"' EXIT
home=$base/home/a-rather-long-user-name
cmake --install "$build" --prefix "$home/.local" >/dev/null
"$home/.local/bin/sashirok-env" init "$base/shogi" >"$base/init.out" \
  || { cat "$base/init.out" >&2; fail "sashirok-env init failed"; }
grep -qF "cd $base/shogi && printf 'game1\n' | sashirok" "$base/init.out" || fail "init does not say how to convert"
(cd "$base/shogi" && printf 'game1\n' | env -i PATH="$home/.local/bin:/usr/bin:/bin" sashirok) >"$base/out"
[ -f "$base/shogi/ki2/GAME1.KI2" ] || { cat "$base/out" >&2; fail "no KI2 record in the world init made"; }
cmp -s "$base/shogi/ki2/GAME1.KI2" "$world/ki2/GAME1.KI2" || fail "init's world wrote another KI2 record"
cp -R "$home/.local/share/doc/sashirok/examples" "$base/example"
"$home/.local/bin/sashirok-env" check "$base/example/sashirok.env" >"$base/check" \
  || { cat "$base/check" >&2; fail "the example world under a long prefix does not check clean"; }
(cd "$base/example" && printf 'game1\n' | env -i PATH="$home/.local/bin:/usr/bin:/bin" sashirok) >/dev/null
[ -f "$base/example/ki2/GAME1.KI2" ] || fail "the example world under a long prefix converts nothing"
echo "a world made by init, and the example world, convert under a long prefix"
