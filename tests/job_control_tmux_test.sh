#!/usr/bin/env bash
# The built sashirok stopped and continued under an interactive shell's job
# control in a real terminal (tmux), in every order of stop, bg, fg and
# continue: once it is in the foreground again and waiting for keys, the
# terminal must be the run's at once (raw: no echo of its own, Enter as
# typed), the screen drawn anew, and the run goes on with what is typed. The
# shell takes the terminal while the run is stopped or in the background and
# may bring it back without a continue (fg of a job that runs), so each case
# is tried TRIALS times in a row in one shell.
#
#   job_control_tmux_test.sh SASHIROK [CASE...]
#
# runs the cases named (all when none is). SASHIROK_JOB_CONTROL_TRIALS sets
# the trials of each case (5 by default). Exit status 0 when all passed, 1
# when one failed, 77 (skipped) without tmux.
set -u

if [ $# -lt 1 ]; then
  echo "usage: $0 SASHIROK [CASE...]" >&2
  exit 2
fi
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
sashirok=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -x "$sashirok" ] || { echo "$sashirok: no such program" >&2; exit 2; }
shift
trials=${SASHIROK_JOB_CONTROL_TRIALS:-5}
source "$(dirname "$0")/tmux_harness.sh"

prompt='ファイル名は？(拡張子は不要)'
not_found='ファイルが見つかりません(ERR=53)'
pause='何かキーを押してください'

# Each case: what is done to the run, step by step. In the entry the run is
# stopped by SIGTSTP from outside (CTRL+Z is a key there); "command" types
# the name and Enter, and the host tool then runs until "release", so that
# CTRL+Z reaches it and the run through the terminal.
#   stop     kill -TSTP            ctrl-z   CTRL+Z typed (during the command)
#   bg, fg   typed at the shell    cont     kill -CONT to the job
#   release  the host tool ends (it writes no listing: the run then fails)
steps_of() {
  case $1 in
    stop_fg) echo "stop fg" ;;
    stop_bg_fg) echo "stop bg fg" ;;
    stop_cont_fg) echo "stop cont fg" ;;
    stop_bg_bg_fg) echo "stop bg bg fg" ;;
    stop_bg_stop_fg) echo "stop bg stop fg" ;;
    stop_bg_stop_bg_fg) echo "stop bg stop bg fg" ;;
    stop_fg_stop_bg_fg) echo "stop fg stop bg fg" ;;
    command_bg_fg) echo "command ctrl-z bg fg release" ;;
    command_bg_ends_fg) echo "command ctrl-z bg release fg" ;;
    command_cont_ends_fg) echo "command ctrl-z cont release fg" ;;
    command_fg) echo "command ctrl-z fg release" ;;
    *) return 1 ;;
  esac
}
all_cases=(stop_fg stop_bg_fg stop_cont_fg stop_bg_bg_fg stop_bg_stop_fg stop_bg_stop_bg_fg
  stop_fg_stop_bg_fg command_bg_fg command_bg_ends_fg command_cont_ends_fg command_fg)

# ---- the world and the shell -------------------------------------------------

world=$(mktemp -d /tmp/sjjobXXXXXX) || exit 1
trap 'tmux_stop; rm -rf "$world"' EXIT
printf 'QZSYSTEMDIR\x81\x46sys/\r\nQZ\x82\x51\x8a\xfb\x95\x88DIR\x81\x46rec/\r\nKI2\x8a\xfb\x95\x88DIR \x81\x46ki2/\r\n' \
  >"$world/sashirok.env"
mkdir -p "$world/sys" "$world/rec" "$world/ki2"
# Writes no listing; while the file "hold" stands it waits, having said so
# by the file "running".
printf '#!/bin/sh\nif [ -e hold ]; then : > running; while [ -e hold ]; do sleep 0.02; done; fi\nexit 0\n' \
  >"$world/sys/fumenout"
chmod +x "$world/sys/fumenout"

failures=0
failed_trials=0
fail() {
  echo "FAIL: $current, trial $trial: $*" >&2
  echo "--- the screen:" >&2
  tmux_screen | cat -n >&2
  failures=$((failures + 1))
  return 1
}

# Polls `$@` until it succeeds; false after 5 seconds.
eventually() {
  local tries
  for ((tries = 100; tries > 0; tries--)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

pane_tty=""
# One interactive shell for all the trials (an interactive shell's jobs are
# not orphaned, so their stops count), in the world.
start_shell() {
  tmux_stop
  tmux_start 80 25 env S="$sashirok" PS1='$ ' bash --norc --noprofile -i || return 1
  pane_tty=$(tmux_run display-message -p -t run '#{pane_tty}')
  tmux_text "cd '$world'" && tmux_keys Enter
}

# What ps says of the run: its state, process group and the terminal's
# foreground process group.
state() { ps -o stat= -p "$pid" 2>/dev/null | tr -d ' '; }
stopped() { case $(state) in T*) return 0 ;; *) return 1 ;; esac; }
running() { [ -n "$(state)" ] && ! stopped; }
in_foreground() {
  local group foreground
  read -r group foreground < <(ps -o pgid=,tpgid= -p "$pid" 2>/dev/null)
  [ -n "$group" ] && [ "$group" = "$foreground" ]
}
in_background() { ! in_foreground; }
terminal_raw() {
  local mode
  mode=$(stty -a <"$pane_tty" 2>/dev/null) || return 1
  [[ $mode == *" -echo "* && $mode == *" -icanon "* && $mode == *" -icrnl "* ]]
}
screen_is() { [ "$(tmux_screen)" = "$1" ]; }
on_screen() { tmux_screen | grep -qF -- "$1"; }

step() {
  case $1 in
    stop)
      kill -TSTP "$pid"
      eventually stopped || { fail "not stopped by SIGTSTP"; return 1; }
      eventually in_background || fail "the shell did not take the terminal"
      ;;
    ctrl-z)
      tmux_keys C-z
      eventually stopped || { fail "not stopped by CTRL+Z"; return 1; }
      eventually in_background || fail "the shell did not take the terminal"
      ;;
    bg)
      tmux_text bg && tmux_keys Enter
      eventually running || fail "not running after bg"
      ;;
    fg)
      tmux_text fg && tmux_keys Enter
      eventually in_foreground || fail "not in the foreground after fg"
      ;;
    cont)
      kill -CONT -- "-$pid"  # the job, as kill %1 sends it
      eventually running || fail "not running after SIGCONT"
      ;;
    command)
      : >"$world/hold"
      tmux_text g1 && tmux_keys Enter
      eventually test -e "$world/running" || fail "the host tool did not start"
      ;;
    release)
      rm -f "$world/hold" "$world/running"
      ;;
  esac
}

# One trial: the run started at its prompt with g1 typed (or at the command),
# the steps, then the checks.
trial() {
  local steps=$1 in_command=0
  rm -f "$world/pid" "$world/status" "$world/before" "$world/after" "$world/hold" "$world/running"
  tmux_text "stty -g > before; clear; sh -c 'echo \$\$ > pid; exec \"\$S\"'" && tmux_keys Enter
  eventually test -s "$world/pid" || { fail "sashirok did not start"; return 1; }
  pid=$(cat "$world/pid")
  eventually on_screen "$prompt" || { fail "no prompt"; return 1; }
  case $steps in command*) in_command=1 ;; *) tmux_text g1 && eventually screen_is "${prompt}g1" ;; esac
  local s
  for s in $steps; do step "$s" || return 1; done

  if ((in_command)); then
    # The run goes on to its failure report and the pause, in its own mode.
    eventually on_screen "$pause" || { fail "no pause after the command"; return 1; }
    eventually terminal_raw || fail "the terminal is not in the run's mode at the pause"
  else
    # At once the run's screen again, over what the shell wrote, in its mode.
    eventually screen_is "${prompt}g1" || fail "the screen is not drawn anew"
    eventually terminal_raw || fail "the terminal is not in the run's mode"
    tmux_text 23 && tmux_keys Enter
    eventually on_screen "$pause" || { fail "Enter did not end the entry"; return 1; }
    [ "$(tmux_screen | sed -n 1p)" = "${prompt}g123" ] || fail "the name typed is not g123"
    [ "$(tmux_screen | sed -n 3p)" = "$not_found" ] || fail "no failure report on line 3"
  fi
  tmux_keys x
  eventually eval '[ -z "$(state)" ]' || { fail "the pause did not end"; return 1; }
  tmux_text 'echo $? > status; stty -g > after' && tmux_keys Enter
  eventually test -s "$world/after" || { fail "the shell did not come back"; return 1; }
  [ "$(cat "$world/status")" = 0 ] || fail "exit status $(cat "$world/status")"
  cmp -s "$world/before" "$world/after" || fail "the terminal's mode changed"
}

[ $# -gt 0 ] || set -- "${all_cases[@]}"
for current in "$@"; do
  steps_of "$current" >/dev/null || { echo "no case $current" >&2; exit 2; }
done
start_shell || { echo "tmux did not start" >&2; exit 1; }
for current in "$@"; do
  passed=0
  for ((trial = 1; trial <= trials; trial++)); do
    before_trial=$failures
    trial "$(steps_of "$current")"
    if ((failures == before_trial)); then
      passed=$((passed + 1))
    else
      # A failed trial may leave the run waiting: a fresh shell for the next.
      failed_trials=$((failed_trials + 1))
      [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null
      start_shell || { echo "tmux did not start" >&2; exit 1; }
    fi
  done
  echo "$current: $passed of $trials passed"
done
if [ "$failed_trials" -ne 0 ]; then
  echo "$failed_trials trial(s) failed" >&2
  exit 1
fi
echo "all passed"
