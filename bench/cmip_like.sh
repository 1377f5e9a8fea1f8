#!/usr/bin/env bash
# A file written as climate-model archives write theirs, read by its
# coordinates: vantor against CDO on the same job, and the floor.
#
#   bench/cmip_like.sh [RUNS]     RUNS: hyperfine runs per command (default 10)
#
# The input (bench/cmip_like_file.cpp, vantor-cmip-like): monthly tas (K) on
# 192 x 144 cells, first longitude centre 0, latitudes north to south with
# bounds, 120 months of the noleap calendar in "days since 1850-01-01" with
# time bounds, netCDF-4 deflated at level 1 with shuffle, one sample a chunk.
# vantor reads it for its field TS2 (tas is TS2's CMIP name).
# The job: one page of two panels, the mean of all 120 samples and the mean
# of the ten Januaries, both averaged onto the 96 x 48 standard grid.
# CDO does the same in one process: the time means and conservative
# remapping onto a description of the standard grid written by the same tool
# from vantor's own grid tables. Everything goes to out/bench-cmip/; the
# summary is printed and written to out/bench-cmip/summary.md.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd -P)
BUILD="${VANTOR_BUILD_DIR:-build}"
RUNS_PER=${1:-10}
for tool in hyperfine cdo /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench/cmip_like.sh needs $tool" >&2; exit 1; }
done

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_BENCH=ON >/dev/null
cmake --build "$BUILD" -j4 --target vantor vantor-floor vantor-cmip-like >/dev/null
BIN="$ROOT/$BUILD"

OUT="$ROOT/out/bench-cmip"
rm -rf "$OUT" && mkdir -p "$OUT/inputs" "$OUT/job" "$OUT/cdo"
IN="$OUT/inputs"
FILE="$IN/tas_Amon_synthetic_historical_r1i1p1f1_gn_200501-201412.nc"
GRID="$IN/grid96x48.txt"
"$BIN/vantor-cmip-like" "$FILE" "$GRID"

# Panel line: count run first last step level name (fixed columns).
pl() { printf ' %3d%3d%3d%3d%3d%3d%3d %-8s' "$1" "$2" "$3" "$4" "$5" "$6" 0 "$7"; }
printf '%s\n' "slot.1 = ${FILE%.nc}" > "$OUT/job/vantor.site"
printf '%s\n' "  pa" "$(pl 2 1 0 0 1 1 TS2)" "$(pl 2 1 1 1 1 1 TS2)" "*" "*" "==========" > "$OUT/job/request.req"

C="cdo -s -O"
vantor="cd $OUT/job && $BIN/vantor < request.req > listing.txt"
cdo="$C -merge [ -setname,ann -remapcon,$GRID -timmean $FILE -setname,jan -remapcon,$GRID -timmean -selmon,1 $FILE ] $OUT/cdo/out.nc"
# The same with each month weighted by its length, as vantor weighs the
# samples by their time bounds (all years are 365 days long in this calendar).
cdo_w="$C -merge [ -setname,ann -remapcon,$GRID -timmean -yearmonmean $FILE -setname,jan -remapcon,$GRID -timmean -selmon,1 $FILE ] $OUT/cdo/out_w.nc"
floor="$BIN/vantor-floor netcdf tas 0 1 120 $FILE"

# The job must run through before it is timed.
(cd "$OUT/job" && "$BIN/vantor" < request.req > listing.txt) || {
  echo "vantor failed on the job:" >&2; tail -5 "$OUT/job/listing.txt" >&2; exit 1; }

echo "Timing (hyperfine, $RUNS_PER runs per command, medians) ..."
hyperfine --style none --warmup 2 --runs "$RUNS_PER" --export-csv "$OUT/cmip.csv" \
  -n vantor "$vantor" -n cdo "$cdo" -n cdo_weighted "$cdo_w" -n floor "$floor" >/dev/null

peak() {  # peak NAME COMMAND: peak resident memory in kB of one run
  /usr/bin/time -v bash -c "$2" 2> "$OUT/$1.time" >/dev/null
  awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$OUT/$1.time"
}
# The same commands interleaved (one run of each per round, shuffled), with CPU times.
python3 bench/interleave.py --rounds "$RUNS_PER" "vantor=$vantor" "cdo=$cdo" "cdo_weighted=$cdo_w" "floor=$floor" \
  > "$OUT/cmip.interleaved"
kb_v=$(peak vantor "$vantor")
kb_c=$(peak cdo "$cdo")
kb_w=$(peak cdo_weighted "$cdo_w")
kb_f=$(peak floor "$floor")

median() { awk -F, -v n="$2" 'NR > 1 && $1 == n { print $4 }' "$1"; }
v=$(median "$OUT/cmip.csv" vantor)
{
  echo "| command | hyperfine median ms | ratio to vantor | interleaved wall ms | CPU ms | CPU ratio to vantor | peak memory MB |"
  echo "|---|---:|---:|---:|---:|---:|---:|"
  for row in "vantor:$kb_v" "cdo:$kb_c" "cdo_weighted:$kb_w" "floor:$kb_f"; do
    n=${row%%:*} kb=${row#*:}
    read -r _ iw ic _ icr < <(grep "^$n " "$OUT/cmip.interleaved")
    awk -v n="$n" -v t="$(median "$OUT/cmip.csv" "$n")" -v v="$v" -v kb="$kb" -v iw="$iw" -v ic="$ic" -v icr="$icr" \
      'BEGIN { printf "| %s | %.1f | %.2f | %.1f | %.1f | %.2f | %.1f |\n", n, t * 1000, t / v, iw, ic, icr, kb / 1024 }'
  done
  echo
  echo "Input: $(du -k "$FILE" | cut -f1) kB on disk ($(( 192 * 144 * 120 * 4 / 1024 )) kB of values)."
} | tee "$OUT/summary.md"
echo
echo "Machine: $(nproc) CPUs, $(awk -F: '/model name/ { print $2; exit }' /proc/cpuinfo | sed 's/^ *//'), $(date -u +%Y-%m-%d), load $(cut -d' ' -f1-3 /proc/loadavg)"
