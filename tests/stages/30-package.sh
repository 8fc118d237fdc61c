# The Debian package and the source archive: built by CPack from a release
# build, the package installed with apt-get (as root; else unpacked with
# dpkg-deb into a temporary root), then the example converted with the
# installed programs and the manual pages shown. The package is removed again
# afterwards, so the machine is as it was.
set -euo pipefail
build=build-package
# Build output is shown only when a build fails.
log=$(mktemp)
quietly() { "$@" >"$log" 2>&1 || { cat "$log" >&2; return 1; }; }
quietly cmake -S . -B "$build" -DSASHIROK_TESTS=OFF -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
quietly cmake --build "$build" --parallel "$(nproc)"
rm -f "$build"/sashirok_*.deb "$build"/sashirok-*.tar.gz
(cd "$build" && quietly cpack -G DEB && quietly cpack --config CPackSourceConfig.cmake)
deb=$(ls "$build"/sashirok_*.deb)
sources=$(tar -tzf "$build"/sashirok-*.tar.gz)
grep -qx 'sashirok-[0-9_]*/CMakeLists.txt' <<<"$sources" \
  || { echo "FAIL: the source archive has no CMakeLists.txt at its top" >&2; exit 1; }
dpkg-deb -c "$deb" | grep -q '/usr/share/locale/ja/LC_MESSAGES/sashirok\.mo$' \
  || { echo "FAIL: the package has no Japanese message catalogue" >&2; exit 1; }
echo "built $(basename "$deb") and $(basename "$build"/sashirok-*.tar.gz)"

# The source archive alone builds the programs and converts the example.
unpacked=$(mktemp -d)
tar -xzf "$build"/sashirok-*.tar.gz -C "$unpacked"
(cd "$unpacked"/sashirok-* && quietly cmake -S . -B build -DSASHIROK_TESTS=OFF &&
  quietly cmake --build build --parallel "$(nproc)" --target sashirok command fumenout &&
  cd examples && printf 'game1\n' | ../build/bin/sashirok >/dev/null && [ -f ki2/GAME1.KI2 ]) \
  || { echo "FAIL: the source archive does not build and convert the example" >&2; exit 1; }
rm -rf "$unpacked" "$log"
echo "the source archive builds and converts the example"

fail() { echo "FAIL: $*" >&2; exit 1; }
world=$(mktemp -d /tmp/sjXXXX)
root=""
cleanup() {
  rm -rf "$world" ${root:+"$root"}
  if [ -z "$root" ] && dpkg-query -W sashirok >/dev/null 2>&1; then
    apt-get remove --purge -y -qq -o DPkg::Lock::Timeout=300 sashirok >/dev/null 2>&1 || true
  fi
}
trap cleanup EXIT

# Engineers run the stages at once on one machine: one package at a time,
# and apt waits for dpkg's lock rather than failing on it.
exec 9>/tmp/sashirok-package-stage.lock
flock 9

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$(realpath "$deb")" >/dev/null
  prefix=/usr
  man_path=/usr/share/man
else
  echo "not root: unpacking the package instead of installing it"
  root=$(mktemp -d /tmp/sjXXXX)
  dpkg-deb -x "$deb" "$root"
  # Beside the unpacked tree, so that the path to its host tool is short.
  rm -rf "$world"
  world=$root/world
  mkdir "$world"
  prefix=$root/usr
  man_path=$root/usr/share/man
fi

for program in bin/sashirok bin/sashirok-env bin/sashirok-batch libexec/sashirok/command libexec/sashirok/fumenout; do
  [ -x "$prefix/$program" ] || fail "$program is not installed"
done
[ ! -e "$prefix/bin/command" ] || fail "command is in bin/"

# The example world as the package installs it, converted by the installed
# programs alone.
cp -R "$prefix/share/doc/sashirok/examples/." "$world/"
if [ -n "$root" ]; then
  # Unpacked elsewhere: the settings file has to name that host tool.
  "$prefix/bin/sashirok-env" write --force --file "$world/sashirok.env" \
    "$(realpath --relative-to="$world" "$prefix/libexec/sashirok")/" records/ ki2/ >/dev/null || true
fi
"$prefix/bin/sashirok-env" check "$world/sashirok.env" >/dev/null \
  || fail "the example's settings file does not check clean"
(cd "$world" && printf 'game1\n' | env -i PATH="$prefix/bin:/usr/bin:/bin" sashirok >/dev/null)
[ -f "$world/ki2/GAME1.KI2" ] || fail "no KI2 record"
[ "$(iconv -f CP932 -t UTF-8 "$world/ki2/GAME1.KI2" | head -1)" = $'先手：山田太郎\r' ] \
  || fail "unexpected KI2 record"
if [ -x "$prefix/bin/sashirok-batch" ]; then
  env -i PATH="$prefix/bin:/usr/bin:/bin" sashirok-batch -q "$world/records/game2.csa" \
    || fail "sashirok-batch failed"
  cmp -s "$world/records/game2.ki2" "$world/ki2/GAME1.KI2" || fail "sashirok-batch differs"
fi
echo "the installed programs convert the example"

# The manual pages, found by man as installed, English and Japanese.
export LANG=C.UTF-8 MANWIDTH=80
for page in sashirok sashirok.env sashirok-env sashirok-batch fumenout; do
  [ -n "$(man -M "$man_path" "$page" 2>/dev/null)" ] || fail "man $page shows nothing"
done
grep -q 'QZSYSTEMDIR' <<<"$(man -M "$man_path" 5 sashirok.env)" || fail "man 5 sashirok.env lacks the keys"
if [ -d "$man_path/ja" ]; then
  grep -q 'ファイル名は' <<<"$(man -M "$man_path/ja" sashirok)" || fail "the Japanese sashirok(1) is missing"
fi
echo "the manual pages are installed"
