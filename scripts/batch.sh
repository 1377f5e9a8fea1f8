#!/usr/bin/env bash
# Runs many requests at once, each in a working directory of its own, over
# the machine's cores (GNU parallel, else xargs -P). See docs/batch.md.
#
#   scripts/batch.sh [--site FILE] [--jobs N] [--vantor PATH] REQ...
#
# The request DIR/NAME.req runs in DIR/NAME.out/ (a request without ".req"
# runs in DIR/NAME.out/ as well, NAME being its whole file name). That
# directory gets the site file (--site FILE, else the vantor.site beside the
# request, else none) as vantor.site, the program's standard output as
# listing.txt and its standard error as stderr.txt (when not empty), and the
# outputs of the run. A file .vantor-batch marks it as made here: an old
# directory with that mark is replaced, anything else at that path is left
# alone and the request fails without running.
#
# One line per request, as each one ends:
#   ok               0.9 s  REQ -> OUTDIR/
#   FAILED exit N    0.1 s  REQ -> OUTDIR/: MESSAGE
#   FAILED not run   0.0 s  REQ -> OUTDIR/: WHY
# Exit status: the number of failed requests (at most 125), 2 for bad usage.
set -euo pipefail
unset CDPATH

SELF=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)/$(basename "${BASH_SOURCE[0]}")
MARK=.vantor-batch
USAGE="usage: batch.sh [--site FILE] [--jobs N] [--vantor PATH] REQ..."

# The last line of FILE that is not blank, without its leading blanks.
last_line() {
  [ -f "$1" ] || return 0
  awk 'NF { l = $0 } END { sub(/^[ \t]+/, "", l); print l }' "$1"
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# One request (run by parallel or xargs, in the caller's directory): prints
# its one line and exits 0; the line says whether it worked.
run_one() {
  local vantor=$1 site=$2 req=$3
  local dir base wd t0 status=0 msg=""
  t0=$(now_ms)
  dir=$(dirname -- "$req")
  base=$(basename -- "$req")
  wd="$dir/${base%.req}.out"

  finish() {  # finish STATUS MESSAGE
    local ms shown
    ms=$(($(now_ms) - t0))
    shown=$wd
    [ -d "$wd" ] && shown=$(cd -- "$wd" && pwd)
    if [ "$1" = ok ]; then
      printf '%-14s %4d.%d s  %s -> %s/\n' ok $((ms / 1000)) $((ms % 1000 / 100)) "$req" "$shown"
    else
      printf '%-14s %4d.%d s  %s -> %s/: %s\n' "FAILED $1" $((ms / 1000)) $((ms % 1000 / 100)) \
        "$req" "$shown" "${2:-(no message)}"
    fi
    exit 0
  }

  # Replace an old directory only when it carries our mark; a symbolic link
  # is never followed.
  if [ -L "$wd" ]; then
    finish "not run" "$wd is a symbolic link, not a directory made by batch.sh; left as it is"
  elif [ -e "$wd" ] && ! { [ -d "$wd" ] && [ -f "$wd/$MARK" ]; }; then
    finish "not run" "$wd exists and was not made by batch.sh (no $MARK in it); left as it is"
  fi
  if [ -e "$wd" ]; then
    local old
    old=$(mktemp -d "$dir/.${base%.req}.out.old.XXXXXX" 2>&1) || finish "not run" "$old"
    msg=$(mv -- "$wd" "$old/" 2>&1) || finish "not run" "$msg"
    rm -rf -- "$old" || finish "not run" "cannot remove the old $wd (moved to $old)"
  fi
  msg=$(mkdir -- "$wd" 2>&1) || finish "not run" "$msg"
  printf 'made by scripts/batch.sh for %s\n' "$req" > "$wd/$MARK" || finish "not run" "cannot write $wd/$MARK"
  if [ -n "$site" ]; then
    msg=$(cp -- "$site" "$wd/vantor.site" 2>&1) || finish "not run" "$msg"
  elif [ -f "$dir/vantor.site" ]; then
    msg=$(cp -- "$dir/vantor.site" "$wd/vantor.site" 2>&1) || finish "not run" "$msg"
  fi

  (cd -- "$wd" && exec "$vantor") < "$req" > "$wd/listing.txt" 2> "$wd/stderr.txt" || status=$?
  [ -s "$wd/stderr.txt" ] || rm -f -- "$wd/stderr.txt"
  [ "$status" -eq 0 ] && finish ok
  msg=$(last_line "$wd/listing.txt")
  [ -n "$msg" ] || msg=$(last_line "$wd/stderr.txt")
  finish "exit $status" "$msg"
}

if [ "${1:-}" = --run-one ]; then  # internal: one request, see run_one
  shift
  run_one "$@"
fi

usage_error() {
  [ -z "${1:-}" ] || echo "batch.sh: $1" >&2
  echo "$USAGE" >&2
  exit 2
}

site="" jobs="" vantor=""
while [ $# -gt 0 ]; do
  case $1 in
    --site) [ $# -ge 2 ] || usage_error "--site needs a file"; site=$2; shift 2 ;;
    --jobs) [ $# -ge 2 ] || usage_error "--jobs needs a number"; jobs=$2; shift 2 ;;
    --vantor) [ $# -ge 2 ] || usage_error "--vantor needs a path"; vantor=$2; shift 2 ;;
    -h|--help) echo "$USAGE"; exit 0 ;;
    --) shift; break ;;
    -*) usage_error "unknown option $1" ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || usage_error "no request given"
if [ -z "$jobs" ]; then
  jobs=$(nproc)
elif ! [[ $jobs =~ ^[0-9]{1,6}$ ]] || [ "$((10#$jobs))" -eq 0 ]; then
  usage_error "--jobs takes a whole number above 0, not '$jobs'"
fi
jobs=$((10#$jobs))
[ -n "$vantor" ] || vantor="$(dirname "$SELF")/../build/vantor"
{ [ -f "$vantor" ] && [ -x "$vantor" ]; } || usage_error "no vantor program at $vantor (build it, or name it with --vantor)"
vantor=$(cd "$(dirname -- "$vantor")" && pwd -P)/$(basename -- "$vantor")
if [ -n "$site" ]; then
  { [ -f "$site" ] && [ -r "$site" ]; } || usage_error "cannot read the site file $site"
  site=$(cd "$(dirname -- "$site")" && pwd -P)/$(basename -- "$site")
fi

# Every request must be readable, and no two may share a working directory.
declare -A seen=()
for req in "$@"; do
  { [ -f "$req" ] && [ -r "$req" ]; } || usage_error "cannot read the request $req"
  base=$(basename -- "$req")
  key="$(cd "$(dirname -- "$req")" && pwd -P)/${base%.req}.out"
  [ -z "${seen[$key]:-}" ] || usage_error "$req and ${seen[$key]} would both run in $key"
  seen[$key]=$req
done

# The workers are this script again (--run-one); the program, the site file
# and the script reach them through the environment, so that GNU parallel
# sees no path of theirs in its command (it would expand a "{}" in one).
export BATCH_SELF=$SELF BATCH_VANTOR=$vantor BATCH_SITE=$site
# shellcheck disable=SC2016  # expanded by the worker's shell
WORKER='exec "$BASH" "$BATCH_SELF" --run-one "$BATCH_VANTOR" "$BATCH_SITE" "$1"'
runner() {
  if command -v parallel > /dev/null 2>&1; then
    printf '%s\0' "$@" | parallel -0 -q -j "$jobs" "$BASH" -c "$WORKER" batch {}
  else
    printf '%s\0' "$@" | xargs -0 -n 1 -P "$jobs" "$BASH" -c "$WORKER" batch
  fi
}

# A request counts as done only on its "ok" line: one whose worker died
# without a line counts as failed.
ok=0
while IFS= read -r line; do
  printf '%s\n' "$line"
  case $line in ok\ *) ok=$((ok + 1)) ;; esac
done < <(runner "$@")
failed=$(($# - ok))
exit $((failed > 125 ? 125 : failed))
