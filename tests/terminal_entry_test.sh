#!/usr/bin/env bash
# The record-name entry of the built sashirok as a user sees it in a real
# terminal (tmux): the screen and the cursor after each key, the name as the
# host tool receives it, and the terminal as the run leaves it.
#
#   terminal_entry_test.sh SASHIROK COMMAND [TEST...]
#
# runs the tests named (all when none is), each in a world of its own under
# /tmp. Exit status 0 when they passed, 1 when one failed, 77 (skipped)
# without tmux.
set -u

if [ $# -lt 2 ]; then
  echo "usage: $0 SASHIROK COMMAND [TEST...]" >&2
  exit 2
fi
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
command -v iconv >/dev/null || { echo "iconv is not installed: skipped"; exit 77; }
# Absolute, since each test runs in its own world.
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
sashirok=$(absolute "$1")
command_program=$(absolute "$2")
shift 2
for program in "$sashirok" "$command_program"; do
  [ -x "$program" ] || { echo "$program: no such program" >&2; exit 2; }
done
source "$(dirname "$0")/tmux_harness.sh"

# ---- the world ---------------------------------------------------------------

prompt="ファイル名は？(拡張子は不要)"
retry="再入力してください"

# The host tool: writes its arguments one a line, byte for byte, beside
# itself, and an empty listing (so an empty KI2 record and a normal end) at
# its arguments joined by blanks plus .txt, under the UTF-8 host name that
# the run finds it by.
host_tool='#!/bin/sh
here=$(dirname "$0")
for a in "$@"; do printf "%s\n" "$a"; done > "$here/args"
name=$(printf "%s" "$*" | iconv -f CP932 -t UTF-8) || name=$*
: > "$name.txt"
'

# A world in a new directory whose path has an old-system form (every
# component at most 8 bytes, no dot), made the current directory.
make_world() {
  world=$(mktemp -d /tmp/TTXXXXXX) || exit 1
  mkdir "$world/sys" "$world/rec" "$world/ki2"
  # QZSYSTEMDIR：sys/  QZ２棋譜DIR：rec/  KI2棋譜DIR ：ki2/
  printf 'QZSYSTEMDIR\x81\x46sys/\r\nQZ\x82\x51\x8A\xFB\x95\x88DIR\x81\x46rec/\r\nKI2\x8A\xFB\x95\x88DIR \x81\x46ki2/\r\n' \
    >"$world/sashirok.env"
  printf '%s' "$host_tool" >"$world/sys/fumenout"
  chmod +x "$world/sys/fumenout"
  cd "$world" || exit 1
}

# sashirok on a terminal of COLUMNS x LINES in the world, after shell code
# SETUP if given, up to its prompt; what it writes to the terminal from then
# on gathers in $world/terminal.log. When it ends, a shell writes
# "(ended STATUS)" where it left the cursor and the pane stays as it is.
start_sashirok() {
  tmux_start "$1" "$2" sh -c "${3:-:}"'; env COMSPEC="$1" "$2"; echo "(ended $?)"; exec sleep 600' \
    sh "$command_program" "$sashirok" || fail "tmux did not start"
  tmux_wait_for "$prompt" || fail "no prompt"
  record_terminal
}

record_terminal() {
  : >"$world/terminal.log"
  tmux_run pipe-pane -t run -O "cat >>'$world/terminal.log'"
}

cleanup() {
  tmux_stop
  cd / && [ -n "${world:-}" ] && rm -rf "$world"
}

# ---- checks ------------------------------------------------------------------
# The screen changes after a key arrives, so each check waits (up to 5
# seconds) for what it expects. A check that something did not change is
# made after a further key whose effect shows.

fail() {
  echo "FAILED: $*" >&2
  if [ -n "$tmux_harness_socket" ]; then
    echo "--- the screen (cursor at $(tmux_cursor)):" >&2
    tmux_screen | cat -n >&2
  fi
  exit 1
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

line_is() { [ "$(tmux_screen | sed -n "$1p")" = "$2" ]; }
cursor_is() { [ "$(tmux_cursor)" = "$1 $2" ]; }

# expect_line LINE TEXT: line LINE of the screen reads TEXT (trailing blanks
# dropped).
expect_line() {
  eventually line_is "$1" "$2" || fail "line $1 reads '$(tmux_screen | sed -n "$1p")', expected '$2'"
}

# expect_screen TEXT: the whole screen, line by line, empty lines at its end
# left off.
expect_screen() {
  local expected=$1
  eventually eval '[ "$(tmux_screen)" = "$expected" ]' || fail "the screen differs from:
$expected"
}

expect_cursor() {
  eventually cursor_is "$1" "$2" || fail "the cursor stands at $(tmux_cursor), expected $1 $2"
}

log_has() { grep -qF -- "$1" "$world/terminal.log"; }

# The last cursor-form sequence (CSI N SP q) the terminal received.
last_cursor_form() {
  local form
  form=$(grep -ao $'\e\\[[0-9] q' "$world/terminal.log" | tail -n 1)
  echo "${form#$'\e'}"
}
cursor_form_is() { [ "$(last_cursor_form)" = "$1" ]; }

# expect_cursor_form N: the terminal was last told cursor form N
# (2 block, 4 underline, 0 its own).
expect_cursor_form() {
  eventually cursor_form_is "[$1 q" ||
    fail "the last cursor form sent is '$(last_cursor_form)', expected '[$1 q'"
}

expect_bell() {
  eventually log_has $'\a' || fail "no bell"
}

# expect_resized LINES: the program has set its scroll region for a screen
# of LINES lines, so it has seen the new size.
expect_resized() {
  eventually log_has $'\e'"[1;$(($1 - 1))r" || fail "the program did not follow the resize"
}

# expect_normal_end HOST_ARGUMENTS: the run ended with exit status 0, the
# host tool got exactly these bytes (printf format, one argument a line) and
# the listing is gone again.
expect_normal_end() {
  eventually eval 'tmux_screen | grep -q "(ended [0-9]*)"' || fail "the program did not end"
  local status
  status=$(tmux_screen | sed -n 's/.*(ended \([0-9]*\)).*/\1/p')
  [ "$status" = 0 ] || fail "exit status $status"
  printf "$1" >"$world/expected_args"
  cmp -s "$world/sys/args" "$world/expected_args" ||
    fail "the host tool got $(od -An -c "$world/sys/args" 2>&1), expected $(od -An -c "$world/expected_args")"
  [ -z "$(ls -A "$world/rec")" ] || fail "the listing is left: $(ls "$world/rec")"
}

repeat() { printf "%$1s" "" | tr ' ' "$2"; }

# ---- the tests ---------------------------------------------------------------

# The screen is cleared, the prompt stands at line 1, column 1 and the entry
# begins in column 29 (the prompt's 14 double-byte characters take two
# columns each).
test_prompt() {
  make_world
  start_sashirok 80 25 'seq 40; printf "\033[12;30Hsomething"'
  expect_screen "$prompt"
  expect_cursor 1 29
  tmux_text g1
  tmux_keys Enter
  expect_normal_end 'rec/g1\n'
}

# Typed UTF-8 becomes Shift-JIS: the cursor follows each character by its
# width, a character without a Shift-JIS form only sounds the bell, and the
# host tool gets the Shift-JIS bytes.
test_japanese_name() {
  make_world
  start_sashirok 80 25
  local typed="" character column=29 width
  for character in 棋:2 譜:2 ｶ:1 １:2; do
    width=${character#*:}
    character=${character%:*}
    tmux_text "$character"
    typed+=$character
    column=$((column + width))
    expect_line 1 "$prompt$typed"
    expect_cursor 1 $column
  done
  tmux_text "😀"
  expect_bell
  tmux_text 2
  expect_line 1 "$prompt${typed}2"
  expect_cursor 1 37
  tmux_keys Enter
  # 棋譜ｶ１2: eight bytes, the most a name may have.
  expect_normal_end 'rec/\x8A\xFB\x95\x88\xB6\x82\x50\x32\n'
  [ -f "$world/ki2/棋譜ｶ１2.KI2" ] || fail "no KI2 record: $(ls "$world/ki2")"
}

# The C locale is taken as UTF-8, as most terminal programs take it: the
# prompt shows, typed Japanese is entered as Shift-JIS, Enter ends the entry.
test_c_locale() {
  make_world
  start_sashirok 80 25 'export LC_ALL=C LANG=C'
  tmux_text "棋譜"
  expect_line 1 "${prompt}棋譜"
  expect_cursor 1 33
  tmux_keys Enter
  expect_normal_end 'rec/\x8A\xFB\x95\x88\n'
}

# The editing keys of the terminal, each taking a double-byte character as a
# whole; insert mode shows as an underline cursor; cursor up only sounds the
# bell.
test_editing() {
  make_world
  start_sashirok 80 25
  tmux_text "ab棋譜cd"
  expect_cursor 1 37
  tmux_keys Up
  expect_bell
  tmux_keys Left Left Left
  expect_cursor 1 33
  tmux_keys BSpace
  expect_line 1 "${prompt}ab譜cd"
  expect_cursor 1 31
  tmux_keys DC
  expect_line 1 "${prompt}abcd"
  expect_cursor 1 31
  tmux_keys IC
  expect_cursor_form 4
  tmux_text "将"
  expect_line 1 "${prompt}ab将cd"
  expect_cursor 1 33
  tmux_keys Home
  expect_cursor 1 29
  expect_cursor_form 2
  tmux_text x
  tmux_keys Right
  expect_cursor 1 31
  # Overwriting the first byte of 将 leaves its second byte a blank.
  tmux_text y
  expect_line 1 "${prompt}xby cd"
  expect_cursor 1 32
  tmux_keys DC
  expect_line 1 "${prompt}xbycd"
  tmux_keys End
  expect_cursor 1 34
  # Cursor right at the end enters a blank, which the name then loses.
  tmux_keys Right
  expect_cursor 1 35
  tmux_keys Enter
  expect_normal_end 'rec/xbycd\n'
}

# A line of two items is refused with an empty line, the message and the
# prompt on the line after it, as often as it comes.
test_refusal() {
  make_world
  start_sashirok 80 25
  tmux_text "g1,g2"
  tmux_keys Enter
  expect_screen "$prompt"'g1,g2

'"$retry"'
'"$prompt"
  expect_cursor 4 29
  tmux_text " g3 , "
  tmux_keys Enter
  expect_line 5 ""
  expect_line 6 "$retry"
  expect_line 7 "$prompt"
  expect_cursor 7 29
  tmux_text ' "g4" '
  tmux_keys Enter
  expect_normal_end 'rec/g4\n'
}

# CTRL+T shows the function-key labels on the bottom line, in reverse, and
# takes them off again; the entry goes on where it was. The end of the run
# takes them off too.
test_key_labels() {
  make_world
  start_sashirok 80 25
  local labels
  labels="     F1     F2     F3     F4     F5         F6     F7     F8     F9     F10"
  tmux_keys C-t
  expect_line 25 "$labels"
  tmux_run capture-pane -p -e -t run | sed -n 25p | grep -qF $'\e[7m' ||
    fail "the labels are not in reverse"
  expect_cursor 1 29
  tmux_text g5
  expect_line 1 "${prompt}g5"
  expect_cursor 1 31
  expect_line 25 "$labels"
  tmux_keys C-t
  expect_line 25 ""
  expect_cursor 1 31
  tmux_keys C-t
  expect_line 25 "$labels"
  tmux_keys Enter
  expect_normal_end 'rec/g5\n'
  expect_line 25 ""
}

# The entry goes on at the start of the next line after column 80; a
# double-byte character that would fall into column 80 starts the next line
# and leaves that column blank. An entry of 255 bytes takes no more.
test_wrapping() {
  make_world
  start_sashirok 80 25
  local a51
  a51=$(repeat 51 a)
  tmux_text "$a51"
  expect_cursor 1 80
  tmux_text 棋
  expect_line 1 "$prompt$a51"
  expect_line 2 "棋"
  expect_cursor 2 3
  tmux_keys BSpace
  expect_line 2 ""
  expect_cursor 1 80
  tmux_text bc
  expect_line 1 "$prompt${a51}b"
  expect_line 2 "c"
  expect_cursor 2 2
  tmux_keys Left Left
  expect_cursor 1 80
  tmux_keys Home
  expect_cursor 1 29
  tmux_keys End
  expect_cursor 2 2
  tmux_keys C-u
  expect_line 1 "$prompt"
  expect_line 2 ""
  expect_cursor 1 29

  # 255 bytes from column 29: 52 on line 1, 80 on lines 2 and 3, 43 on line 4.
  tmux_text "$(repeat 251 ' ')g255"
  expect_line 4 "$(repeat 39 ' ')g255"
  expect_cursor 4 44
  tmux_text x
  expect_bell
  tmux_keys Left
  expect_cursor 4 43
  expect_line 4 "$(repeat 39 ' ')g255"
  tmux_keys Enter
  expect_normal_end 'rec/g255\n'
}

# The terminal's mode is the same after the run as before it, the cursor is
# shown in the terminal's own form, and the scroll region is gone: the
# shell's output scrolls the whole screen again.
test_terminal_mode() {
  make_world
  tmux_start 80 25 env PS1='$ ' COMSPEC="$command_program" bash --norc --noprofile -i ||
    fail "tmux did not start"
  tmux_wait_for '$' || fail "no shell"
  record_terminal
  tmux_text "stty -g >before; $(printf %q "$sashirok"); stty -g >after; seq 40"
  tmux_keys Enter
  tmux_wait_for "$prompt" || fail "no prompt"
  tmux_keys IC
  expect_cursor_form 4
  tmux_text g7
  tmux_keys Enter
  expect_line 24 40
  expect_line 25 '$'
  cmp -s before after || fail "the terminal's mode was $(cat before) and is $(cat after)"
  expect_cursor_form 0
  [ "$(tmux_run display-message -p -t run '#{cursor_flag}')" = 1 ] || fail "the cursor is hidden"
  [ "$(cat sys/args)" = rec/g7 ] || fail "the host tool got $(cat sys/args)"
}

# A resize while the entry is shown: the next key shows the entry anew at
# the new width, from where its start went (lines that leave at the top take
# it up with them), and the entry goes on. Until that key the screen shows
# what of the old layout fits.
test_resize() {
  make_world
  start_sashirok 80 25
  tmux_text "g1,g2"
  tmux_keys Enter
  expect_cursor 4 29
  local text
  text=$(printf '%s' {a..z} {0..9} {A..Y})  # 61 characters
  tmux_text "${text:0:60}"
  expect_line 4 "$prompt${text:0:52}"
  expect_line 5 "${text:52:8}"
  expect_cursor 5 9

  # Four lines of 60 columns: the cursor's line would fall off the text
  # area, so two lines leave at the top.
  tmux_run resize-window -t run -x 60 -y 4
  expect_resized 4
  tmux_keys End
  expect_screen "$retry
$prompt${text:0:32}
${text:32:28}"
  expect_cursor 3 29
  tmux_text "${text:60:1}"
  expect_line 3 "${text:32:29}"
  expect_cursor 3 30
  tmux_keys C-t
  expect_line 4 "     F1     F2     F3     F4     F5         F6     F7"
  tmux_keys C-t
  expect_line 4 ""

  tmux_run resize-window -t run -x 100 -y 30
  expect_resized 30
  tmux_keys End
  expect_line 2 "$prompt$text"
  expect_line 3 ""
  expect_cursor 2 90
  tmux_keys C-u
  expect_line 2 "$prompt"
  tmux_text g6
  tmux_keys Enter
  expect_normal_end 'rec/g6\n'
}

# ---- running them -------------------------------------------------------------

all_tests=(prompt japanese_name editing refusal key_labels wrapping terminal_mode resize)
[ $# -gt 0 ] || set -- "${all_tests[@]}"
status=0
for name in "$@"; do
  if ! declare -F "test_$name" >/dev/null; then
    echo "no test $name" >&2
    exit 2
  fi
  if (trap cleanup EXIT; "test_$name"); then
    echo "passed: $name"
  else
    echo "FAILED: $name"
    status=1
  fi
done
exit $status
