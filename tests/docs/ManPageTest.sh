#!/usr/bin/env bash
# The man page says what `kelvo --help` and `kelvo help CMD` say: every command's whole help,
# and every line of the main help but its command list, appear in the rendered page; groff
# renders it without a warning.
#   ManPageTest.sh KELVO MAN_PAGE
set -euo pipefail
kelvo=$1 page=$2
command -v groff >/dev/null || { echo "groff is not installed (groff-base)"; exit 1; }

warnings=$(groff -man -Tascii -ww -z "$page" 2>&1)
[ -z "$warnings" ] || { echo "groff warns: $warnings"; exit 1; }

squeeze() { tr -s ' \n\t' '   ' | sed 's/^ //; s/ $//'; }
# One very long line per paragraph, so that no word is broken across lines.
rendered=$(groff -man -Tascii -rLL=5000n -P-cbou "$page" 2>/dev/null | squeeze)
failures=0
expect() {  # expect TEXT WHERE
  local text
  text=$(printf '%s' "$1" | squeeze)
  [ -z "$text" ] && return 0
  if [[ $rendered != *"$text"* ]]; then
    echo "not in the man page ($2): $text"
    failures=$((failures + 1))
  fi
}

help=$("$kelvo" --help)
commands=$(printf '%s\n' "$help" | sed -n '/^Commands:/,/^$/p' | sed -n 's/^  \([a-z]*\) .*/\1/p')
[ -n "$commands" ] || { echo "kelvo --help lists no command"; exit 1; }
for command in $commands; do
  [ "$command" = help ] && continue
  expect "$("$kelvo" help "$command" | sed '1s/^usage: //')" "kelvo help $command"
done
while IFS= read -r line; do
  expect "${line#*: }" "kelvo --help"
done < <(printf '%s\n' "$help" | sed '/^Commands:/,/^$/d; /^usage:/d; /^[A-Z][^:]*:$/d; /^[^ ][^:]*):$/d')
[ "$failures" -eq 0 ] || exit 1
echo "the man page holds every help text"
