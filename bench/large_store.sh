#!/usr/bin/env bash
# A store of a year: 20,000 programmes (100 channels x 4 variants x 50 weeks)
# of 280 items each, 5.6 million rows of P, built through the engine directly
# (large_store_bench build). On it, each ROUNDS times (default 5), medians
# printed:
#   - the time from starting the program to its main window (offscreen, the
#     program's own start-up in main_window_bench) and the list filter as the
#     person uses it: choosing another date, choosing "Правки";
#   - a refresh that finds nothing new (the login names all 20,000 keys) from
#     the reference service on loopback, the list re-read at its end;
#   - a refresh of one new week of 100 programmes into the year, beside the
#     same week into an empty store (each round a week of its own, the two
#     refreshes one after the other, so the median of the rounds' ratios is
#     taken); also the ratio without the list re-read at the end, which on
#     the year reads a date of 400 programmes.
# Then the query plans of the list, the date list and the refresh's own
# queries, as isql-fb shows them.
#
#   bench/large_store.sh [BUILD_DIR]     (default: build/ beside bench/)
#
# Needs about 2 GB free under TMPDIR (default /tmp); the store is removed at
# the end. Building it takes a few minutes.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
bin="$build/bin"
rounds=${ROUNDS:-5}
weeks=50
for tool in mirvaly-service refresh_bench large_store_bench main_window_bench; do
  [[ -x "$bin/$tool" ]] || { echo "missing $bin/$tool (build it first)" >&2; exit 2; }
done
command -v isql-fb >/dev/null || { echo "isql-fb is not installed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/mirvaly-large-store.XXXXXX")
free_kb=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if ((free_kb < 3000000)); then
  echo "less than 3 GB free in $work" >&2
  rm -rf "$work"
  exit 2
fi
services=()
cleanup() {
  for pid in "${services[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
now() { date +%s.%N; }
# A date dd.mm.yyyy moved by a number of days.
shifted() { date -d "$(echo "$1" | awk -F. '{ print $3 "-" $2 "-" $1 }') $2 days" +%d.%m.%Y; }

# Starts the reference service on a catalogue; its address in $host.
serve() {
  local out="$work/service.$RANDOM.out"
  "$bin/mirvaly-service" --catalogue "$1" --listen 127.0.0.1 --port 0 --quiet >"$out" 2>&1 &
  services+=($!)
  host=""
  for _ in $(seq 1 100); do
    host=$(grep -o '127\.0\.0\.1:[0-9]*' "$out" 2>/dev/null | head -1 || true)
    [[ -n "$host" ]] && return 0
    sleep 0.1
  done
  echo "the reference service did not start on $1:" >&2
  cat "$out" >&2
  exit 1
}
stop_services() {
  for pid in "${services[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  services=()
}

# The week after the year, and the weeks after it for the later rounds: 100
# channels of 7 days of 40 items, as bench/refresh.sh fetches.
first_week=21.12.2026
week_catalogue() {  # round -> folder
  local folder="$work/week$1"
  "$bin/mirvaly-service" generate "$folder" --channels 100 --days 7 --items-per-day 40 \
    --no-extras --seed "$1" --start "$(shifted "$first_week" $((7 * ($1 - 1))))" >/dev/null
  echo "$folder"
}

echo "building the store: $weeks weeks before $first_week, 4 variants of 100 channels"
mkdir -p "$work/year"
store="$work/year/OSL.gdb"
start=$(now)
"$bin/large_store_bench" build --store "$store" --week "$(week_catalogue 1)" --weeks "$weeks" \
  --held "$work/held"
end=$(now)
size=$(stat -c %s "$store")
awk -v a="$start" -v b="$end" 'BEGIN { printf "built in %.0f s\n", b - a }'

echo "start-up and list filter (main_window_bench, offscreen)"
mkdir -p "$work/config"
startup=() by_date=() by_edits=()
for round in $(seq 1 "$rounds"); do
  XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen \
    "$bin/main_window_bench" --folder "$work/year" --launched-at "$(now)" \
    >"$work/window.out" 2>"$work/window.err" || { cat "$work/window.err" >&2; exit 1; }
  sed 's/^/  /' "$work/window.out"
  startup+=("$(awk '/after the start/ { print $4 }' "$work/window.out")")
  by_date+=("$(awk '/choosing the date/ { print $6 }' "$work/window.out")")
  by_edits+=("$(awk '/choosing Правки/ { print $4 }' "$work/window.out")")
done

echo "a refresh that finds nothing new"
serve "$work/held"
empty=()
for round in $(seq 1 "$rounds"); do
  "$bin/refresh_bench" --host "$host" --store "$store" --refilter 2>/dev/null | tee "$work/empty.out" \
    | grep -E 'wall|exchange|other|re-read' | sed 's/^/  /'
  empty+=("$(awk '/^refresh wall:/ { print $3 }' "$work/empty.out")")
done
stop_services

# The list shows the year's newest date, 400 programmes, whichever weeks the
# rounds before added (100 programmes a date).
newest=$(shifted "$first_week" -7)
chosen=$(shifted "$first_week" -14)
wall() { awk '/^refresh wall:/ { print $3 }' "$1"; }
list() { awk '/list re-read:/ { print $6 }' "$1"; }
echo "a week of 100 programmes into the year and into an empty store"
into_year=() into_empty=() ratios=() ratios_without_list=()
cp "$work/held/programmes.tsv" "$work/listed.tsv"
for round in $(seq 1 "$rounds"); do
  week=$(week_catalogue "$round")
  full="$work/full$round"
  mkdir -p "$full"
  cp "$week/subscribers.txt" "$full/"
  cp -r "$week/items" "$full/items"
  sed '/^#/d' "$week/programmes.tsv" >>"$work/listed.tsv"
  cp "$work/listed.tsv" "$full/programmes.tsv"

  serve "$full"
  echo "  round $round: into the year"
  "$bin/refresh_bench" --host "$host" --store "$store" --refilter --list-date "$newest" 2>/dev/null \
    | tee "$work/year.out" \
    | grep -E 'wall|exchange|script|commits|other|re-read' | sed 's/^/    /'
  into_year+=("$(awk '/^refresh wall:/ { print $3 }' "$work/year.out")")
  stop_services

  rm -f "$work/empty.gdb"
  "$bin/large_store_bench" empty --store "$work/empty.gdb"
  serve "$week"
  echo "  round $round: into an empty store"
  "$bin/refresh_bench" --host "$host" --store "$work/empty.gdb" --refilter 2>/dev/null \
    | tee "$work/fresh.out" | grep -E 'wall|exchange|script|commits|other|re-read' | sed 's/^/    /'
  into_empty+=("$(awk '/^refresh wall:/ { print $3 }' "$work/fresh.out")")
  stop_services
  ratios+=("$(awk -v y="$(wall "$work/year.out")" -v e="$(wall "$work/fresh.out")" \
    'BEGIN { printf "%.3f", y / e }')")
  ratios_without_list+=("$(awk -v y="$(wall "$work/year.out")" -v yl="$(list "$work/year.out")" \
    -v e="$(wall "$work/fresh.out")" -v el="$(list "$work/fresh.out")" \
    'BEGIN { printf "%.3f", (y - yl) / (e - el) }')")
  echo "  round $round: year / empty ${ratios[-1]}, without the list re-read ${ratios_without_list[-1]}"
done

echo "query plans (isql-fb, SET PLAN) and their cost on the year"
cat >"$work/plans.sql" <<EOF
SET ECHO ON;
SET PLAN ON;
SET STATS ON;
SET LIST OFF;
select count(*) from (select DISTINCT DATEPROG from PROGRAM order by DATEPROG DESC);
select count(*) from (select DISTINCT P.DATEKEY as P_DATEKEY, PROGRAM.* from PROGRAM left outer join P on PROGRAM.DATEKEY = P.DATEKEY where PROGRAM.DATEPROG = '$chosen'  order by PROGRAM.DATEKEY DESC);
select count(*) from (select DISTINCT P.DATEKEY as P_DATEKEY, PROGRAM.* from PROGRAM left outer join P on PROGRAM.DATEKEY = P.DATEKEY where PROGRAM.DATEPROG = '$chosen'  and PROGRAM.VARIANT='P'  order by PROGRAM.DATEKEY DESC);
select count(*) from PROGRAM left outer join P on PROGRAM.DATEKEY = P.DATEKEY where PROGRAM.DATEPROG = '$chosen';
select count(*) from (select DATEKEY from PROGRAM order by DATEKEY);
select count(*) from PROGRAM where PROGRAM.STATUS is NULL;
EOF
isql-fb -q -user SYSDBA "$store" -i "$work/plans.sql" 2>&1 \
  | grep -E '^PLAN|^select|Elapsed|Fetches' | sed 's/^/  /'
echo "  (the list query of the newest date, $newest, at start-up, is that of $chosen)"

programmes=$(echo "select count(*) from PROGRAM;" | isql-fb -q -user SYSDBA "$store" \
  | awk 'NF == 1 && $1 ~ /^[0-9]+$/ { print $1 }')
ms() { awk -v s="$1" 'BEGIN { printf "%.0f", s * 1000 }'; }
startup_median=$(printf '%s\n' "${startup[@]}" | median)
date_median=$(printf '%s\n' "${by_date[@]}" | median)
edits_median=$(printf '%s\n' "${by_edits[@]}" | median)
empty_median=$(printf '%s\n' "${empty[@]}" | median)
year_median=$(printf '%s\n' "${into_year[@]}" | median)
fresh_median=$(printf '%s\n' "${into_empty[@]}" | median)
echo
echo "store of a year: $((100 * 4 * weeks)) programmes of 280 items; file $size bytes ($((size / 1048576)) MB); $programmes programmes after the rounds"
echo "start-up to the main window (median of $rounds): $startup_median ms (target < 300)"
echo "filter, choosing a date (median of $rounds): $date_median ms (target < 50)"
echo "filter, choosing Правки (median of $rounds): $edits_median ms (target < 50)"
echo "refresh finding nothing new (median of $rounds): $(ms "$empty_median") ms (target < 1000)"
echo "a week into the year (median of $rounds): $year_median s"
echo "the same week into an empty store (median of $rounds): $fresh_median s"
echo "week into the year / into an empty store, without the list re-read (median of $rounds rounds): $(printf '%s\n' "${ratios_without_list[@]}" | median)"
echo "week into the year / into an empty store (median of $rounds rounds): $(printf '%s\n' "${ratios[@]}" | median) (target <= 1.20)"
