#!/usr/bin/env bash
# The installer under Wine, as a user without administrator rights runs it:
# silently (/S) into %LOCALAPPDATA%\Programs\sashirok, the programs on the
# user's PATH (after what was there), the uninstaller registered; then a
# conversion in the installed example world, by the name on PATH, and its
# records by sashirok-batch; an install over it; the silent uninstall, which
# leaves the user's KI2 record and puts PATH back. Usage: installer_test.sh INSTALLER [LINUX-SASHIROK]; with a
# Linux sashirok, the KI2 record must be the bytes Linux makes.
set -uo pipefail
installer=$(realpath -e "$1")
linux_sashirok=${2:+$(realpath -e "$2" 2>/dev/null)}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# A command of cmd.exe's in a new Wine process, which takes the user's
# environment from the registry as Windows gives a new process its own.
cmd() { (cd / && timeout 60 wine cmd /c "$1" 2>/dev/null | tr -d '\r'); }
user_path() { cmd 'reg query HKCU\Environment /v Path' | sed -n 's/^ *Path *REG_[A-Z_]* *//p'; }
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\sashirok'

local_app_data=$(cmd 'echo %LOCALAPPDATA%')
inst="$local_app_data\\Programs\\sashirok"
unix_inst=$(cd / && winepath -u "$inst" 2>/dev/null)
(cd / && wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\tools;C:\more tools' /f >/dev/null 2>&1)

(cd / && timeout 120 wine "$installer" /S)
status=$?
[ "$status" = 0 ] || fail "install: exit status $status"
for file in sashirok.exe fumenout.exe sashirok-env.exe sashirok-batch.exe Uninstall.exe LICENSE.txt README.md \
  example/sashirok.env example/records/game1.kif; do
  [ -f "$unix_inst/$file" ] || fail "install: no $file in $inst"
done
cmp -s "$unix_inst/example/sashirok.env" "$source_dir/examples/windows/sashirok.env" ||
  fail "install: the example's settings differ from examples/windows/sashirok.env"
[ "$(user_path)" = "C:\\tools;C:\\more tools;$inst" ] || fail "install: PATH is '$(user_path)'"
cmd "reg query $uninstall_key /v UninstallString" | grep -qF "\"$inst\\Uninstall.exe\"" ||
  fail "install: no uninstaller in Apps and features"
start_menu=$(cd / && winepath -u "$(cmd 'echo %APPDATA%')\\Microsoft\\Windows\\Start Menu\\Programs\\sashirok")
[ -f "$start_menu/sashirok example.lnk" ] || fail "install: no Start menu entry"

# The example as installed, sashirok found on PATH. (The path is given
# without quotation marks: Wine's cmd.exe, started from a Unix shell, finds
# no quoted one; the prefix's user name has no blank.)
ki2=$unix_inst/example/ki2/GAME1.KI2
rm -f "$ki2"
cmd "cd /d $inst\\example && echo game1| sashirok" >/dev/null
if [ ! -f "$ki2" ]; then
  fail "installed example: no ki2\\GAME1.KI2"
elif [ -n "$linux_sashirok" ] && [ -x "$linux_sashirok" ]; then
  linux=$(mktemp -d)
  mkdir "$linux/build"
  ln -s "$(cd "$(dirname "$linux_sashirok")" && pwd)" "$linux/build/bin"
  cp -r "$source_dir/examples" "$linux/examples"
  (cd "$linux/examples" && printf 'game1\n' | env -u COMSPEC "$linux_sashirok" >/dev/null 2>&1)
  cmp -s "$linux/examples/ki2/GAME1.KI2" "$ki2" || fail "installed example: KI2 record differs from Linux's"
  rm -rf "$linux"
fi
report=$(cmd "cd /d $inst\\example && sashirok-env check && echo checked")
printf '%s\n' "$report" | grep -qx 'checked' || fail "installed example: sashirok-env check: $report"
# The example's records by sashirok-batch, found on PATH: the same bytes as
# sashirok's.
cmd "cd /d $inst\\example && sashirok-batch -q -o ki2\\batch records" >/dev/null
[ -f "$ki2" ] && { cmp -s "$unix_inst/example/ki2/batch/game1.ki2" "$ki2" ||
  fail "installed example: sashirok-batch's game1.ki2 differs from sashirok's"; }

# Installed again over itself: PATH keeps one entry.
(cd / && timeout 120 wine "$installer" /S) || fail "second install: exit status $?"
[ "$(user_path)" = "C:\\tools;C:\\more tools;$inst" ] || fail "second install: PATH is '$(user_path)'"

# The silent uninstall, waited for (_? runs it in place).
(cd / && timeout 120 wine "$unix_inst/Uninstall.exe" /S "_?=$inst")
status=$?
[ "$status" = 0 ] || fail "uninstall: exit status $status"
for file in sashirok.exe fumenout.exe sashirok-env.exe sashirok-batch.exe example/sashirok.env \
  example/records/game1.kif; do
  [ -e "$unix_inst/$file" ] && fail "uninstall: $file is left"
done
[ -f "$ki2" ] || fail "uninstall: the user's KI2 record went"
[ "$(user_path)" = "C:\\tools;C:\\more tools" ] || fail "uninstall: PATH is '$(user_path)'"
cmd "reg query $uninstall_key" | grep -q UninstallString && fail "uninstall: still in Apps and features"
[ -e "$start_menu" ] && fail "uninstall: the Start menu entry is left"

[ "$failures" = 0 ] && echo "windows installer tests: passed"
exit $((failures > 0))
