# The Debian package and the source archive: built by CPack from a release
# build; the package checked by lintian (any error or warning fails the
# stage) and by its control fields and contents, then unpacked with dpkg-deb
# into a temporary root, where the installed programs convert the example
# and the manual pages and bash completion are tried. Nothing is installed:
# the machine's packages stay as they were, and the stage leaves nothing
# outside its build tree.
set -euo pipefail
build=build-package
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v lintian >/dev/null || fail "lintian is not installed (Debian: lintian)"

# One temporary directory for everything below; short, since the example's
# settings value for the host tool holds 30 bytes.
work=$(mktemp -d /tmp/sjXXXX)
trap 'rm -rf "$work"' EXIT
# Build output is shown only when a build fails.
log=$work/log
quietly() { "$@" >"$log" 2>&1 || { cat "$log" >&2; return 1; }; }
quietly cmake -S . -B "$build" -DSASHIROK_TESTS=OFF -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
quietly cmake --build "$build" --parallel "$(nproc)"
rm -f "$build"/sashirok_*.deb "$build"/sashirok-*.tar.gz
(cd "$build" && quietly cpack -G DEB && quietly cpack --config CPackSourceConfig.cmake)
deb=$(ls "$build"/sashirok_*.deb)
sources=$(tar -tzf "$build"/sashirok-*.tar.gz)
grep -qx 'sashirok-[0-9_]*/CMakeLists.txt' <<<"$sources" \
  || fail "the source archive has no CMakeLists.txt at its top"
dpkg-deb -c "$deb" | grep '/usr/share/locale/ja/LC_MESSAGES/sashirok\.mo$' >/dev/null \
  || fail "the package has no Japanese message catalogue"
echo "built $(basename "$deb") and $(basename "$build"/sashirok-*.tar.gz)"

# The source archive alone builds the programs and converts the example.
mkdir "$work/source"
tar -xzf "$build"/sashirok-*.tar.gz -C "$work/source"
(cd "$work/source"/sashirok-* && quietly cmake -S . -B build -DSASHIROK_TESTS=OFF &&
  quietly cmake --build build --parallel "$(nproc)" --target sashirok command fumenout &&
  cd examples && printf 'game1\n' | ../build/bin/sashirok >/dev/null && [ -f ki2/GAME1.KI2 ]) \
  || fail "the source archive does not build and convert the example"
rm -rf "$work/source"
echo "the source archive builds and converts the example"

# lintian, with its pedantic and experimental checks; what it says is shown
# (its note on running as root aside). Its temporary files go into the
# stage's directory: it leaves one behind.
status=0
report=$(TMPDIR=$work lintian --fail-on error,warning -E --pedantic "$deb" 2>&1) || status=$?
report=$(grep -v '^running with root privileges' <<<"$report" || true)
[ -z "$report" ] || printf '%s\n' "$report"
[ "$status" -eq 0 ] || fail "lintian finds errors or warnings in $(basename "$deb") (status $status)"
echo "lintian: no error and no warning"

# The control fields: one version for the package, the build and each
# program's --version, the project's own maintainer.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = sashirok ] || fail "the package is named $(field Package)"
[ "$(field Version)" = "$version" ] || fail "the package's version $(field Version) is not $version"
[ "$(field Section)" = utils ] || fail "the package's section is $(field Section)"
[[ $(field Maintainer) == *'<maintainers@users.noreply.'*'>' ]] || fail "maintainer $(field Maintainer)"

# The contents: the documentation Debian expects beside the programs.
contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for file in usr/share/doc/sashirok/copyright usr/share/doc/sashirok/changelog.gz \
            usr/share/bash-completion/completions/sashirok-batch \
            usr/share/bash-completion/completions/sashirok-env \
            usr/share/man/man1/sashirok.1.gz usr/share/man/ja/man1/sashirok.1.gz; do
  grep -qx "\./$file" <<<"$contents" || fail "the package lacks /$file"
done

root=$work/root
mkdir "$root"
dpkg-deb -x "$deb" "$root"
prefix=$root/usr
for program in bin/sashirok bin/sashirok-env bin/sashirok-batch libexec/sashirok/command libexec/sashirok/fumenout; do
  [ -x "$prefix/$program" ] || fail "$program is not in the package"
done
[ ! -e "$prefix/bin/command" ] || fail "command is in bin/"
# The programs with a command line of their own answer as GNU programs do
# ("NAME (sashirok) VERSION" first), the helpers with their name and version.
for program in bin/sashirok bin/sashirok-env bin/sashirok-batch; do
  [ "$("$prefix/$program" --version | head -n 1)" = "$(basename "$program") (sashirok) $version" ] \
    || fail "$program --version says $("$prefix/$program" --version | head -n 1)"
done
for program in libexec/sashirok/command libexec/sashirok/fumenout; do
  [ "$("$prefix/$program" --version)" = "$(basename "$program") $version" ] \
    || fail "$program --version says $("$prefix/$program" --version)"
done
gzip -dc "$prefix/share/doc/sashirok/changelog.gz" >"$work/changelog"
newest=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[ "$newest" = "$version" ] || fail "the changelog's newest entry is $newest, not $version"
echo "the package is sashirok $version, with its changelog, copyright file and completions"

# The example world as the package installs it: its settings file names the
# installed host tool.
LC_ALL=C grep -aq '^QZSYSTEMDIR.*/usr/libexec/sashirok/' "$prefix/share/doc/sashirok/examples/sashirok.env" \
  || fail "the example's settings file does not name /usr/libexec/sashirok/"
# Converted by the unpacked programs alone, with a settings file that names
# that host tool, beside the unpacked tree so that the path is short.
world=$root/world
mkdir "$world"
cp -R "$prefix/share/doc/sashirok/examples/." "$world/"
"$prefix/bin/sashirok-env" write --force --file "$world/sashirok.env" \
  "$(realpath --relative-to="$world" "$prefix/libexec/sashirok")/" records/ ki2/ >/dev/null || true
"$prefix/bin/sashirok-env" check "$world/sashirok.env" >/dev/null \
  || fail "the example's settings file does not check clean"
(cd "$world" && printf 'game1\n' | env -i PATH="$prefix/bin:/usr/bin:/bin" sashirok >/dev/null)
[ -f "$world/ki2/GAME1.KI2" ] || fail "no KI2 record"
[ "$(iconv -f CP932 -t UTF-8 "$world/ki2/GAME1.KI2" | head -1)" = $'先手：山田太郎\r' ] \
  || fail "unexpected KI2 record"
env -i PATH="$prefix/bin:/usr/bin:/bin" sashirok-batch -q "$world/records/game2.csa" \
  || fail "sashirok-batch failed"
cmp -s "$world/records/game2.ki2" "$world/ki2/GAME1.KI2" || fail "sashirok-batch differs"
echo "the unpacked programs convert the example"

# The manual pages, found by man as packaged, English and Japanese.
man_path=$prefix/share/man
export LANG=C.UTF-8 MANWIDTH=80
for page in sashirok sashirok.env sashirok-env sashirok-batch fumenout; do
  [ -n "$(man -M "$man_path" "$page" 2>/dev/null)" ] || fail "man $page shows nothing"
done
grep -q 'QZSYSTEMDIR' <<<"$(man -M "$man_path" 5 sashirok.env)" || fail "man 5 sashirok.env lacks the keys"
grep -q 'ファイル名は' <<<"$(man -M "$man_path/ja" sashirok)" || fail "the Japanese sashirok(1) is missing"
echo "the manual pages are in the package"

# The packaged completions register themselves for their commands.
for command in sashirok-batch sashirok-env; do
  bash --norc --noprofile -c 'source "$1" && complete -p "$2"' completion \
    "$prefix/share/bash-completion/completions/$command" "$command" >/dev/null \
    || fail "the packaged completion does not complete $command"
done
echo "bash completion is in the package"
