# The Windows programs, cross-built with MinGW-w64 and tested under Wine in a
# private prefix that the stage throws away. The Japanese locale makes the
# ANSI code page 932, as on a Japanese Windows. Skipped, with a word, where
# the cross compiler or Wine is missing.
set -euo pipefail
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null; then
  echo "50-windows: skipped (no x86_64-w64-mingw32-g++-posix or wine)"
  exit 0
fi
cmake -S . -B build-win --toolchain cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-win --parallel "$(nproc)"
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all LANG=ja_JP.UTF-8 LC_ALL=
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
wineboot -i >/dev/null 2>&1
ctest --test-dir build-win --output-on-failure
