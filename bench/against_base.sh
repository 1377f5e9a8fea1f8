#!/usr/bin/env bash
# The jobs of bench/run.sh timed with this tree's vantor and with the vantor of
# an earlier commit, on the same inputs, and history_bench of both: whether a
# change made the model's-own-form jobs slower.
#
#   bench/against_base.sh REV [RUNS]     RUNS: runs per command (default 15)
#
# REV is built from `git archive` in out/bench-base/<REV>/ (RelWithDebInfo,
# -DVANTOR_BENCH=ON as bench/run.sh builds, and -DVANTOR_TESTS=ON for
# history_bench; only vantor, its converter hist2cdf, which the main job
# starts, and history_bench), kept there for the next run; BASE_BUILD_DIR
# names a build of it made elsewhere instead. The inputs and job folders are
# bench/run.sh's (bench/run.sh --prepare). Each job is measured three ways:
#  - hyperfine, the two programs one after the other, medians;
#  - bench/interleave.py, one run of each per round in a shuffled order:
#    medians of the wall time and of the CPU time (user + system), which a
#    shared machine's load moves least;
#  - where valgrind is installed, the instructions each program executes
#    (callgrind, one run each; the converter the main job starts is not
#    counted): the same from run to run, whatever the load.
# Summary: out/bench-base/summary.md.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd -P)
if [ $# -lt 1 ]; then
  echo "usage: bench/against_base.sh REV [RUNS]" >&2
  exit 2
fi
REV=$(git rev-parse --short "$1^{commit}")
RUNS_PER=${2:-15}
BUILD="${VANTOR_BUILD_DIR:-build}"
for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "bench/against_base.sh needs $tool" >&2; exit 1; }
done

OUT="$ROOT/out/bench-base"
mkdir -p "$OUT"
if [ -n "${BASE_BUILD_DIR:-}" ]; then
  BASE=$(cd "$BASE_BUILD_DIR" && pwd -P)
else
  SRC="$OUT/$REV/src"
  BASE="$OUT/$REV/build"
  if [ ! -d "$SRC" ]; then
    mkdir -p "$SRC"
    git archive "$REV" | tar -x -C "$SRC"
  fi
  cmake -S "$SRC" -B "$BASE" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_BENCH=ON -DVANTOR_TESTS=ON >/dev/null
  cmake --build "$BASE" -j4 --target vantor hist2cdf history_bench >/dev/null
fi
bench/run.sh --prepare >/dev/null
# history_bench builds on the tests' support library.
cmake -S . -B "$BUILD" -DVANTOR_TESTS=ON >/dev/null
cmake --build "$BUILD" -j4 --target vantor history_bench >/dev/null
NEW="$ROOT/$BUILD"
JOBS="$ROOT/out/bench/jobs"
RUNS="$ROOT/out/sample-runs"

cmd() { echo "cd $JOBS/$2 && $1/vantor < request.req > listing.txt"; }
median() { awk -F, -v n="$2" 'NR > 1 && $1 == n { print $4 }' "$1"; }
instructions() {  # instructions BUILD JOB: the instructions one run executes
  [ "$2" = main ] && rm -f "$RUNS/Raw/PRES017.nc"
  (cd "$JOBS/$2" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1/vantor" < request.req 2>&1 >/dev/null) |
    awk '/refs:/ { gsub(/,/, "", $NF); print $NF }'
}

rows=()
for j in start a b c d e f main; do
  prep=()
  # The main job converts the run stored in the model's own form each time.
  [ "$j" = main ] && prep=(--prepare "rm -f $RUNS/Raw/PRES017.nc")
  hyperfine --style none --warmup 2 --runs "$RUNS_PER" "${prep[@]}" --export-csv "$OUT/$j.csv" \
    -n base "$(cmd "$BASE" "$j")" -n new "$(cmd "$NEW" "$j")" >/dev/null
  python3 bench/interleave.py --rounds "$RUNS_PER" "${prep[@]}" \
    "new=$(cmd "$NEW" "$j")" "base=$(cmd "$BASE" "$j")" > "$OUT/$j.interleaved"
  # interleave.py's line per command: NAME wall-ms cpu-ms wall-ratio cpu-ratio.
  read -r _ iw_new ic_new _ _ < <(grep '^new ' "$OUT/$j.interleaved")
  read -r _ iw_base ic_base _ _ < <(grep '^base ' "$OUT/$j.interleaved")
  ins_b=0 ins_n=0
  if command -v valgrind >/dev/null; then
    ins_b=$(instructions "$BASE" "$j")
    ins_n=$(instructions "$NEW" "$j")
  fi
  rows+=("$(awk -v j="$j" -v hb="$(median "$OUT/$j.csv" base)" -v hn="$(median "$OUT/$j.csv" new)" \
    -v wb="$iw_base" -v wn="$iw_new" -v cb="$ic_base" -v cn="$ic_new" -v ib="$ins_b" -v inew="$ins_n" 'BEGIN {
    printf "| %s | %.1f | %.1f | %.3f | %.1f | %.1f | %.3f | %.1f | %.1f | %.3f |", j, hb * 1000, hn * 1000, hn / hb,
      wb, wn, wn / wb, cb, cn, cn / cb
    if (ib > 0) printf " %.1f | %.1f | %.4f |", ib / 1e6, inew / 1e6, inew / ib
    printf "\n" }')")
done
rm -f "$RUNS/Raw/PRES017.nc"

# history_bench of both, alternately, each with repetitions: medians.
for k in 1 2 3 4 5; do
  for side in base new; do
    dir=$BASE
    [ "$side" = new ] && dir=$NEW
    "$dir/history_bench" --benchmark_repetitions=7 --benchmark_report_aggregates_only=true \
      --benchmark_format=csv 2>/dev/null | grep '_median"' > "$OUT/history_bench.$side.$k.csv"
  done
done

{
  echo "Base: $REV; new: $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- src || echo ' with changes')."
  echo
  if command -v valgrind >/dev/null; then
    echo "| job | hyperfine base ms | new ms | new / base | interleaved wall base ms | new ms | new / base | CPU base ms | new ms | new / base | instructions base M | new M | new / base |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  else
    echo "| job | hyperfine base ms | new ms | new / base | interleaved wall base ms | new ms | new / base | CPU base ms | new ms | new / base |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  fi
  printf '%s\n' "${rows[@]}"
  echo
  echo "history_bench (Google Benchmark, median of 7 repetitions, the median of five alternating runs; real time):"
  echo
  echo "| benchmark | base | new | new / base |"
  echo "|---|---:|---:|---:|"
  # Per benchmark the median of the five runs' medians (file: name value unit).
  med3() {
    cat "$@" | awk -F, '{ gsub(/"/, "", $1); sub(/_median$/, "", $1); print $1, $3, $5 }' | sort -k1,1 -k2,2g |
      awk '{ n[$1]++; v[$1, n[$1]] = $2; u[$1] = $3 } END { for (k in n) print k, v[k, int((n[k] + 1) / 2)], u[k] }' |
      sort
  }
  join <(med3 "$OUT"/history_bench.base.*.csv) <(med3 "$OUT"/history_bench.new.*.csv) |
    awk '{ printf "| %s | %.3f %s | %.3f %s | %.3f |\n", $1, $2, $3, $4, $5, $4 / $2 }'
} | tee "$OUT/summary.md"
echo
echo "Machine: $(nproc) CPUs, $(awk -F: '/model name/ { print $2; exit }' /proc/cpuinfo | sed 's/^ *//'), $(date -u +%Y-%m-%d), load $(cut -d' ' -f1-3 /proc/loadavg)"
