#!/usr/bin/env bash
# A 165-year CMIP-like monthly record at 1 degree (tas, float, 360 x 180 x
# 1980, 513 MB, one file): the 1981-2010 January climatology, the twelve
# monthly climatologies and the annual mean of vantor (slot.1.files and
# slot.1.years = 1981-2010) against CDO (-selyear,1981/2010 with -timmean,
# -ymonmean; -remapcon onto the grid vantor writes, so both end on the same
# 96 x 48 cells; for the annual mean also CDO's chain weighted by month
# length, -timmean -yearmonmean, as vantor weighs the months) and against the
# floor (vantor-cmip-record floor: open the file and read the slices of those
# years, one per read; once through the library's default chunk cache, once
# with it off as vantor reads). hyperfine medians, and peak memory of vantor,
# CDO and both floors under /usr/bin/time -v.
# The figures and their reading: bench/RESULTS.md, "A 165-year record at 1 degree".
#
#   bench/cmip_record.sh [RUNS]     RUNS: hyperfine runs per command (default 10)
#
# Everything goes to out/bench-cmip/ (the record is written once and kept).
# The summary is printed and written to out/bench-cmip/summary.md.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd -P)
BUILD="${VANTOR_BUILD_DIR:-build}"
RUNS_PER=${1:-10}
for tool in hyperfine cdo /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench/cmip_record.sh needs $tool" >&2; exit 1; }
done

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_BENCH=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target vantor vantor-cmip-record >/dev/null
BIN="$ROOT/$BUILD"

OUT="$ROOT/out/bench-cmip"
IN="$OUT/inputs"
REC="$IN/tas_Amon_bench_historical_r1i1p1f1_gn_185001-201412.nc"
mkdir -p "$IN"
if [ ! -f "$REC" ]; then
  echo "Writing $REC ..."
  "$BIN/vantor-cmip-record" write "$REC.part" && mv "$REC.part" "$REC"
fi
rm -rf "$OUT/jobs" "$OUT/times" && mkdir -p "$OUT/jobs" "$OUT/times"

# Panel line: count run first last step level name (fixed columns).
pl() { printf ' %3d%3d%3d%3d%3d%3d%3d %-8s' "$1" "$2" "$3" "$4" "$5" "$6" 0 "$7"; }
job() {  # job NAME FIRST LAST: one panel of TS2 (tas) of run 1 over periods FIRST..LAST
  mkdir -p "$OUT/jobs/$1"
  printf '%s\n' "slot.1.files = $REC" "slot.1.years = 1981-2010" "netcdf_output = off" > "$OUT/jobs/$1/vantor.site"
  printf '%s\n' "  pa" "$(pl 1 1 "$2" "$3" 1 1 TS2)" "*" "==========" > "$OUT/jobs/$1/request.req"
}
job jan 1 1
job months 1 12
job annual 0 0

# The cells vantor averages onto, from its own netCDF output (lat_bnds, lon_bnds).
mkdir -p "$OUT/jobs/grid"
printf '%s\n' "slot.1.files = $REC" "slot.1.years = 1981-2010" > "$OUT/jobs/grid/vantor.site"
cp "$OUT/jobs/annual/request.req" "$OUT/jobs/grid/"
(cd "$OUT/jobs/grid" && "$BIN/vantor" < request.req > listing.txt)
GRID="$IN/grid96x48.txt"
cdo -s griddes -selname,p001_1_TS2 "$OUT/jobs/grid/data_gcm.nc" > "$GRID"

CDO_JAN="cdo -s -O -remapcon,$GRID -timmean -selmon,1 -selyear,1981/2010 $REC $OUT/jobs/jan/cdo.nc"
CDO_MONTHS="cdo -s -O -remapcon,$GRID -ymonmean -selyear,1981/2010 $REC $OUT/jobs/months/cdo.nc"
CDO_ANNUAL="cdo -s -O -remapcon,$GRID -timmean -selyear,1981/2010 $REC $OUT/jobs/annual/cdo.nc"
CDO_WEIGHTED="cdo -s -O -remapcon,$GRID -timmean -yearmonmean -selyear,1981/2010 $REC $OUT/jobs/annual/cdo_weighted.nc"
FLOOR_JAN="$BIN/vantor-cmip-record floor $REC 1981 2010 1"
FLOOR_YEARS="$BIN/vantor-cmip-record floor $REC 1981 2010"
UNCACHED_JAN="$BIN/vantor-cmip-record floor-uncached $REC 1981 2010 1"
UNCACHED_YEARS="$BIN/vantor-cmip-record floor-uncached $REC 1981 2010"

LOAD_START=$(uptime)
hf() {  # hf NAME CDO FLOOR UNCACHED-FLOOR [WEIGHTED-CDO]
  local extra=()
  [ $# -ge 5 ] && extra=(-n cdo_weighted "$5")
  hyperfine --style none --warmup 1 --runs "$RUNS_PER" --export-csv "$OUT/times/$1.csv" \
    -n vantor "cd $OUT/jobs/$1 && $BIN/vantor < request.req > listing.txt" -n cdo "$2" -n floor "$3" \
    -n floor_uncached "$4" "${extra[@]}" >/dev/null
}
echo "Timing (load at start: ${LOAD_START##*average: }) ..."
hf jan "$CDO_JAN" "$FLOOR_JAN" "$UNCACHED_JAN"
hf months "$CDO_MONTHS" "$FLOOR_YEARS" "$UNCACHED_YEARS"
hf annual "$CDO_ANNUAL" "$FLOOR_YEARS" "$UNCACHED_YEARS" "$CDO_WEIGHTED"
# Peak memory: three runs of each under /usr/bin/time -v.
for name in jan months annual; do
  for k in 1 2 3; do
    (cd "$OUT/jobs/$name" && /usr/bin/time -v -o "$OUT/times/$name.vantor.$k" "$BIN/vantor" < request.req > listing.txt)
  done
done
for k in 1 2 3; do
  /usr/bin/time -v -o "$OUT/times/jan.cdo.$k" $CDO_JAN
  /usr/bin/time -v -o "$OUT/times/months.cdo.$k" $CDO_MONTHS
  /usr/bin/time -v -o "$OUT/times/annual.cdo.$k" $CDO_ANNUAL
  /usr/bin/time -v -o "$OUT/times/annual.cdo_weighted.$k" $CDO_WEIGHTED
  /usr/bin/time -v -o "$OUT/times/jan.floor.$k" $FLOOR_JAN > /dev/null
  /usr/bin/time -v -o "$OUT/times/jan.floor_uncached.$k" $UNCACHED_JAN > /dev/null
  /usr/bin/time -v -o "$OUT/times/annual.floor.$k" $FLOOR_YEARS > /dev/null
  /usr/bin/time -v -o "$OUT/times/annual.floor_uncached.$k" $UNCACHED_YEARS > /dev/null
done
LOAD_END=$(uptime)

med() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
rss() { awk -F': ' '/Maximum resident set size/ { print $2 / 1024 }' "$OUT/times/$1".* | med; }
ms() { awk -F, -v n="$2" 'NR > 1 && $1 == n { printf "%.1f", $4 * 1000 }' "$OUT/times/$1.csv"; }
row() {  # row JOB LABEL [CDO-COMMAND-NAME]: CDO-COMMAND-NAME defaults to cdo
  local v c f u fj cn=${3:-cdo}
  v=$(ms "$1" vantor); c=$(ms "$1" "$cn"); f=$(ms "$1" floor); u=$(ms "$1" floor_uncached)
  fj=$1; [ "$1" = months ] && fj=annual  # the months job reads what the annual one reads
  awk -v j="$1" -v l="$2" -v v="$v" -v c="$c" -v f="$f" -v u="$u" -v rv="$(rss "$1.vantor")" -v rc="$(rss "$1.$cn")" \
    -v rf="$(rss "$fj.floor")" -v ru="$(rss "$fj.floor_uncached")" 'BEGIN {
    printf "| %s | %s | %.1f | %.1f | %.1f | %.1f | %.2f | %.2f | %.2f | %.1f | %.1f | %.1f | %.1f |\n",
      j, l, v, c, f, u, c / v, v / f, v / u, rv, rc, rf, ru }'
}
# How far apart the two programs' fields are: vantor's netCDF twin of the
# annual mean (degrees Celsius, kelvin minus 273.16) against CDO's (K), with
# equal weights and weighted by month length.
mkdir -p "$OUT/jobs/check"
cp "$OUT/jobs/grid/data_gcm.nc" "$OUT/jobs/check/vantor.nc"
diff_of() {
  cdo -s outputf,%.6f -fldmax -abs -sub -addc,273.16 -selname,p001_1_TS2 "$OUT/jobs/check/vantor.nc" \
    -setgrid,"$GRID" "$1" 2>/dev/null | tr -d ' ' || echo "n/a"
}
diff_annual=$(diff_of "$OUT/jobs/annual/cdo.nc")
diff_weighted=$(diff_of "$OUT/jobs/annual/cdo_weighted.nc")
{
  echo "| job | what | vantor ms | CDO ms | floor ms | floor, no chunk cache, ms | CDO / vantor | vantor / floor | vantor / floor without cache | vantor peak RSS MB | CDO peak RSS MB | floor peak RSS MB | floor without cache, peak RSS MB |"
  echo "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  row jan "January climatology 1981-2010 (30 of 1980 samples) onto 96 x 48"
  row months "the twelve monthly climatologies 1981-2010 (360 samples, 12 pages; CDO -ymonmean)"
  row annual "annual mean 1981-2010 (360 samples; CDO -timmean, unweighted)"
  row annual "annual mean 1981-2010 (360 samples; CDO -timmean -yearmonmean, weighted by month length)" cdo_weighted
  echo
  echo "hyperfine medians of $RUNS_PER runs (1 warm-up), /usr/bin/time -v medians of 3 runs."
  echo "Record: $(stat -c %s "$REC" | awk '{ printf "%.0f MB", $1 / 1e6 }'), 1980 samples of 360 x 180 floats."
  echo "Largest difference of the annual means, vantor (length-weighted) against CDO: equal weights $diff_annual K, weighted by month length $diff_weighted K."
  echo "Load at start: ${LOAD_START##*average: }; at end: ${LOAD_END##*average: } ($(nproc) CPUs)."
} | tee "$OUT/summary.md"
