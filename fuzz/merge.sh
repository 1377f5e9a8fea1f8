#!/usr/bin/env bash
# Folds what a longer fuzz run found into the seed corpora kept here, so that
# the next run (CI's included) starts where that one ended.
#
#   fuzz/merge.sh GROWN [TARGET...]
#
# GROWN is the FUZZ_WORK folder of a fuzz/run.sh run (a <target>/corpus folder
# per target). The seeds with names of their own (hand-made ones and the
# inputs of findings) stay as they are; the rest of fuzz/corpus/<target> is
# replaced by libFuzzer's minimal merge (-merge=1) of the old corpus and the
# grown one: the fewest inputs that cover what all of them cover, added after
# the named seeds. Uses the targets of FUZZ_BUILD_DIR (build-fuzz) as built by
# fuzz/run.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

if [ $# -lt 1 ] || [ ! -d "$1" ]; then
  echo "usage: fuzz/merge.sh GROWN [TARGET...]" >&2
  exit 2
fi
GROWN=$(cd "$1" && pwd)
shift
TARGETS=("$@")
if ((${#TARGETS[@]} == 0)); then
  for d in "$ROOT"/fuzz/corpus/*/; do TARGETS+=("$(basename "$d")"); done
fi
BUILD=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}

printf '%-22s %8s %10s\n' target inputs bytes
for t in "${TARGETS[@]}"; do
  seeds=$ROOT/fuzz/corpus/$t
  [ -d "$GROWN/$t/corpus" ] || { echo "$t: no $GROWN/$t/corpus" >&2; exit 1; }
  work=$(mktemp -d "${TMPDIR:-/tmp}/vantor-fuzz-merge.XXXXXX")
  mkdir "$work/out" "$work/old"
  # libFuzzer names the inputs it keeps by their SHA-1: those are replaced.
  for f in "$seeds"/*; do
    [ -f "$f" ] || continue
    if [[ $(basename "$f") =~ ^[0-9a-f]{40}$ ]]; then cp "$f" "$work/old/"; else cp "$f" "$work/out/"; fi
  done
  (cd "$work" && "$BUILD/fuzz/$t" -merge=1 "$work/out" "$work/old" "$GROWN/$t/corpus" > "$work/merge.log" 2>&1) || {
    echo "$t: merge failed; see $work/merge.log" >&2
    exit 1
  }
  find "$seeds" -maxdepth 1 -type f -regextype posix-extended -regex '.*/[0-9a-f]{40}' -delete
  cp -n "$work/out/"* "$seeds/"
  rm -rf "$work"
  printf '%-22s %8s %10s\n' "$t" "$(find "$seeds" -type f | wc -l)" "$(du -sb "$seeds" | cut -f1)"
done
