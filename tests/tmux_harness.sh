# Runs a program in a real terminal: a detached tmux session on a server of
# its own (never the user's), in a UTF-8 locale. Source this file, then:
#
#   tmux_start COLUMNS LINES PROGRAM [ARGUMENTS...]   start it (in the current directory)
#   tmux_keys KEYS...           tmux send-keys names: Enter, Escape, Up, F1, S-F3, C-c, ...
#   tmux_text TEXT              TEXT typed as it is (UTF-8)
#   tmux_wait_for TEXT [SECONDS]  until the screen shows TEXT (fails after SECONDS, 5 by default)
#   tmux_wait_end [SECONDS]     until the program has ended; prints its exit status
#                               (128 + N when ended by signal N)
#   tmux_screen                 the screen, line by line, trailing blanks kept off
#   tmux_cursor                 the cursor as "LINE COLUMN", counted from 1
#   tmux_stop                   end the session and its server
#
# The pane stays after the program ends, so its last screen can be read.

tmux_harness_socket=""

tmux_run() { tmux -S "$tmux_harness_socket" "$@"; }

tmux_start() {
  local columns=$1 lines=$2
  shift 2
  tmux_harness_socket=$(mktemp -u "${TMPDIR:-/tmp}/sashirok-tmux.XXXXXX")
  local command
  command=$(printf '%q ' "$@")
  # HISTFILE empty: a shell run here keeps no history in the user's home.
  LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -f /dev/null -S "$tmux_harness_socket" \
    new-session -d -s run -x "$columns" -y "$lines" \
    "env LANG=C.UTF-8 LC_ALL=C.UTF-8 HISTFILE= $command" || return 1
  tmux_run set-option -t run remain-on-exit on >/dev/null
  # Without this, tmux 3.3 writes its "Pane is dead" line below the last
  # screen, scrolling it.
  tmux_run set-option -t run remain-on-exit-format "" 2>/dev/null || true
  tmux_run set-option -t run status off >/dev/null
  tmux_run resize-window -t run -x "$columns" -y "$lines" 2>/dev/null || true
}

tmux_keys() { tmux_run send-keys -t run "$@"; }

tmux_text() { tmux_run send-keys -t run -l "$1"; }

tmux_screen() { tmux_run capture-pane -p -t run; }

tmux_cursor() {
  local position
  position=$(tmux_run display-message -p -t run '#{cursor_y} #{cursor_x}') || return 1
  set -- $position
  echo "$(($1 + 1)) $(($2 + 1))"
}

tmux_wait_for() {
  local text=$1 seconds=${2:-5} tries
  for ((tries = seconds * 20; tries > 0; tries--)); do
    tmux_screen | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  echo "tmux_wait_for: '$text' not on the screen:" >&2
  tmux_screen >&2
  return 1
}

tmux_wait_end() {
  local seconds=${1:-5} tries dead status signal
  for ((tries = seconds * 20; tries > 0; tries--)); do
    IFS=: read -r dead status signal < <(tmux_run display-message -p -t run \
      '#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}')
    if [ "$dead" = 1 ]; then
      if [ -n "$signal" ] && [ "$signal" != 0 ]; then echo $((128 + signal)); else echo "${status:-0}"; fi
      return 0
    fi
    sleep 0.05
  done
  echo "tmux_wait_end: the program is still running" >&2
  return 1
}

tmux_stop() {
  [ -n "$tmux_harness_socket" ] || return 0
  tmux_run kill-server 2>/dev/null || true
  rm -f "$tmux_harness_socket"
  tmux_harness_socket=""
}
