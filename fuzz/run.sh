#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS on a copy of its seed
# corpus, so the corpus in the repository does not grow.
#
#   fuzz/run.sh SECONDS [TARGET...]
#
# Exits non-zero when a target finds a crash, a leak, a timeout (10 s per
# input) or runs out of memory (2048 MB); the input that did it is kept in
# the artifacts folder named in the report. Prints per target the executions,
# the executions a second and the coverage (libFuzzer's cov: and ft:).
#
# The seed corpus of each target (fuzz/corpus/<target>) is what earlier runs
# found, minimised; fuzz/merge.sh folds a longer run's findings into it.
#
# Environment: FUZZ_BUILD_DIR (build-fuzz), FUZZ_JOBS (targets run at once, 1),
# FUZZ_BUILD_JOBS (compile jobs, nproc), FUZZ_ARTIFACTS (<build dir>/fuzz-artifacts),
# FUZZ_WORK (keep the grown corpora there instead of a temporary folder).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz/run.sh SECONDS [TARGET...]" >&2
  exit 2
fi
SECONDS_EACH=$1
shift
ALL=(request_parser_fuzz site_config_fuzz ccc_file_fuzz cru_file_fuzz stormfilter_fuzz
     observed_map_fuzz model_form_fuzz plot_file_fuzz history_fuzz cf_field_fuzz)
TARGETS=("$@")
((${#TARGETS[@]})) || TARGETS=("${ALL[@]}")

BUILD=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
mkdir -p "$BUILD" && BUILD=$(cd "$BUILD" && pwd)  # the targets run from their own folders
ARTIFACTS=${FUZZ_ARTIFACTS:-$BUILD/fuzz-artifacts}
JOBS=${FUZZ_JOBS:-1}

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DVANTOR_FUZZ=ON -DVANTOR_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$BUILD" -j"${FUZZ_BUILD_JOBS:-$(nproc)}" --target "${TARGETS[@]}"

# The targets' scratch files (each input written out) go to one folder of
# this run, in memory where the system has /dev/shm, removed at the end even
# when a target stopped without removing its own.
SCRATCH_BASE=/dev/shm
[ -w "$SCRATCH_BASE" ] || SCRATCH_BASE=${TMPDIR:-/tmp}
export FUZZ_SCRATCH
FUZZ_SCRATCH=$(mktemp -d "$SCRATCH_BASE/vantor-fuzz-scratch.XXXXXX")
if [ -n "${FUZZ_WORK:-}" ]; then
  WORK=$FUZZ_WORK
  mkdir -p "$WORK"
  trap 'rm -rf "$FUZZ_SCRATCH"' EXIT
else
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/vantor-fuzz-run.XXXXXX")
  trap 'rm -rf "$WORK" "$FUZZ_SCRATCH"' EXIT
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

# Runs one target; its log goes to $WORK/<target>.log, its status to $WORK/<target>.rc.
run_one() {
  local t=$1
  local corpus=$WORK/$t/corpus
  if [ ! -d "$corpus" ]; then
    mkdir -p "$corpus"
    cp "$ROOT/fuzz/corpus/$t/"* "$corpus/" 2>/dev/null || true
  fi
  mkdir -p "$ARTIFACTS/$t"
  local rc=0
  (cd "$WORK/$t" && "$BUILD/fuzz/$t" "$corpus" -max_total_time="$SECONDS_EACH" -timeout=10 \
     -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$ARTIFACTS/$t/") \
    > "$WORK/$t.log" 2>&1 || rc=$?
  echo "$rc" > "$WORK/$t.rc"
}

running=0
for t in "${TARGETS[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if ((running >= JOBS)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-22s %12s %8s %8s %8s  %s\n' target executions exec/s cov ft result
for t in "${TARGETS[@]}"; do
  log=$WORK/$t.log
  rc=$(cat "$WORK/$t.rc" 2>/dev/null || echo 1)
  # A target that stopped before its first report has no figures: "?" then.
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1 || true)
  [ -n "$execs" ] || execs=$({ grep -o '^#[0-9]*' "$log" || true; } | tail -1 | tr -d '#')
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1 || true)
  cov=$({ grep -o 'cov: [0-9]*' "$log" || true; } | tail -1 | cut -d' ' -f2)
  ft=$({ grep -o 'ft: [0-9]*' "$log" || true; } | tail -1 | cut -d' ' -f2)
  result=ok
  if [ "$rc" != 0 ]; then
    failed=1
    result="FAILED (status $rc); inputs in $ARTIFACTS/$t/"
  fi
  printf '%-22s %12s %8s %8s %8s  %s\n' "$t" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$result"
  if [ "$rc" != 0 ]; then
    { grep -E 'ERROR: |SUMMARY: |runtime error|Test unit written|No such file' "$log" || true; } | head -20 |
      sed 's/^/    /'
  fi
done
exit $failed
