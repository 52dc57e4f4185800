#!/usr/bin/env bash
# The kelvo tool at work: a folder laid out as a sampler disc, kelvo mkdisc of it, the drives,
# the disc's listing and layout, and its extraction; demo-disc/, demo.img and demo-out/ stay.
#   usage: examples/tool/demo.sh KELVO    (the kelvo program to run)
set -euo pipefail
kelvo=$1

# One generated file: `bytes` bytes of a repeating ramp, different for every seed.
make_file() {  # make_file PATH BYTES SEED
  mkdir -p "$(dirname "$1")"
  LC_ALL=C awk -v n="$2" -v seed="$3" 'BEGIN {
    for (i = 0; i < n; i++) printf "%c", (i * seed + seed * 7) % 256
  }' >"$1"
}

show() {  # show ARGUMENTS...: the command as typed, then what it prints
  local typed="kelvo" arg
  for arg in "$@"; do
    case $arg in
      *" "*) typed+=" \"$arg\"" ;;
      *) typed+=" $arg" ;;
    esac
  done
  printf '\n$ %s\n' "$typed"
  "$kelvo" "$@"
}

rm -rf demo-disc demo-out demo.img
make_file demo-disc/A/DRUMS/KICK.S 48000 3
make_file demo-disc/A/DRUMS/SNARE.S 36000 5
make_file demo-disc/A/DRUMS/HIHAT.S 12000 7
make_file demo-disc/A/DRUMS/DRUM\ KIT.P 640 11
make_file demo-disc/A/PERC/CONGA.S 24000 13
make_file demo-disc/A/PERC/SHAKER.S 9000 17
make_file demo-disc/A/PERC/PERC\ KIT.P 512 19
make_file demo-disc/B/PIANO/C3.S 120000 23
make_file demo-disc/B/PIANO/C4.S 110000 29
make_file demo-disc/B/PIANO/GRAND.P 700 31
make_file demo-disc/B/STRINGS/ENSEMBLE.S 150000 37
make_file demo-disc/B/STRINGS/STRINGS.P 660 41
echo "A folder laid out as a sampler disc: demo-disc/PARTITION/VOLUME/NAME.S (or .P)"

show mkdisc -l "KELVO DEMO" demo-disc demo.img
show --cd S=demo.img drives
show ls -r -l demo.img
show info demo.img

start=$(date +%s%N)
show extract demo.img demo-out/
end=$(date +%s%N)

files=$(find demo-out -type f | wc -l)
bytes=$(find demo-out -type f -printf '%s\n' | awk '{ total += $1 } END { print total + 0 }')
millis=$(((end - start) / 1000000))
echo
printf 'Extracted %d files, %d bytes, in %d.%03d s.\n' "$files" "$bytes" \
  $((millis / 1000)) $((millis % 1000))
if diff -r demo-disc demo-out >/dev/null; then
  echo "demo-out/ holds demo-disc/ again, byte for byte."
else
  echo "demo-out/ differs from demo-disc/" >&2
  exit 1
fi
echo "The disc stays in demo.img: try \"$kelvo ls -r demo.img\"."
