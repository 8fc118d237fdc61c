#!/usr/bin/env bash
# The ways out of a run of the built sashirok in a real terminal (tmux): the
# pause after a failure report, CTRL+C as the first key, an end signal during
# the entry and during a command, other fatal signals, a stop and a continue
# under job control, a closed output pipe, and no pause when either standard stream is
# redirected. After each, the terminal's mode (stty -g) must be the one it had
# before.
#
#   supervision_tmux_test.sh PATH_OF_SASHIROK
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/tmux_harness.sh"

sashirok=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
world=$(mktemp -d /tmp/sjtmuxXXXXXX)
trap 'tmux_stop; rm -rf "$world"' EXIT
failures=0

fail() {
  echo "FAIL: $current: $*" >&2
  tmux_screen | sed 's/^/  | /' >&2
  failures=$((failures + 1))
}
expect_line() {  # LINE TEXT: screen line LINE (from 1) is TEXT
  local got
  got=$(tmux_screen | sed -n "$1p")
  [ "$got" = "$2" ] || fail "line $1 is [$got], expected [$2]"
}
expect_line_starts() {
  local got
  got=$(tmux_screen | sed -n "$1p")
  case $got in "$2"*) ;; *) fail "line $1 is [$got], expected [$2...]" ;; esac
}
expect_absent() {
  if tmux_screen | grep -qF -- "$1"; then fail "[$1] is on the screen"; fi
}

prompt='ファイル名は？(拡張子は不要)'
not_found='ファイルが見つかりません(ERR=53)'
pause='何かキーを押してください'

# The world: the settings file, a host tool that writes no listing.
printf 'QZSYSTEMDIR\x81\x46sys/\r\nQZ\x82\x51\x8a\xfb\x95\x88DIR\x81\x46rec/\r\nKI2\x8a\xfb\x95\x88DIR \x81\x46ki2/\r\n' \
  > "$world/sashirok.env"
mkdir -p "$world/sys" "$world/rec" "$world/ki2"
printf '#!/bin/sh\nexit 0\n' > "$world/sys/fumenout"
chmod +x "$world/sys/fumenout"

# Starts sashirok in a fresh terminal, in the world, as "$run" with $S for the
# program; the shell around it keeps the terminal's mode before and after,
# sashirok's process id and its exit status, and then waits, so that the
# screen stays as sashirok left it.
start() {
  current=$1
  local run=$2
  rm -f "$world/before" "$world/after" "$world/status" "$world/pid" "$world/out"
  tmux_stop
  tmux_start 80 25 env S="$sashirok" sh -c "cd '$world' && stty -g > before && $run; \
echo \$? > status; stty -g > after.part && mv after.part after; exec sleep 60" ||
    { fail "tmux did not start"; return 1; }
}
run_sashirok='sh -c '"'"'echo $$ > pid; exec "$S"'"'"
finish() {  # EXPECTED_STATUS
  local tries
  for ((tries = 100; tries > 0; tries--)); do
    [ -e "$world/after" ] && break
    sleep 0.05
  done
  [ -e "$world/after" ] || { fail "did not end"; return; }
  [ "$(cat "$world/status")" = "$1" ] || fail "exit status $(cat "$world/status"), expected $1"
  cmp -s "$world/before" "$world/after" || fail "the terminal's mode changed"
}

# A failure report on the console, an empty line, the pause; a key ends it.
start "the pause after a report" "$run_sashirok" && {
  tmux_wait_for "$prompt" && tmux_text g123 && tmux_keys Enter
  tmux_wait_for "$pause" && {
    expect_line 1 "${prompt}g123"
    expect_line 2 ""
    expect_line 3 "$not_found"
    expect_line_starts 4 "module=SASHIROK at address "
    expect_line 5 ""
    expect_line 6 "$pause"
    sleep 0.2
    [ -s "$world/status" ] && fail "ended before a key"
    tmux_keys x
    finish 0
    [ "$(tmux_cursor)" = "7 1" ] || fail "cursor at $(tmux_cursor) after the pause"
  }
}

# CTRL+C as the first key: "*Break*" right after the prompt, the pause text
# on the next line with no empty line between.
start "CTRL+C as the first key" "$run_sashirok" && {
  tmux_wait_for "$prompt" && tmux_keys C-c
  tmux_wait_for "$pause" && {
    expect_line 1 "${prompt}*Break*"
    expect_line 2 "$pause"
    tmux_keys C-c  # a key like any other here
    finish 0
  }
}

# An end signal while the entry waits: no break, no pause; the process ends
# by the signal after giving the terminal back.
start "an end signal during the entry" "$run_sashirok" && {
  tmux_wait_for "$prompt" && tmux_text g1 && sleep 0.2
  kill -TERM "$(cat "$world/pid")"
  finish 143
  expect_absent '*Break*'
  expect_absent "$pause"
}

# An end signal while a command runs: the command is waited for, then the
# run ends in order, with the terminal given back, and by the signal.
printf '#!/bin/sh\nsleep 1\n' > "$world/sys/fumenout"
start "an end signal during a command" "$run_sashirok" && {
  tmux_wait_for "$prompt" && tmux_text g123 && tmux_keys Enter && sleep 0.3
  kill -TERM "$(cat "$world/pid")"
  finish 143
  expect_absent "$not_found"
  expect_absent "$pause"
}
printf '#!/bin/sh\nexit 0\n' > "$world/sys/fumenout"

# The scroll region over the whole screen, as a run leaves it.
expect_whole_region() {
  local region
  region=$(tmux_run display-message -p -t run '#{scroll_region_upper} #{scroll_region_lower}')
  [ "$region" = "0 24" ] || fail "scroll region $region $1"
}

# A signal whose default ends the process: the terminal given back first,
# then the end by that signal.
start "SIGUSR1 during the entry" "$run_sashirok" && {
  tmux_wait_for "$prompt" && sleep 0.2
  kill -USR1 "$(cat "$world/pid")"
  finish 138
  expect_whole_region "after SIGUSR1"
}

# SIGTSTP from outside, under a shell's job control: the terminal is given
# back while the process is stopped (the shell's own scroll region and
# mode); after fg the run takes it again and draws the screen anew, over what
# the shell wrote, and the entry is the run's again (no echo of the
# terminal's own, Enter ends it). The group must not be orphaned, or the
# stop would be discarded: hence the interactive shell.
current="a stop and fg"
tmux_stop
rm -f "$world/pid" "$world/status"
if tmux_start 80 25 env S="$sashirok" PS1='$ ' bash --norc --noprofile -i; then
  tmux_text "cd '$world' && sh -c 'echo \$\$ > pid; exec \"\$S\"'" && tmux_keys Enter
  tmux_wait_for "$prompt" && tmux_text g1 && sleep 0.2
  kill -TSTP "$(cat "$world/pid")"
  tmux_wait_for Stopped && {
    expect_whole_region "while stopped"
    tmux_text fg && tmux_keys Enter
    sleep 0.5
    expect_absent Stopped
    expect_line 1 "${prompt}g1"
    tmux_text 23 && tmux_keys Enter
    tmux_wait_for "$pause" && {
      expect_line 1 "${prompt}g123"
      expect_line 3 "$not_found"
      tmux_keys x
      sleep 0.3
      tmux_text 'echo "$?" > status' && tmux_keys Enter
      for ((tries = 100; tries > 0; tries--)); do
        [ -s "$world/status" ] && break
        sleep 0.05
      done
      [ "$(cat "$world/status" 2>/dev/null)" = 0 ] ||
        fail "exit status $(cat "$world/status" 2>/dev/null)"
      expect_whole_region "at the end"
    }
  }
else
  fail "tmux did not start"
fi

# Standard input redirected: the report, no pause.
start "standard input redirected" 'echo g123 | "$S"' && {
  finish 0
  expect_line 3 "$not_found"
  expect_absent "$pause"
}

# Standard output redirected: the report goes to the file, no pause.
start "standard output redirected" '"$S" > out' && {
  tmux_wait_for "$prompt" && tmux_text g123 && tmux_keys Enter
  finish 0
  expect_absent "$pause"
  expect_absent "$not_found"
  grep -q 'module=SASHIROK at address ' "$world/out" || fail "no report in the file"
}

# Standard output a pipe whose reader is gone: the report cannot be written,
# and the run ends all the same, the terminal given back.
start "standard output a closed pipe" '"$S" | true' && {
  tmux_wait_for "$prompt" && tmux_text g123 && tmux_keys Enter
  finish 0
  expect_whole_region "after the closed pipe"
}

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "all passed"
