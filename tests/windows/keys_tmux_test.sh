#!/usr/bin/env bash
# The record-name entry of sashirok.exe typed in a real terminal: Wine's
# console in tmux, which gives key events, not virtual-terminal input, so the
# keys without a character (arrows, Home, End, Insert, Delete, Esc) and CTRL+C
# reach the line editor only by their virtual keys. Each case types its keys
# in a fresh copy of the package's example and looks at the KI2 record that
# the typed name converts to. Usage: keys_tmux_test.sh PACKAGE-ROOT. Skipped,
# with a word, without tmux.
set -uo pipefail
package=$1
command -v tmux >/dev/null || { echo "windows key tests: skipped (no tmux)"; exit 0; }
source "$(dirname "$0")/../tmux_harness.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# tmux sends Home and End as ESC [ 1 ~ and ESC [ 4 ~, which Wine 8 takes for
# no key; xterm's forms, which it knows, are typed as text.
home=$'\e[H'
end=$'\e[F'

# One case: RECORD (a copy of game1.kif under that name), then the keys, each
# a tmux key name or "text:" and text typed as it stands; the typed name must
# convert to KI2 (upper case), or with KI2 "-" nothing may be made.
run_case() {
  local what=$1 record=$2 ki2=$3
  shift 3
  world=$(mktemp -d)
  cp -r "$package/." "$world/"
  [ "$record" = game1 ] || cp "$world/example/records/game1.kif" "$world/example/records/$record.kif"
  # LC_ALL from the harness off: Wine takes its code page (932) from LANG.
  cd "$world/example" || exit 1
  tmux_start 80 25 env -u LC_ALL LANG="$LANG" wine ../sashirok.exe ||
    { fail "$what: tmux did not start"; cd /; return; }
  cd /
  if tmux_wait_for 'ファイル名は' 30 2>/dev/null; then
    for key in "$@"; do
      case $key in
        text:*) tmux_text "${key#text:}" ;;
        *) tmux_keys "$key" ;;
      esac
      sleep 0.3
    done
    # The break ends with the pause, which wants a key.
    if [ "$ki2" = - ]; then
      for ((tries = 0; tries < 100; tries++)); do
        tmux_run capture-pane -p -J -t run | tr -d '\n' | grep -q '何かキー' && break
        sleep 0.1
      done
      tmux_keys x
    fi
    status=$(tmux_wait_end 30) || status=timeout
    [ "$status" = 0 ] || fail "$what: exit status $status"
    made=$(cd "$world/example/ki2" && ls)
    if [ "$ki2" = - ]; then
      [ -z "$made" ] || fail "$what: $made was made"
    else
      [ "$made" = "$ki2" ] || fail "$what: made '${made}', not $ki2"
    fi
  else
    fail "$what: no prompt"
  fi
  tmux_stop
  rm -rf "$world"
}

# Left switches insert mode off, Insert back on: ab, Left, Insert, x is axb.
run_case "Left and Insert" axb AXB.KI2 text:ab Left Insert text:x Enter
# Overwrite mode, the start of an entry: ab, Left, x is ax.
run_case "Left" ax AX.KI2 text:ab Left text:x Enter
run_case "Home and Delete" ab AB.KI2 text:xab "text:$home" Delete Enter
run_case "Home, Insert and End" abc ABC.KI2 text:b "text:$home" Insert text:a "text:$end" text:c Enter
run_case "Esc" game1 GAME1.KI2 text:zz Escape text:game1 Enter
run_case "Right" ab AB.KI2 text:xb Left Left Right Left text:a Enter
# CTRL+C, which Wine's console sends as an event, is the break key.
run_case "CTRL+C" g1 - text:g1 C-c

[ "$failures" = 0 ] && echo "windows key tests: passed"
exit $((failures > 0))
