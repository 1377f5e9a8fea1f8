#!/usr/bin/env bash
# Resource bounds of whole vantor runs at the limits of what it reads: the
# most request blocks the driver takes (100000), the most time samples (1000)
# and levels (100) of a history, the largest grid (720 x 360) and a ten-member
# ensemble of it. For each job: the median elapsed time and peak resident
# memory of several runs under /usr/bin/time -v, and, where a run is cheap,
# hyperfine's median beside the floor (vantor-floor reading the same slices).
# The figures and their reading: bench/RESULTS.md, "Resource bounds".
#
#   bench/bounds.sh [RUNS]     RUNS: runs per cheap job (default 7); the
#                              100000-block job runs 3 times
#
# Everything goes to out/bench-bounds/ (about 200 MB of inputs on disk; the
# plot files of the block jobs, up to 2.6 GB, are removed once checked). The
# summary is printed and written to out/bench-bounds/summary.md.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd -P)
BUILD="${VANTOR_BUILD_DIR:-build}"
RUNS_PER=${1:-7}
BIG_RUNS=3
for tool in hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench/bounds.sh needs $tool" >&2; exit 1; }
done

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_BENCH=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target vantor vantor-floor vantor-bounds-history >/dev/null
BIN="$ROOT/$BUILD"

OUT="$ROOT/out/bench-bounds"
rm -rf "$OUT" && mkdir -p "$OUT/inputs" "$OUT/jobs" "$OUT/times"
IN="$OUT/inputs"
LOAD_START=$(uptime)

# Inputs (vantor-bounds-history, bench/bounds_history.cpp):
#   small.nc   96 x 48, 12 months, TS and ORO (0.4 MB): the field of every block of (a)
#   lev.nc     96 x 48, 100 levels, 1000 samples; T written at level 50 only,
#              the other levels are holes (1.9 GB long, about 60 MB on disk)
#   big01..10  720 x 360, 12 months, TS of ten members (12 MB each)
"$BIN/vantor-bounds-history" "$IN/small.nc" 96 48 0 12
"$BIN/vantor-bounds-history" "$IN/lev.nc" 96 48 100 1000 --only-level 50
BIG=()
for m in $(seq 1 10); do
  f=$(printf '%s/big%02d.nc' "$IN" "$m")
  "$BIN/vantor-bounds-history" "$f" 720 360 0 12 --member "$m"
  BIG+=("$f")
done

# Panel line: count run first last step level name (fixed columns).
pl() { printf ' %3d%3d%3d%3d%3d%3d%3d %-8s' "$1" "$2" "$3" "$4" "$5" "$6" 0 "$7"; }
job() {  # job NAME SITE-LINES REQUEST-LINES
  mkdir -p "$OUT/jobs/$1"
  printf '%s\n' "$2" > "$OUT/jobs/$1/vantor.site"
  printf '%s\n' "$3" > "$OUT/jobs/$1/request.req"
}
# N blocks, each a one-panel page of TS of January on 96 x 48 (one slice read).
blocks() {  # blocks N
  local one
  one="  pa
$(pl 1 1 1 1 1 1 TS)
*"
  awk -v n="$1" -v s="$one" 'BEGIN { for (i = 0; i < n; ++i) print s }'
}
for n in 1000 10000; do
  mkdir -p "$OUT/jobs/blocks$n"
  echo "slot.1 = ${IN}/small" > "$OUT/jobs/blocks$n/vantor.site"
  { blocks "$n"; echo "=========="; } > "$OUT/jobs/blocks$n/request.req"
done
# The most blocks the driver reads, then a 100001st block whose header is a
# syntax error and no end line: a driver that read one block too many would
# end with the syntax-error report and without the closing lines.
mkdir -p "$OUT/jobs/blocks100000"
echo "slot.1 = ${IN}/small" > "$OUT/jobs/blocks100000/vantor.site"
{ blocks 100000; echo "  xx  block 100001: never read"; pl 1 1 1 1 1 1 TS; printf '\n*\n'; } \
  > "$OUT/jobs/blocks100000/request.req"

job lev-annual "slot.1 = ${IN}/lev" "  pa
$(pl 1 1 0 0 1 50 T)
*
=========="
job lev-month "slot.1 = ${IN}/lev" "  pa
$(pl 1 1 1 1 1 50 T)
*
=========="
job big "slot.1 = ${BIG[0]%.nc}" "  pa
$(pl 1 1 0 0 1 1 TS)
*
=========="
site_e=""
for k in $(seq 1 10); do site_e+="slot.$((20 + k)) = ${BIG[$((k - 1))]%.nc}"$'\n'; done
job ensemble "$site_e" "  pa
$(pl 2 -30 0 0 1 1 TS)
$(pl 2 -30 0 0 1 1 SDTS)
*
c
=========="

# These jobs measure the reads: no netCDF twin of the plot file (its header
# grows by a few kilobytes a panel, which would hide what they measure).
for site in "$OUT"/jobs/*/vantor.site; do echo "netcdf_output = off" >> "$site"; done

# One run under /usr/bin/time -v; its report lands in times/NAME.K.
timed() {  # timed NAME K
  (cd "$OUT/jobs/$1" && /usr/bin/time -v -o "$OUT/times/$1.$2" "$BIN/vantor" < request.req > listing.txt) || true
}
# Median of the numbers on standard input.
med() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Median elapsed seconds, user + system seconds and peak RSS (MB) of a job's timed runs.
elapsed() {
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i]; print s }' \
    "$OUT/times/$1".* | med
}
cpu() { awk -F': ' '/User time/ { u = $2 } /System time/ { print u + $2 }' "$OUT/times/$1".* | med; }
rss() { awk -F': ' '/Maximum resident set size/ { print $2 / 1024 }' "$OUT/times/$1".* | med; }
hf() {  # hf NAME FLOOR-COMMAND: hyperfine medians of vantor and the floor
  hyperfine --style none --warmup 1 --runs "$RUNS_PER" --export-csv "$OUT/times/$1.csv" \
    -n vantor "cd $OUT/jobs/$1 && $BIN/vantor < request.req > listing.txt" -n floor "$2" >/dev/null
}
hf_median() { awk -F, -v n="$2" 'NR > 1 && $1 == n { printf "%.1f", $4 * 1000 }' "$OUT/times/$1.csv"; }

echo "Timing (load at start: ${LOAD_START##*average: }) ..."
for name in blocks1000 blocks10000 lev-annual lev-month big ensemble; do
  for k in $(seq 1 "$RUNS_PER"); do timed "$name" "$k"; done
done
for k in $(seq 1 "$BIG_RUNS"); do timed blocks100000 "$k"; done
hf blocks1000 "$BIN/vantor-floor netcdf TS 0 1 1 ${IN}/small.nc"
hf lev-annual "$BIN/vantor-floor netcdf T 50 1 1000 ${IN}/lev.nc"
hf lev-month "$BIN/vantor-floor netcdf T 50 1 1 ${IN}/lev.nc"
hf big "$BIN/vantor-floor netcdf TS 0 1 12 ${BIG[0]}"
hf ensemble "$BIN/vantor-floor netcdf TS 0 1 12 ${BIG[*]}"
LOAD_END=$(uptime)

# What the 100000-block run wrote (its last timed run's files).
J="$OUT/jobs/blocks100000"
status=$(awk -F': ' '/Exit status/ { print $2 }' "$OUT/times/blocks100000.$BIG_RUNS")
listed=$(grep -c '^Processing request' "$J/listing.txt")
last_listed=$(grep '^Processing request' "$J/listing.txt" | tail -n 1)
syntax=$(grep -c 'Syntax error' "$J/listing.txt" || true)
pages=$(grep -c '^title=' "$J/data_gcm")
plot_last=$(tail -n 1 "$J/data_gcm")
summary_last=$(tail -n 1 "$J/out_gcm")
plot_mb=$(stat -c %s "$J/data_gcm" | awk '{ printf "%.0f", $1 / 1048576 }')
summary_mb=$(stat -c %s "$J/out_gcm" | awk '{ printf "%.1f", $1 / 1048576 }')
for n in 1000 10000 100000; do rm -f "$OUT/jobs/blocks$n/data_gcm"; done

row() {  # row JOB LABEL [HYPERFINE-NAME]
  local e c r
  e=$(elapsed "$1"); c=$(cpu "$1"); r=$(rss "$1")
  local v="" f=""
  if [ -n "${3:-}" ]; then v=$(hf_median "$3" vantor); f=$(hf_median "$3" floor); fi
  awk -v j="$1" -v l="$2" -v e="$e" -v c="$c" -v r="$r" -v v="$v" -v f="$f" 'BEGIN {
    printf "| %s | %s | %.2f | %.2f | %.1f | %s | %s |\n", j, l, e, c, r, v, f }'
}
{
  echo "| job | what | elapsed s | user + sys s | peak RSS MB | hyperfine vantor ms | floor ms |"
  echo "|---|---|---:|---:|---:|---:|---:|"
  row blocks1000 "1000 blocks, one-panel page of TS (96 x 48, January) each" blocks1000
  row blocks10000 "10000 such blocks"
  row blocks100000 "100000 such blocks (the most the driver reads) + a 100001st"
  row lev-annual "T at level 50 of 100, period 0: mean of 1000 samples (96 x 48)" lev-annual
  row lev-month "T at level 50 of 100, period 1, same file" lev-month
  row big "TS period 0 of a 720 x 360 x 12 history onto 96 x 48" big
  row ensemble "run -30: mean and SD of annual TS, 10 members 720 x 360 x 12" ensemble
  echo
  echo "/usr/bin/time medians of $RUNS_PER runs ($BIG_RUNS for 100000 blocks); hyperfine medians of $RUNS_PER runs."
  echo "100000 blocks + one more: exit status $status; $listed listing lines, the last \"$last_listed\";"
  echo "$syntax syntax-error reports; $pages pages in data_gcm ($plot_mb MB), its last line \"$plot_last\";"
  echo "out_gcm $summary_mb MB, its last line $([ "$summary_last" = "$(printf '%080d' 0 | tr 0 -)" ] && echo "80 dashes" || echo "\"$summary_last\"")."
  grep -l 'Exit status: [^0]' "$OUT/times/"* 2>/dev/null | sed 's/^/FAILED RUN: /' || true
  echo "Load at start: ${LOAD_START##*average: }; at end: ${LOAD_END##*average: } ($(nproc) CPUs)."
} | tee "$OUT/summary.md"
