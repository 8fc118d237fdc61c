#!/usr/bin/env bash
# Bash completion of sashirok-batch and sashirok-env: sources the scripts in a
# bare bash (no bash-completion), gives each function the words of a command
# line as bash splits them (a blank separates words, "=" is a word of its
# own) and compares its answers with what is expected over a small world of
# records, other files and directories. Then checks that every option and
# command the programs' --help names is offered.
#
#   completion_test.sh SOURCE_DIR SASHIROK_BATCH SASHIROK_ENV
set -uo pipefail
source_dir=$1
batch_program=$(realpath "$2")
env_program=$(realpath "$3")

world=$(mktemp -d)
trap 'rm -rf "$world"' EXIT
cd "$world" && mkdir ki2 records "sub dir" &&
  touch -- "game one.kif" B.KIFU c.Csa -dash.csa a=b.csa notes.txt sashirok.env records/x.kif ||
  exit 1

source "$source_dir/completion/sashirok-batch" || exit 1
source "$source_dir/completion/sashirok-env" || exit 1

status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

# The answers for the command line WORDS (bash words; the last is the one
# being completed), sorted, one a line.
answers() {
  local -a words
  eval "words=($1)"
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$((${#words[@]} - 1))
  COMP_LINE="${words[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  local function
  function=$(complete -p "${words[0]}" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
  [ -n "$function" ] || { echo "no completion for ${words[0]}"; return; }
  "$function" "${words[0]}" "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}"
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

# expect WORDS ANSWERS: both in the shell's quoting.
expect() {
  local -a want
  eval "want=($2)"
  local got expected
  got=$(answers "$1")
  expected=$([ ${#want[@]} -eq 0 ] || printf '%s\n' "${want[@]}" | LC_ALL=C sort)
  [ "$got" = "$expected" ] || fail "completing [$1]: got [${got//$'\n'/|}], expected [${expected//$'\n'/|}]"
}

records_and_dirs="-dash.csa a=b.csa B.KIFU c.Csa 'game one.kif' ki2 records 'sub dir'"
dirs="ki2 records 'sub dir'"
everything="-dash.csa a=b.csa B.KIFU c.Csa 'game one.kif' ki2 notes.txt records sashirok.env 'sub dir'"
long_options="--output= --recursive --force --jobs= --timeout= --files-from= --null --stdout --format=
              --separate-programs --quiet --verbose --help --version"

# sashirok-batch: records (in any case) and directories, options, values.
expect "sashirok-batch ''" "$records_and_dirs"
expect "sashirok-batch g" "'game one.kif'"
expect "sashirok-batch records/" "records/x.kif"
expect "sashirok-batch -r ki2 ''" "$records_and_dirs"
expect "sashirok-batch --" "$long_options"
expect "sashirok-batch -" "-o -r -f -j -0 -q -v -h $long_options"
expect "sashirok-batch --o" "--output="
expect "sashirok-batch --t" "--timeout="
expect "sashirok-batch --s" "--stdout --separate-programs"
expect "sashirok-batch --f" "--force --files-from= --format="
expect "sashirok-batch --format = ''" "csa kif kifu"
expect "sashirok-batch --format=k" "--format=kif --format=kifu"
expect "sashirok-batch --format k" "kif kifu"
expect "sashirok-batch --files-from ''" "$everything"
expect "sashirok-batch --files-from = n" "notes.txt"
expect "sashirok-batch --files-from=s" "--files-from=sashirok.env '--files-from=sub dir'"
expect "sashirok-batch --output = ''" "$dirs"
expect "sashirok-batch --output = s" "'sub dir'"
expect "sashirok-batch --output=s" "'--output=sub dir'"
expect "sashirok-batch --output ''" "$dirs"
expect "sashirok-batch -o ''" "$dirs"
expect "sashirok-batch -f -o r" "records"
expect "sashirok-batch --jobs = ''" ""
expect "sashirok-batch -j ''" ""
expect "sashirok-batch --timeout = ''" ""
expect "sashirok-batch --timeout ''" ""
expect "sashirok-batch -- -" "-dash.csa"
expect "sashirok-batch -- ki2 -" "-dash.csa"
expect "sashirok-batch a = ''" "b.csa"

# sashirok-env: the command first, then write's options and three
# directories, or check's one file.
expect "sashirok-env ''" "init write check --help --version"
expect "sashirok-env c" "check"
expect "sashirok-env init ''" "$dirs"
expect "sashirok-env init s" "'sub dir'"
expect "sashirok-env init x ''" ""
expect "sashirok-env init -" "--help"
expect "sashirok-env check -" "--help"
expect "sashirok-env write ''" "$dirs"
expect "sashirok-env write -" "--force --file --help"
expect "sashirok-env write --file ''" "$everything"
expect "sashirok-env write --file s" "sashirok.env 'sub dir'"
expect "sashirok-env write --file = s" "sashirok.env 'sub dir'"
expect "sashirok-env write --file=s" "--file=sashirok.env '--file=sub dir'"
expect "sashirok-env write --force ki2 r" "records"
expect "sashirok-env write a b c ''" ""
expect "sashirok-env write --file x a b ''" "$dirs"
expect "sashirok-env write --file = x a b ''" "$dirs"
expect "sashirok-env write --force a --file=x b ''" "$dirs"
expect "sashirok-env check ''" "$everything"
expect "sashirok-env check s" "sashirok.env 'sub dir'"
expect "sashirok-env check x ''" ""
expect "sashirok-env --help ''" ""

# Every option and command the programs name in their help is offered: the
# options where a line of the help gives one, not where a sentence names one.
offered=$(answers "sashirok-batch -")
for option in $("$batch_program" --help | grep -E -- '^ +-' | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -qx -- "$option=\?" <<<"$offered" || fail "sashirok-batch --help names $option, not completed"
done
for option in $("$batch_program" --help | grep -o -- '^ *-[a-z],' | tr -d ' ,'); do
  grep -qx -- "$option" <<<"$offered" || fail "sashirok-batch --help names $option, not completed"
done
env_help=$("$env_program" --help)
offered=$(answers "sashirok-env ''"; answers "sashirok-env write -")
for option in $(grep -E -- '^ +-' <<<"$env_help" | grep -o -- '--[a-z][a-z-]*' | sort -u) \
              $(sed -n 's/^ *\([Uu]sage: *\|or: *\)\?sashirok-env \([a-z]*\).*/\2/p' <<<"$env_help"); do
  grep -qx -- "$option" <<<"$offered" || fail "sashirok-env --help names $option, not completed"
done

[ "$status" -eq 0 ] && echo "bash completion offers what each command line takes"
exit "$status"
