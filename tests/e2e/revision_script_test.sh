#!/usr/bin/env bash
# cmake/revision.cmake names the revision `vantor --version` reports: the
# packager's value first, else git describe of a checkout (dirty when a
# tracked file is changed), else the commit a `git archive` tarball recorded,
# else none; characters that could break the C string are dropped, and an
# unchanged revision leaves the header as it was.
#
#   revision_script_test.sh WORK_DIR
set -euo pipefail
SRC=$(cd "$(dirname "$0")/../.." && pwd -P)
WORK=$1
rm -rf "$WORK"
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd -P)
fail() { echo "FAIL: $*"; exit 1; }
revision() {  # revision SOURCE_DIR [REVISION]: the header's value
  cmake -DSOURCE_DIR="$1" -DOUTPUT="$WORK/rev.h" -DREVISION="${2:-}" -P "$SRC/cmake/revision.cmake"
  sed -n 's/^#define VANTOR_REVISION "\(.*\)"$/\1/p' "$WORK/rev.h"
}

# A tarball of a checkout without git: the placeholder unexpanded is no revision.
mkdir -p "$WORK/plain/cmake"
cp "$SRC/cmake/archive-revision.txt" "$WORK/plain/cmake/"
[ "$(revision "$WORK/plain")" = "" ] || fail "an unexpanded placeholder gave a revision"
# What git archive wrote.
echo "abc1234" > "$WORK/plain/cmake/archive-revision.txt"
[ "$(revision "$WORK/plain")" = "abc1234" ] || fail "the archived revision was not taken"
# The packager's value wins, cleaned of quotes and blanks.
[ "$(revision "$WORK/plain" 'v1.0 "x";')" = "v1.0x" ] || fail "REVISION was not taken as a safe word"

# A git checkout: describe, then -dirty once a tracked file changes.
if command -v git > /dev/null; then
  g="$WORK/checkout"
  mkdir -p "$g/cmake"
  cp "$SRC/cmake/archive-revision.txt" "$g/cmake/"
  git -C "$g" init -q
  git -C "$g" -c user.name=t -c user.email=t@t add .
  git -C "$g" -c user.name=t -c user.email=t@t commit -q -m one
  head=$(git -C "$g" rev-parse --short HEAD)
  [ "$(revision "$g")" = "$head" ] || fail "checkout gave '$(revision "$g")', not $head"
  # Unchanged: the header is not written again.
  touch -d '2000-01-01' "$WORK/rev.h"
  revision "$g" > /dev/null
  [ "$(stat -c %Y "$WORK/rev.h")" = "$(date -d 2000-01-01 +%s)" ] || fail "an unchanged revision rewrote the header"
  echo changed >> "$g/cmake/archive-revision.txt"
  [ "$(revision "$g")" = "$head-dirty" ] || fail "a changed checkout gave '$(revision "$g")'"
fi
rm -rf "$WORK"
echo "revision.cmake: packager's value, checkout, tarball and none as expected"
