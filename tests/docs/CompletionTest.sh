#!/usr/bin/env bash
# The bash completion script completes commands, their options and global options, and
# offers image files and folders where a command or option takes them.
#   CompletionTest.sh COMPLETION_SCRIPT
set -uo pipefail
loader=/usr/share/bash-completion/bash_completion
[ -r "$loader" ] || { echo "bash-completion is not installed"; exit 1; }
# shellcheck disable=SC1090
source "$loader"
# shellcheck disable=SC1090
source "$1"

folder=$(mktemp -d "${TMPDIR:-/tmp}/kelvo-completion-XXXXXX")
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
mkdir drums samples
touch drums.iso kit.CUE notes.txt

# The words offered for the command line LINE (the cursor at its end), sorted, on one line.
offered() {
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  read -ra COMP_WORDS <<<"$COMP_LINE"
  [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _kelvo kelvo "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

failures=0
while IFS='|' read -r line expected; do
  got=$(offered "$line")
  if [ "$got" != "$expected" ]; then
    echo "'$line': offered '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
done <<'CASES'
kelvo mk|mkdir mkdisc
kelvo help mo|mount
kelvo --ig|--ignore-partitions
kelvo ls -|--help -d -f -h -l -p -r
kelvo extract -|--help -f -h -n -p
kelvo ls -p |
kelvo --cd S=a.iso l|ls
kelvo -q --cd S=a.iso mkdisc -l LABEL d|drums
kelvo mkdisc drums |drums drums.iso kit.CUE samples
kelvo mount |drums drums.iso kit.CUE samples
kelvo mount drums.iso |drums samples
kelvo cp drums.iso/A/KICK.S n|notes.txt
CASES

# A letter's value: the images after "=", where readline splits the word there.
COMP_WORDBREAKS=${COMP_WORDBREAKS//=/}$'='
got=$(offered "kelvo --cd S=")
[ "$got" = "drums drums.iso kit.CUE samples" ] || {
  echo "'kelvo --cd S=': offered '$got'"
  failures=$((failures + 1))
}
got=$(offered "kelvo --drive S=s")
[ "$got" = "samples" ] || {
  echo "'kelvo --drive S=s': offered '$got'"
  failures=$((failures + 1))
}
[ "$failures" -eq 0 ] || exit 1
echo "every completion as expected"
