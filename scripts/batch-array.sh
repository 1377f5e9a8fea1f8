#!/usr/bin/env bash
# One request of a list per task of a Slurm job array, run with batch.sh.
# See docs/batch.md.
#
#   batch-array.sh --check LIST                          before sbatch
#   batch-array.sh [--site FILE] [--vantor PATH] LIST    in array task i
#
# LIST holds one request path a line; relative paths are taken from the
# working directory. --check reads the whole list and prints the range of
# the array, 0-(lines - 1), for sbatch --array; it refuses (status 2) an
# empty list, a blank line, a request that cannot be read and two lines
# whose requests would run in the same directory, as batch.sh refuses them.
#
# In task i (SLURM_ARRAY_TASK_ID, the only variable read) line i + 1 runs
# with batch.sh as a list of one: in its own directory beside the request,
# with batch.sh's one line and an exit status of 0 (ok) or 1 (failed).
# Every task checks the whole list first: when another line names the same
# directory, the task does not run and fails, naming that line, so that two
# tasks never share a directory (the later one would replace it under the
# earlier one).
# Exit status: 0 ok, 1 failed, 2 bad usage or a bad list.
set -euo pipefail
unset CDPATH

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)
USAGE="usage: batch-array.sh --check LIST | batch-array.sh [--site FILE] [--vantor PATH] LIST"

usage_error() {
  [ -z "${1:-}" ] || echo "batch-array.sh: $1" >&2
  echo "$USAGE" >&2
  exit 2
}

# --site and --vantor go to batch.sh as they are; it checks them.
check=0 to_batch=(--jobs 1)
while [ $# -gt 0 ]; do
  case $1 in
    --check) check=1; shift ;;
    --site|--vantor) [ $# -ge 2 ] || usage_error "$1 needs a value"; to_batch+=("$1" "$2"); shift 2 ;;
    -h|--help) echo "$USAGE"; exit 0 ;;
    --) shift; break ;;
    -*) usage_error "unknown option $1" ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || usage_error "give one list of requests"
list=$1
{ [ -f "$list" ] && [ -r "$list" ]; } || usage_error "cannot read the list $list"
mapfile -t reqs < "$list"
[ "${#reqs[@]}" -gt 0 ] || usage_error "$list names no request"

# The directory each line's request runs in, as batch.sh names it: the
# request's folder with every link resolved, then NAME.out (NAME without
# ".req"). One realpath for the whole list; blank lines are never compared.
folders=()
for req in "${reqs[@]}"; do
  case $req in
    */*) d=${req%/*}; folders+=("${d:-/}") ;;
    *) folders+=(.) ;;
  esac
done
mapfile -t -d '' folders < <(printf '%s\0' "${folders[@]}" | xargs -0 realpath -z -m --)
[ "${#folders[@]}" -eq "${#reqs[@]}" ] || usage_error "cannot resolve the folders of the requests in $list"
keys=()
for i in "${!reqs[@]}"; do
  base=${reqs[$i]##*/}
  keys+=("${folders[$i]%/}/${base%.req}.out")
done

if [ "$check" -eq 1 ]; then
  declare -A seen=()
  for i in "${!reqs[@]}"; do
    req=${reqs[$i]}
    [ -n "$req" ] || usage_error "line $((i + 1)) of $list is blank"
    { [ -f "$req" ] && [ -r "$req" ]; } || usage_error "cannot read the request $req (line $((i + 1)) of $list)"
    key=${keys[$i]}
    [ -z "${seen[$key]:-}" ] \
      || usage_error "lines ${seen[$key]} and $((i + 1)) of $list would both run in $key"
    seen[$key]=$((i + 1))
  done
  echo "0-$((${#reqs[@]} - 1))"
  exit 0
fi

task=${SLURM_ARRAY_TASK_ID:-}
[[ $task =~ ^[0-9]{1,9}$ ]] || usage_error "SLURM_ARRAY_TASK_ID is '$task', not the number of an array task"
i=$((10#$task))
[ "$i" -lt "${#reqs[@]}" ] || usage_error "no line $((i + 1)) in $list (task $i)"
req=${reqs[$i]}
[ -n "$req" ] || usage_error "line $((i + 1)) of $list is blank (task $i)"

for j in "${!reqs[@]}"; do
  if [ "$j" -ne "$i" ] && [ -n "${reqs[$j]}" ] && [ "${keys[$j]}" = "${keys[$i]}" ]; then
    printf '%-14s %4d.%d s  %s -> %s/: %s\n' "FAILED not run" 0 0 "$req" "${keys[$i]}" \
      "line $((j + 1)) of $list (${reqs[$j]}) runs in the same directory; name each request once"
    exit 1
  fi
done

exec "$HERE/batch.sh" "${to_batch[@]}" -- "$req"
