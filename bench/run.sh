#!/usr/bin/env bash
# Whole-process benchmarks: each job's median time for vantor, for the
# equivalent CDO command chain on the same input files, and for the floor
# (a minimal program that starts, opens the same files and reads the bytes the
# job needs). Ratios, not absolute times, are the figures. Jobs and the
# reasoning behind each comparison: bench/RESULTS.md.
#
#   bench/run.sh [RUNS]     RUNS: hyperfine runs per command (default 10)
#   bench/run.sh --prepare  only build and write the inputs and job folders
#                           (out/bench/jobs/<job>), as bench/against_base.sh uses them
#
# Inputs come from the sample run set (out/sample-runs, written when missing);
# everything else goes to out/bench/. The summary is printed and written to
# out/bench/summary.md.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd -P)
BUILD="${VANTOR_BUILD_DIR:-build}"
PREPARE_ONLY=0
if [ "${1:-}" = "--prepare" ]; then
  PREPARE_ONLY=1
  shift
fi
RUNS_PER=${1:-10}
for tool in hyperfine cdo /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench/run.sh needs $tool" >&2; exit 1; }
done

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_BENCH=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target vantor hist2cdf vantor-sample vantor-floor overlay_bench >/dev/null
BIN="$ROOT/$BUILD"

# The sample run set (as scripts/sample-demo.sh writes it).
RUNS="$ROOT/out/sample-runs"
if ! grep -qxF "run_dir         = $RUNS" "$RUNS/vantor.site" 2>/dev/null; then
  rm -rf "$RUNS"
  "$BIN/vantor-sample" "$RUNS" >/dev/null
fi

OUT="$ROOT/out/bench"
rm -rf "$OUT" && mkdir -p "$OUT/inputs/ens" "$OUT/jobs"
IN="$OUT/inputs"
T42="$RUNS/Grids/T42RUN.nc"          # 128 x 64, 18 levels, 12 months
CRU="$RUNS/Clim/Cru/ctmp8190.dat"    # 720 x 360 x 12 text climatology
# The 96 x 48 standard grid (Gaussian latitudes, first column centred at 1.875 E) for CDO.
cdo -s griddes -selname,TS "$RUNS/Runpres/PRES014.nc" > "$IN/grid96x48.txt"
GRID="$IN/grid96x48.txt"
# The same climatology as netCDF for CDO, converted once outside the timing.
"$BIN/vantor-floor" cru2nc "$CRU" "$IN/ctmp8190.nc"
# Two ten-member ensembles, enlarged from the five-member ones by replication.
ENS_A=() ENS_B=()
for k in 01 02 03 04 05 06 07 08 09 10; do
  m=$(( (10#$k - 1) % 5 + 1 ))
  cp "$RUNS/Ensemble/CTL0$m.nc" "$IN/ens/A$k.nc"
  cp "$RUNS/Ensemble/GHG0$m.nc" "$IN/ens/B$k.nc"
  ENS_A+=("$IN/ens/A$k.nc")
  ENS_B+=("$IN/ens/B$k.nc")
done

# A job directory with a site file and a request.
job() {  # job NAME SITE-LINES REQUEST-LINES
  mkdir -p "$OUT/jobs/$1"
  printf '%s\n' "$2" > "$OUT/jobs/$1/vantor.site"
  printf '%s\n' "$3" > "$OUT/jobs/$1/request.req"
}
# Panel line: count run first last step level name (fixed columns).
pl() { printf ' %3d%3d%3d%3d%3d%3d%3d %-8s' "$1" "$2" "$3" "$4" "$5" "$6" 0 "$7"; }

job a "slot.1 = ${T42%.nc}" "  pa
$(pl 1 1 0 0 1 11 T)
*
=========="
job b "slot.1 = ${T42%.nc}" "  pa
$(pl 1 1 1 12 1 11 T)
*
=========="
job c "slot.1 = ${T42%.nc}
lseas3 = on" "  pa
$(pl 1 1 1 12 1 11 T)
*
=========="
site_d=""
for k in $(seq 1 10); do
  site_d+="slot.$k = ${ENS_A[$((k - 1))]%.nc}"$'\n'"slot.$((k + 10)) = ${ENS_B[$((k - 1))]%.nc}"$'\n'
done
job d "$site_d" "  pa
$(pl 3 -10 0 0 1 1 TS)
$(pl 3 -10 0 0 1 1 SDTS)
$(pl 3 -10 0 0 1 5 ZTS)
*
c
=========="
job e "climatology_dir = $RUNS/Clim" "  pa
$(pl 1 1 0 7 7 1 CRU_TOBS)
*
=========="
job f "slot.1 = ${T42%.nc}" "  pa
$(pl 4 1 1 12 1 11 T)
$(pl 4 1 1 12 1 11 U)
$(pl 4 1 1 12 1 11 V)
$(pl 4 1 1 12 1 11 Q)
*
c
=========="
# Start-up and shut-down alone: a request with no panel.
mkdir -p "$OUT/jobs/start"
cp examples/minimal.req "$OUT/jobs/start/request.req"
mkdir -p "$OUT/jobs/main"
cp "$RUNS/vantor.site" "$OUT/jobs/main/"
cp examples/sample.req "$OUT/jobs/main/request.req"

((PREPARE_ONLY)) && exit 0

vantor_cmd() { echo "cd $OUT/jobs/$1 && $BIN/vantor < request.req > listing.txt"; }
CDOW="$OUT/cdo" && mkdir -p "$CDOW"
C="cdo -s -O"

# The CDO side of each job: one process (the chain), and for (b) also one process per month.
cdo_a="$C -zonmean -remapcon,$GRID -sellevidx,11 -yearmonmean -selname,T $T42 $CDOW/a.nc"
cdo_b="$C -zonmean -remapcon,$GRID -sellevidx,11 -selname,T $T42 $CDOW/b.nc"
cdo_b12="for m in \$(seq 1 12); do $C -zonmean -remapcon,$GRID -sellevidx,11 -selmon,\$m -selname,T $T42 $CDOW/b\$m.nc; done"
cdo_c="$C -zonmean -remapcon,$GRID -runmean,3 -cat [ -seltimestep,12 -sellevidx,11 -selname,T $T42 -sellevidx,11 -selname,T $T42 -seltimestep,1 -sellevidx,11 -selname,T $T42 ] $CDOW/c.nc"
annual() { local s=""; for f in "$@"; do s+=" -yearmonmean -selname,TS $f"; done; echo "$s"; }
A=$(annual "${ENS_A[@]}")
B=$(annual "${ENS_B[@]}")
# CDO 2 cannot chain two operators of variable input in one process, so the
# ensemble statistics are four processes and the t statistic a fifth, on
# their outputs: B - A where |t| reaches the 5 % level of 18 degrees of
# freedom, t = (mean B - mean A) / sqrt((sd A^2 + sd B^2) * 2 / 18) with
# population standard deviations.
cdo_d="$C ensmean [$A ] $CDOW/mA.nc && $C ensmean [$B ] $CDOW/mB.nc && $C ensstd [$A ] $CDOW/sA.nc && $C ensstd [$B ] $CDOW/sB.nc && $C -mul -sub $CDOW/mB.nc $CDOW/mA.nc -gec,2.101 -abs -div -sub $CDOW/mB.nc $CDOW/mA.nc -sqrt -mulc,0.111111111 -add -sqr $CDOW/sA.nc -sqr $CDOW/sB.nc $CDOW/d.nc"
cdo_e="$C -merge [ -setname,ann -remapcon,$GRID -timmean $IN/ctmp8190.nc -setname,jul -remapcon,$GRID -selmon,7 $IN/ctmp8190.nc ] $CDOW/e.nc"
cdo_f="$C -zonmean -remapcon,$GRID -sellevidx,11 -selname,T,U,V,Q $T42 $CDOW/f.nc"

floor_a="$BIN/vantor-floor netcdf T 11 1 12 $T42"
floor_d="$BIN/vantor-floor netcdf TS 0 1 12 ${ENS_A[*]} ${ENS_B[*]}"
floor_e="$BIN/vantor-floor text $CRU"
floor_f="$BIN/vantor-floor netcdf T,U,V,Q 11 1 12 $T42"

median() {  # median seconds of command NAME in the CSV file
  awk -F, -v n="$2" 'NR > 1 && $1 == n { print $4 }' "$1"
}
bench() {  # bench JOB VANTOR CDO FLOOR
  hyperfine --style none --warmup 2 --runs "$RUNS_PER" --export-csv "$OUT/$1.csv" \
    -n vantor "$2" -n cdo "$3" -n floor "$4" >/dev/null
}
row() {  # row JOB LABEL CSV [CDO-NAME]
  local v c f
  v=$(median "$3" vantor); c=$(median "$3" "${4:-cdo}"); f=$(median "$3" floor)
  awk -v j="$1" -v l="$2" -v v="$v" -v c="$c" -v f="$f" -v s="$START" 'BEGIN {
    printf "| %s | %s | %.1f | %.1f | %.1f | %.1f | %.2f | %.1f |\n", j, l, v * 1000, c * 1000, f * 1000, c / v, v / f, (v - s) * 1000 }'
}

echo "Timing (hyperfine, $RUNS_PER runs per command, medians) ..."
hyperfine --style none --warmup 2 --runs "$RUNS_PER" --export-csv "$OUT/start.csv" -n vantor "$(vantor_cmd start)" >/dev/null
START=$(median "$OUT/start.csv" vantor)
bench a "$(vantor_cmd a)" "$cdo_a" "$floor_a"
bench b "$(vantor_cmd b)" "$cdo_b" "$floor_a"
hyperfine --style none --warmup 1 --runs "$RUNS_PER" --export-csv "$OUT/b12.csv" -n cdo12 "$cdo_b12" >/dev/null
bench c "$(vantor_cmd c)" "$cdo_c" "$floor_a"
bench d "$(vantor_cmd d)" "$cdo_d" "$floor_d"
bench e "$(vantor_cmd e)" "$cdo_e" "$floor_e"
bench f "$(vantor_cmd f)" "$cdo_f" "$floor_f"
# The main job from a built tree, including the conversion of the model-form run.
hyperfine --style none --warmup 1 --runs "$RUNS_PER" --prepare "rm -f $RUNS/Raw/PRES017.nc" \
  --export-csv "$OUT/main.csv" -n main "$(vantor_cmd main)" >/dev/null
rm -f "$RUNS/Raw/PRES017.nc"
(cd "$OUT/jobs/main" && /usr/bin/time -v "$BIN/vantor" < request.req > listing.txt 2> "$OUT/main.time")
peak_kb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$OUT/main.time")
(cd "$OUT/jobs/start" && /usr/bin/time -v "$BIN/vantor" < request.req > listing.txt 2> "$OUT/start.time")
start_kb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$OUT/start.time")
"$BIN/overlay_bench" --benchmark_format=csv 2>/dev/null > "$OUT/overlay.csv"

{
  echo "| job | what | vantor ms | CDO ms | floor ms | CDO / vantor | vantor / floor | vantor less start-up, ms |"
  echo "|---|---|---:|---:|---:|---:|---:|---:|"
  row a "one panel: annual mean, 128 x 64 level 11 onto 96 x 48" "$OUT/a.csv"
  row b "12 monthly passes of that panel" "$OUT/b.csv"
  awk -F, 'NR > 1 { printf "| b | the same, CDO one process per month | | %.1f | | | | |\n", $4 * 1000 }' "$OUT/b12.csv"
  row c "12 three-month seasons across the year boundary" "$OUT/c.csv"
  row d "10-member mean, SD and significance test" "$OUT/d.csv"
  row e "CRU panel, annual and July, 720 x 360 x 12 text" "$OUT/e.csv"
  row f "page of 4 panels x 12 months" "$OUT/f.csv"
  echo
  awk -v s="$START" -v kb="$start_kb" 'BEGIN { printf "vantor start-up and shut-down alone (a request with no panel): median %.1f ms, peak memory %.1f MB.\n", s * 1000, kb / 1024 }'
  awk -F, -v kb="$peak_kb" 'NR > 1 { printf "Main job (examples/sample.req, with the hist2cdf conversion): median %.0f ms; peak memory %.1f MB.\n", $4 * 1000, kb / 1024 }' "$OUT/main.csv"
  echo
  echo "Overlay map build (setmap, Google Benchmark):"
  awk -F, '/BM_SetmapPair/ { gsub(/"/, "", $1); sub(/BM_SetmapPair\//, "", $1); sub(/\//, " x ", $1); printf "  96 x 48 with %-9s %.3f ms\n", $1, $4 / 1000000 * ($5 == "ms" ? 1000000 : 1) }' "$OUT/overlay.csv"
} | tee "$OUT/summary.md"
echo
echo "Machine: $(nproc) CPUs, $(awk -F: '/model name/ { print $2; exit }' /proc/cpuinfo | sed 's/^ *//'), $(date -u +%Y-%m-%d)"
