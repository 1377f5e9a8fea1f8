#!/usr/bin/env bash
# scripts/batch-array.sh, the task of a Slurm job array, run without Slurm:
# each task is the script with SLURM_ARRAY_TASK_ID set, as Slurm starts it.
# A list of distinct requests runs one request a task, each in its own
# directory, with batch.sh's line and status. A list that names one request
# twice (under two spellings) runs neither copy: both tasks fail, naming the
# other line, and leave the directory alone, while the other tasks run; the
# check before sbatch refuses that list. Bad usage ends with status 2.
#
#   batch_array_test.sh BUILD_DIR WORK_DIR
set -euo pipefail
SRC=$(cd "$(dirname "$0")/../.." && pwd -P)
BUILD=$(cd "$1" && pwd -P)
WORK=$2
ARRAY="$SRC/scripts/batch-array.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$WORK"
mkdir -p "$WORK/jobs a" "$WORK/jobs b"
WORK=$(cd "$WORK" && pwd -P)
cd "$WORK"
# Requests that need no history file, and one that fails (an empty slot).
cp "$SRC/examples/minimal.req" "jobs a/one.req"
cp "$SRC/examples/minimal.req" "jobs b/two.req"
printf '  pa\n   1 77  1  1  1  1  0 TS\ncint=5\n*\n==========\n' > "jobs b/missing run.req"

# Runs task TASK of LIST as Slurm would, with no other Slurm variable set;
# sets out, err and status.
task() {  # task TASK LIST [OPTION...]
  local id=$1 list=$2
  shift 2
  status=0
  out=$(env -u SLURM_JOB_ID -u SLURM_ARRAY_JOB_ID SLURM_ARRAY_TASK_ID="$id" \
        "$ARRAY" --vantor "$BUILD/vantor" "$@" "$list" 2> "$WORK/err") || status=$?
  err=$(cat "$WORK/err")
}

# Distinct requests: one task each, batch.sh's line and status.
printf '%s\n' "jobs a/one.req" "$WORK/jobs b/two.req" "jobs b/missing run.req" > distinct.txt
[ "$("$ARRAY" --check distinct.txt)" = "0-2" ] || fail "--check of three distinct requests does not print 0-2"
task 0 distinct.txt
[ "$status" -eq 0 ] || fail "task 0: exit status $status: $out $err"
[[ $out =~ ^ok\ +[0-9]+\.[0-9]\ s\ \  && $out == *"  jobs a/one.req -> $WORK/jobs a/one.out/" ]] \
  || fail "task 0 printed: $out"
{ [ -f "jobs a/one.out/.vantor-batch" ] && [ -f "jobs a/one.out/data_gcm" ]; } || fail "task 0 left no run in jobs a/one.out"
task 1 distinct.txt
{ [ "$status" -eq 0 ] && [[ $out == "ok "*" -> $WORK/jobs b/two.out/" ]]; } || fail "task 1 ($status): $out"
task 2 distinct.txt
[ "$status" -eq 1 ] || fail "task 2, a failing request: exit status $status, expected 1"
[[ $out == "FAILED exit 1 "*" -> $WORK/jobs b/missing run.out/: *** Error: history read of run 77: catalogue slot 77 is empty"* ]] \
  || fail "task 2 printed: $out"
# --site reaches batch.sh.
printf 'runtag = t\n' > other.site
task 1 distinct.txt --site "$WORK/other.site"
{ [ "$status" -eq 0 ] && cmp -s other.site "jobs b/two.out/vantor.site"; } || fail "--site was not handed to batch.sh"

# One request named twice, as "jobs a/one.req" and through "jobs b/../jobs a":
# the two tasks refuse to run, whatever their order, and leave the directory
# of the earlier run as it was; the task between them runs.
echo "earlier run" > "jobs a/one.out/notes"
printf '%s\n' "jobs a/one.req" "jobs b/two.req" "./jobs b/../jobs a/one.req" > twice.txt
for pair in "0 3 ./jobs b/../jobs a/one.req" "2 1 jobs a/one.req"; do
  read -r id other_line other <<< "$pair"
  task "$id" twice.txt
  [ "$status" -eq 1 ] || fail "duplicate task $id: exit status $status, expected 1"
  [[ $out == "FAILED not run "*" -> $WORK/jobs a/one.out/: line $other_line of twice.txt ($other) runs in the same directory; name each request once" ]] \
    || fail "duplicate task $id printed: $out"
done
[ "$(cat "jobs a/one.out/notes")" = "earlier run" ] || fail "a refused task touched the directory"
# Both at once, as Slurm may start them: still neither runs.
status=0
(task 0 twice.txt; echo "$status") > t0 & (task 2 twice.txt; echo "$status") > t2 & wait
{ [ "$(tail -n 1 t0)" = 1 ] && [ "$(tail -n 1 t2)" = 1 ]; } || fail "duplicate tasks started together did not both fail"
[ "$(cat "jobs a/one.out/notes")" = "earlier run" ] || fail "duplicate tasks started together touched the directory"
task 1 twice.txt
[ "$status" -eq 0 ] || fail "the task of a distinct request in a list with a duplicate did not run: $out"
# The check before sbatch refuses the list.
status=0
err=$("$ARRAY" --check twice.txt 2>&1 > /dev/null) || status=$?
[ "$status" -eq 2 ] || fail "--check of a list with a duplicate: exit status $status, expected 2"
[[ $err == *"lines 1 and 3 of twice.txt would both run in $WORK/jobs a/one.out"* ]] || fail "--check said: $err"

# Bad usage: status 2 and the usage line, nothing run.
printf '%s\n' "jobs a/one.req" "" > blank.txt
rm -rf "jobs a/one.out"
for args in "task 3 distinct.txt" "task x distinct.txt" "task '' distinct.txt" "task 1 blank.txt" \
            "task 0 no-such.txt" "check blank.txt" "check distinct.txt extra" "check no-such.txt"; do
  case $args in
    task*) eval "task ${args#task }" ;;
    check*) status=0; err=$(eval "\"\$ARRAY\" --check ${args#check }" 2>&1 > /dev/null) || status=$? ;;
  esac
  [ "$status" -eq 2 ] || fail "$args: exit status $status, expected 2"
  grep -q '^usage: batch-array.sh' <<< "$err" || fail "$args: no usage line in: $err"
done
status=0
out=$(env -u SLURM_ARRAY_TASK_ID "$ARRAY" distinct.txt 2>&1) || status=$?
{ [ "$status" -eq 2 ] && [[ $out == *"SLURM_ARRAY_TASK_ID is ''"* ]]; } || fail "no task number: $status $out"
[ ! -e "jobs a/one.out" ] || fail "a refused command line ran a request"

echo "batch-array.sh: one request a task; a request named twice runs in no task"
