#!/usr/bin/env bash
# Times one rule of mirvaly-text against GNU sed doing the same rewrite on the
# same generated listing, checks that both outputs are identical byte for
# byte, and prints the ratio of the best elapsed times of three runs as its
# last line (the ratio of processor times, which other work on a shared
# machine disturbs less, the line before).
#
#   bench/sed_compare.sh [MEGABYTES]      (default 50)
#
# BUILD_DIR picks the build folder (default: build/ beside this folder); it is
# configured (RelWithDebInfo, -O2) and built if the tools are missing. "^#"
# is a digit in the pattern language, as [0-9] is in sed, and neither rule can
# match across a line end, so the two rewrites agree on any text; sed runs in
# the C locale so that it sees bytes, as mirvaly-text does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
megabytes=${1:-50}
tool=$build/bin/mirvaly-text
generator=$build/bin/mirvaly-text-listing

if [[ ! -x "$tool" || ! -x "$generator" ]]; then
  [[ -f "$build/CMakeCache.txt" ]] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j2 --target mirvaly-text mirvaly-text-listing >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$generator" $((megabytes * 1024 * 1024)) > "$work/listing.txt"
echo "listing: $(stat -c %s "$work/listing.txt") bytes"

# Elapsed and processor time (user + system) of one run, "WALL CPU" in
# seconds; the command reads the listing and writes to the file $1.
run_once() {
  local out=$1 line
  shift
  line=$( { TIMEFORMAT='%3R %3U %3S'; time "$@" < "$work/listing.txt" > "$out"; } 2>&1 )
  awk -v l="$line" 'BEGIN { split(l, f, " "); printf "%.3f %.3f", f[1], f[2] + f[3] }'
}

smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

# Best of three runs each, the two tools taking turns, so that a busy spell
# of the machine does not fall on one tool's runs alone.
ours_wall="" ours_cpu="" sed_wall="" sed_cpu=""
for _ in 1 2 3; do
  read -r wall cpu <<< "$(run_once "$work/ours.txt" "$tool" replace '^#^#:^#^#' '^1^2.^3^4')"
  ours_wall=$(smaller "$wall" "$ours_wall") ours_cpu=$(smaller "$cpu" "$ours_cpu")
  read -r wall cpu <<< "$(run_once "$work/sed.txt" env LC_ALL=C sed -E 's/([0-9])([0-9]):([0-9])([0-9])/\1\2.\3\4/g')"
  sed_wall=$(smaller "$wall" "$sed_wall") sed_cpu=$(smaller "$cpu" "$sed_cpu")
done

if ! cmp -s "$work/ours.txt" "$work/sed.txt"; then
  echo "outputs differ:" >&2
  cmp "$work/ours.txt" "$work/sed.txt" >&2 || true
  exit 1
fi
if cmp -s "$work/ours.txt" "$work/listing.txt"; then
  echo "the rule changed nothing; the listing is not a fair test" >&2
  exit 1
fi
echo "outputs identical ($(stat -c %s "$work/ours.txt") bytes)"
echo "mirvaly-text: ${ours_wall} s elapsed, ${ours_cpu} s processor (best of three)"
echo "sed:          ${sed_wall} s elapsed, ${sed_cpu} s processor (best of three)"
awk -v a="$sed_cpu" -v b="$ours_cpu" 'BEGIN { printf "processor-time ratio: %.2f\n", a / b }'
awk -v a="$sed_wall" -v b="$ours_wall" \
  'BEGIN { printf "speed-up over sed (elapsed time, best of three): %.2f\n", a / b }'
