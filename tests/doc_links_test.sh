#!/usr/bin/env bash
# The links between the documents: every relative link of a Markdown file
# ([text](path), [text](path#anchor), [text](#anchor), and [name]: path)
# must name a file or directory that exists, and an anchor into a Markdown
# file must name one of its headings. Anchors are made from headings as
# GitHub makes them: lower case, each blank a '-', punctuation other than '-'
# and '_' dropped, characters beyond ASCII kept, and a heading that repeats
# an earlier anchor gets -1, -2, ... Links and headings inside code (fenced
# blocks and `spans`) are no links. Links with a scheme (https:, mailto:)
# are left alone.
#
#   doc_links_test.sh SOURCE_DIR [FILE.md]...
#
# Without FILEs, the Markdown files git tracks in SOURCE_DIR (every *.md
# outside build trees where SOURCE_DIR is no git work tree).
set -uo pipefail
root=$(cd "$1" && pwd) || exit 1
shift
export LC_ALL=C

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git -C "$root" ls-files '*.md')
  else
    mapfile -t files < <(cd "$root" && find . -name '*.md' -not -path './build*' -not -path './.git/*' |
      sed 's|^\./||' | sort)
  fi
fi
[ ${#files[@]} -gt 0 ] || { echo "no Markdown files under $root" >&2; exit 1; }

# The lines of a Markdown file outside fenced code blocks, each as
# "NUMBER<TAB>TEXT"; with "spans" code spans are taken out too, also one
# that a paragraph carries on to its next line.
prose() {
  awk -v spans="${2:-}" '
    /^ ? ? ?(```|~~~)/ { fenced = !fenced; open = 0; next }
    fenced { next }
    spans == "" { print NR "\t" $0; next }
    {
      line = $0
      if ($0 ~ /^[ \t]*$/) open = 0
      if (open) line = "`" line
      gsub(/`[^`]*`/, "", line)
      open = index(line, "`") > 0
      if (open) line = substr(line, 1, index(line, "`") - 1)
      print NR "\t" line
    }
  ' "$1"
}

# The anchors of a Markdown file's headings, one a line.
anchors() {
  prose "$1" | cut -f2- | awk '
    /^ ? ? ?#+[ \t]/ {
      text = $0
      sub(/^[ ]*#+[ \t]+/, "", text)
      sub(/[ \t]+#+[ \t]*$/, "", text)
      sub(/[ \t]+$/, "", text)
      text = tolower(text)
      slug = ""
      for (i = 1; i <= length(text); i++) {
        c = substr(text, i, 1)
        if (c == " ") slug = slug "-"
        else if (index("abcdefghijklmnopqrstuvwxyz0123456789-_", c) || c > "~") slug = slug c
      }
      anchor = slug
      if (slug in seen) anchor = slug "-" seen[slug]
      seen[slug]++
      print anchor
    }
  '
}

# "NUMBER<TAB>TARGET" for each link of a Markdown file.
links() {
  prose "$1" spans | awk -F '\t' '
    {
      number = $1
      line = substr($0, length(number) + 2)
      if (match(line, /^ ? ? ?\[[^]]+\]:[ \t]+[^ \t]+/)) {
        target = substr(line, RSTART, RLENGTH)
        sub(/^[^]]*\]:[ \t]+/, "", target)
        print number "\t" target
        next
      }
      while (match(line, /\]\([^) \t]+/)) {
        print number "\t" substr(line, RSTART + 2, RLENGTH - 2)
        line = substr(line, RSTART + RLENGTH)
      }
    }
  '
}

# %XX in a link's path, as a browser would take it.
unescape() {
  local path=$1
  [[ $path == *%* ]] || { printf '%s' "$path"; return; }
  printf '%b' "${path//%/\\x}"
}

declare -A anchors_of
status=0
checked=0
for file in "${files[@]}"; do
  [ -f "$root/$file" ] || { echo "FAIL: $file: no such file" >&2; status=1; continue; }
  dir=$(dirname "$file")
  while IFS=$'\t' read -r number target; do
    case $target in
      *:*) [[ ${target%%[/#]*} == *:* ]] && continue ;;  # a scheme: not ours
    esac
    target=${target#<}
    target=${target%>}
    path=${target%%#*}
    anchor=""
    [[ $target == *"#"* ]] && anchor=${target#*#}
    if [ -z "$path" ]; then
      named=$file
    else
      named=$(unescape "$path")
      [[ $named == /* ]] || named=$dir/$named
      if [ ! -e "$root/$named" ]; then
        echo "FAIL: $file:$number: $target: no such file or directory" >&2
        status=1
        continue
      fi
    fi
    checked=$((checked + 1))
    [ -n "$anchor" ] || continue
    [[ $named == *.md ]] || continue
    key=$(cd "$root" && realpath -m --relative-to=. "$named")
    [ -n "${anchors_of[$key]+set}" ] || anchors_of[$key]=$'\n'$(anchors "$root/$key")$'\n'
    if [[ ${anchors_of[$key]} != *$'\n'"$anchor"$'\n'* ]]; then
      echo "FAIL: $file:$number: $target: no heading makes the anchor #$anchor in $key" >&2
      status=1
    fi
  done < <(links "$root/$file")
done
[ "$status" -eq 0 ] && echo "the links of ${#files[@]} Markdown files name what exists ($checked links)"
exit "$status"
