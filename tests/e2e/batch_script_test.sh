#!/usr/bin/env bash
# scripts/batch.sh on the two sample requests and one that fails (it names an
# empty catalogue slot), all below directories whose names hold blanks and
# braces: one line per request, the failure's message, exit status 1, each
# request's directory made beside it, and outputs equal to a plain serial run.
# Run once with GNU parallel and once with the xargs -P fallback (parallel
# hidden from PATH). Then: an old directory of batch.sh is replaced, anything
# else at that path is left untouched, and bad usage ends with status 2.
#
#   batch_script_test.sh BUILD_DIR WORK_DIR
set -euo pipefail
SRC=$(cd "$(dirname "$0")/../.." && pwd -P)
BUILD=$(cd "$1" && pwd -P)
WORK=$2
BATCH="$SRC/scripts/batch.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }
# The one line of the output OUT that reports the request REQ.
line_for() {  # line_for OUT REQ
  grep -F "  $2 -> " <<< "$1" || true
}

rm -rf "$WORK"
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd -P)
RUNS="$WORK/sample-runs"
"$BUILD/vantor-sample" "$RUNS" > /dev/null
# PRES017 is stored only in the model's own form: both sample requests read it,
# so the parallel runs convert it at the same time.
rm -f "$RUNS/Raw/PRES017.nc"

# The plain serial run of both requests, as scripts/sample-demo.sh does it.
# Only read after the batch runs, so that the conversion above happens there.
serial_run() {
  mkdir -p "$WORK/serial/seasons"
  cp "$RUNS/vantor.site" "$WORK/serial/"
  { cat "$RUNS/vantor.site"; echo "lseas3          = on"; } > "$WORK/serial/seasons/vantor.site"
  (cd "$WORK/serial" && "$BUILD/vantor" < "$SRC/examples/sample.req" > listing.txt)
  (cd "$WORK/serial/seasons" && "$BUILD/vantor" < "$SRC/examples/sample-seasons.req" > listing.txt)
}

# The requests, each next to the site file it needs.
setup_requests() {  # setup_requests DIR
  mkdir -p "$1/main job" "$1/season job"
  cp "$RUNS/vantor.site" "$1/main job/"
  { cat "$RUNS/vantor.site"; echo "lseas3          = on"; } > "$1/season job/vantor.site"
  cp "$SRC/examples/sample.req" "$1/main job/sample.req"
  cp "$SRC/examples/sample-seasons.req" "$1/season job/sample-seasons.req"
  printf '  pa\n   1 77  1  1  1  1  0 TS\ncint=5\n*\n==========\n' > "$1/main job/missing run.req"
}

# The files every sample run writes and that must not depend on how it ran.
compared_files() {  # compared_files DIR
  (cd "$1" && find . -maxdepth 1 -type f \( -name data_gcm -o -name out_gcm -o -name fort.111 \
      -o -name 'data_icedrive_*' -o -name '*.gcm.*' \) | LC_ALL=C sort)
}

same_outputs() {  # same_outputs BATCH_DIR SERIAL_DIR
  local a b
  a=$(compared_files "$1")
  b=$(compared_files "$2")
  [ "$a" = "$b" ] || fail "$1 holds other output files than $2: $(diff <(echo "$a") <(echo "$b") || true)"
  { grep -qx './data_gcm' <<< "$a" && grep -qx './out_gcm' <<< "$a"; } || fail "no data_gcm or out_gcm in $1"
  while IFS= read -r f; do
    cmp -s "$1/$f" "$2/$f" || fail "$1/$f differs from the serial run's"
  done <<< "$a"
}

# Runs the three requests with the given PATH; checks the lines and the files.
check_batch() {  # check_batch NAME PATH
  # Blanks and braces (GNU parallel's replacement strings) in every path.
  local dir="$WORK/$1 runs {}" out status=0
  setup_requests "$dir"
  out=$(cd "$dir" && PATH=$2 "$BATCH" --vantor "$BUILD/vantor" \
        "main job/sample.req" "season job/sample-seasons.req" "main job/missing run.req") || status=$?
  printf '%s\n' "$out"
  [ "$status" -eq 1 ] || fail "$1: exit status $status, expected 1 (one failed request)"
  [ "$(wc -l <<< "$out")" -eq 3 ] || fail "$1: expected 3 lines"
  local line
  line=$(line_for "$out" "main job/sample.req")
  [[ $line =~ ^ok\ +[0-9]+\.[0-9]\ s\ \  && $line == *" -> $dir/main job/sample.out/" ]] \
    || fail "$1: no ok line for sample.req"
  line=$(line_for "$out" "season job/sample-seasons.req")
  [[ $line =~ ^ok\ +[0-9]+\.[0-9]\ s\ \  && $line == *" -> $dir/season job/sample-seasons.out/" ]] \
    || fail "$1: no ok line for sample-seasons.req"
  line=$(line_for "$out" "main job/missing run.req")
  [[ $line =~ ^FAILED\ exit\ 1\ +[0-9]+\.[0-9]\ s\ \  ]] || fail "$1: the failed request is not reported as FAILED exit 1"
  [[ $line == *" -> $dir/main job/missing run.out/: *** Error: history read of run 77: catalogue slot 77 is empty"* ]] \
    || fail "$1: the failed request's line lacks its directory or the program's message"
  local d
  for d in "main job/sample.out" "season job/sample-seasons.out" "main job/missing run.out"; do
    [ -f "$dir/$d/.vantor-batch" ] || fail "$1: $d was not made next to its request"
    [ -f "$dir/$d/listing.txt" ] || fail "$1: no listing in $d"
  done
  cmp -s "$dir/season job/vantor.site" "$dir/season job/sample-seasons.out/vantor.site" \
    || fail "$1: the site file beside the request was not copied in"
  [ -d "$WORK/serial" ] || serial_run
  same_outputs "$dir/main job/sample.out" "$WORK/serial"
  same_outputs "$dir/season job/sample-seasons.out" "$WORK/serial/seasons"
}

if command -v parallel > /dev/null; then
  check_batch parallel "$PATH"
else
  echo "GNU parallel is not installed: only the xargs -P fallback is tried"
fi
# The same PATH without GNU parallel: a directory of links to every other command.
NOPAR="$WORK/path-without-parallel"
mkdir -p "$NOPAR"
IFS=: read -r -a path_dirs <<< "$PATH"
for p in "${path_dirs[@]}"; do
  # Names met before in PATH stay as they are (ln refuses them), as in a lookup.
  if [ -d "$p" ]; then ln -s "$p"/* "$NOPAR"/ 2> /dev/null || true; fi
done
rm -f "$NOPAR/parallel"
[ -e "$NOPAR/xargs" ] || fail "no xargs in PATH"
! PATH=$NOPAR command -v parallel > /dev/null || fail "parallel is still found"
check_batch xargs "$NOPAR"

# An old directory of batch.sh is replaced as a whole; one it did not make is
# left as it was and its request fails without running; so is a symbolic link.
# The site file named with --site is the one copied in.
dir="$WORK/xargs runs {}/main job"
touch "$dir/missing run.out/stale file"
mkdir "$dir/kept.out" && echo mine > "$dir/kept.out/notes"
cp "$dir/missing run.req" "$dir/kept.req"
ln -s "kept.out" "$dir/linked.out"
cp "$dir/missing run.req" "$dir/linked.req"
status=0
printf 'runtag          = other\n' > "$WORK/other.site"
out=$(cd "$dir" && "$BATCH" --vantor "$BUILD/vantor" --jobs 2 --site "$WORK/other.site" \
      "missing run.req" kept.req linked.req) || status=$?
printf '%s\n' "$out"
[ "$status" -eq 3 ] || fail "three failed requests: exit status $status, expected 3"
[ ! -e "$dir/missing run.out/stale file" ] || fail "the old directory was not replaced"
[ -z "$(find "$dir" -maxdepth 1 -name '.*.old.*')" ] || fail "the old directory was left beside the new one"
[ -f "$dir/missing run.out/.vantor-batch" ] || fail "the replaced directory lacks its mark"
cmp -s "$WORK/other.site" "$dir/missing run.out/vantor.site" || fail "the site file of --site was not copied in"
{ [ "$(ls -A "$dir/kept.out")" = notes ] && [ "$(cat "$dir/kept.out/notes")" = mine ]; } \
  || fail "a directory batch.sh did not make was changed"
[ -L "$dir/linked.out" ] || fail "a symbolic link in the way was changed"
line=$(line_for "$out" kept.req)
[[ $line == "FAILED not run "* && $line == *"kept.out exists and was not made by batch.sh"* ]] \
  || fail "the request whose directory is in the way is not reported"
line=$(line_for "$out" linked.req)
[[ $line == "FAILED not run "* && $line == *"linked.out is a symbolic link"* ]] \
  || fail "the request whose path is a symbolic link is not reported"
# Bad usage: status 2, a usage line, and nothing run.
for args in "" "--jobs 0 kept.req" "--bogus kept.req" "no-such.req" "--site" \
            "kept.req ./kept.req"; do
  status=0
  # shellcheck disable=SC2086  # the arguments are split on purpose
  err=$(cd "$dir" && "$BATCH" --vantor "$BUILD/vantor" $args 2>&1 >/dev/null) || status=$?
  [ "$status" -eq 2 ] || fail "batch.sh $args: exit status $status, expected 2"
  grep -q '^usage: batch.sh' <<< "$err" || fail "batch.sh $args: no usage line"
done
[ "$(ls -A "$dir/kept.out")" = notes ] || fail "a refused command line touched a directory"

rm -rf "$RUNS" "$NOPAR"  # large, and written anew by the next run
echo "batch.sh: parallel runs equal the serial ones; failures reported and counted"
