# The Windows programs, cross-built with MinGW-w64 and tested under Wine in a
# private prefix that the stage throws away. A Japanese locale of the stage's
# own (LOCPATH, so the machine's locales stay as they are) makes Wine's ANSI
# and OEM code pages 932, as on a Japanese Windows. Skipped, with a word,
# where the cross compiler or Wine is missing.
set -euo pipefail
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null; then
  echo "50-windows: skipped (no x86_64-w64-mingw32-g++-posix or wine)"
  exit 0
fi
cmake -S . -B build-win --toolchain cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-win --parallel "$(nproc)"
work=$(mktemp -d)
# The wineserver's directory (Debian's Wine makes it under TMPDIR and leaves
# it after the server ends), and every other temporary file, goes into the
# stage's own. No menu entries for the prefix's programs: Wine's menu builder
# would write them into the user's home, outside the prefix.
export WINEPREFIX=$work/prefix WINEDEBUG=-all LOCPATH=$work/locale LANG=ja_JP.UTF-8
export TMPDIR=$work/tmp WINEDLLOVERRIDES=winemenubuilder.exe=d
unset LC_ALL LC_CTYPE
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
mkdir "$LOCPATH" "$TMPDIR" "$WINEPREFIX"
localedef -i ja_JP -f UTF-8 "$LOCPATH/ja_JP.UTF-8"
# Each part of the stage on a fresh server that stays up until the part is
# done: one that ends a few seconds after its last program can drop the next
# program's connection as it goes ("recvmsg: connection reset by peer"), and
# one kept from the unit tests on takes the key test's Esc for no key.
fresh_server() {
  wineserver -k 2>/dev/null || true
  wineserver -w
  wineserver -p
}
fresh_server
wineboot -i >/dev/null 2>&1
ctest --test-dir build-win --output-on-failure
# The release ZIP (its top folder sashirok) and the installer. The ZIP's
# programs run in temporary copies of it, the keys are typed in tmux, the
# installer installs silently and its example converts. The example's KI2
# record is compared with the one the Linux build of the unit stage makes.
(cd build-win && rm -f sashirok-*-win64.zip sashirok-*-win64-setup.exe && cpack >/dev/null)
zip=$(ls "$PWD"/build-win/sashirok-*-win64.zip)
installer=$(ls "$PWD"/build-win/sashirok-*-win64-setup.exe 2>/dev/null || true)
(cd "$work" && cmake -E tar xf "$zip")
status=0
fresh_server && bash tests/windows/program_test.sh "$work/sashirok" build-test/bin/sashirok || status=1
fresh_server && bash tests/windows/keys_tmux_test.sh "$work/sashirok" || status=1
fresh_server && bash tests/windows/batch_test.sh "$work/sashirok" build-test/bin/sashirok-batch || status=1
if [ -n "$installer" ]; then
  fresh_server && bash tests/windows/installer_test.sh "$installer" build-test/bin/sashirok || status=1
else
  echo "windows installer tests: skipped (no makensis, so no installer)"
fi
exit $status
