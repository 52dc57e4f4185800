#!/usr/bin/env bash
# The bash completion script completes commands, their options and global options, offers
# image files and folders where a command or option takes them, and the entries of a disc
# image's partitions and volumes as kelvo lists them.
#   CompletionTest.sh COMPLETION_SCRIPT KELVO
set -uo pipefail
loader=/usr/share/bash-completion/bash_completion
[ -r "$loader" ] || { echo "bash-completion is not installed"; exit 1; }
# shellcheck disable=SC1090
source "$loader"
# shellcheck disable=SC1090
source "$1"

kelvo=$2
folder=$(mktemp -d "${TMPDIR:-/tmp}/kelvo-completion-XXXXXX")
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
mkdir drums samples
touch kit.CUE notes.txt
mkdir -p .source/A/DRUMS
printf 'kick' >.source/A/DRUMS/KICK.S
printf 'kit' >".source/A/DRUMS/DRUM KIT.P"
"$kelvo" mkdisc -q .source drums.iso >/dev/null || exit 1
rm -rf .source

# The words offered for the command line LINE (the cursor at its end), sorted, on one line.
offered() {
  # The program's word is the path of the one under test, in the line as in the words:
  # bash-completion finds the word under the cursor by walking the line along the words.
  COMP_LINE=$kelvo${1#kelvo}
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
kelvo ls -|--help -d -f -j -l -p -r
kelvo extract -|--help -f -m -n -p -r -s
kelvo ls -p |
kelvo --cd S=a.iso l|ls
kelvo -q --cd S=a.iso mkdisc -l LABEL d|drums
kelvo mkdisc drums |drums drums.iso kit.CUE samples
kelvo mount |drums drums.iso kit.CUE samples
kelvo mount drums.iso |drums samples
kelvo cp drums.iso/A/KICK.S n|notes.txt
kelvo ls drums.iso/|drums.iso/A/
kelvo ls drums.iso/A/|drums.iso/A/DRUMS/
kelvo cp drums.iso/A/DRUMS/K|drums.iso/A/DRUMS/KICK.S
kelvo extract drums.iso/A/DRUMS/|drums.iso/A/DRUMS/DRUM KIT.P drums.iso/A/DRUMS/KICK.S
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
