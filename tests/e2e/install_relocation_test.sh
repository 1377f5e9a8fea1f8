#!/usr/bin/env bash
# An installation moved as a whole keeps working: `cmake --install` into a
# fresh prefix, the prefix moved to another path (another depth too), then
# from there the sample jobs (outputs as pinned, the model-form run converted
# by the installed hist2cdf), the pages and the report; nothing installed
# names the build directory, and the programs read the data of the moved
# prefix.
#
#   install_relocation_test.sh BUILD_DIR WORK_DIR
set -euo pipefail
SRC=$(cd "$(dirname "$0")/../.." && pwd -P)
BUILD=$(cd "$1" && pwd -P)
WORK=$2
rm -rf "$WORK"
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd -P)
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$BUILD" --prefix "$WORK/stage" > "$WORK/install.log"
mkdir -p "$WORK/moved/to/another"
mv "$WORK/stage" "$WORK/moved/to/another/prefix"
P="$WORK/moved/to/another/prefix"

# Everything in its GNU place.
for f in bin/vantor bin/hist2cdf bin/vantor-plot bin/vantor-sample \
         share/vantor/landmask_96x48.txt share/vantor/examples/sample.req \
         share/vantor/examples/sample-seasons.req share/vantor/examples/minimal.req \
         share/man/man1/vantor.1 share/man/man1/vantor-plot.1 share/man/man1/hist2cdf.1 \
         share/man/man1/vantor-sample.1 share/man/man5/vantor.site.5 share/doc/vantor/README.md; do
  [ -f "$P/$f" ] || fail "$f is not installed"
done
for f in vantor hist2cdf vantor-plot vantor-sample; do
  [ -x "$P/bin/$f" ] || fail "bin/$f is not executable"
done

# Nothing installed names the build directory (programs included).
if grep -rlF -- "$BUILD" "$P"; then
  fail "the files above name the build directory $BUILD"
fi

first=$("$P/bin/vantor" --version | head -n 1)
[ "$first" = "vantor 1.0.0" ] || fail "vantor --version says '$first'"

# The sample jobs from an empty folder, with the moved prefix's programs and
# examples: the outputs are the pinned ones.
VANTOR_EXAMPLES_DIR="$P/share/vantor/examples" "$SRC/tests/golden/run_sample_jobs.sh" "$P/bin" "$WORK/jobs"
[ -f "$WORK/jobs/sample-runs/Raw/PRES017.nc" ] || fail "the model-form run was not converted by the installed hist2cdf"

JOB="$WORK/jobs/job"
(cd "$JOB" && "$P/bin/vantor-plot" data_gcm -o plots --html report > plot.log)
[ -s "$JOB/plots/page-1.png" ] || fail "vantor-plot drew no page"
[ -s "$JOB/plots/data_gcm.pdf" ] || fail "vantor-plot wrote no PDF"
grep -q 'page-1.png' "$JOB/report/index.html" || fail "the report names no page"

# Called through a link from elsewhere (a view of the prefix), the programs
# still find their converter and data: the link is resolved to the prefix.
mkdir -p "$WORK/view/bin" "$WORK/linked"
ln -s "$P/bin/vantor" "$WORK/view/bin/vantor"
ln -s "$P/bin/vantor-plot" "$WORK/view/bin/vantor-plot"
(cd "$WORK/linked" && "$WORK/view/bin/vantor" < "$P/share/vantor/examples/minimal.req" > listing.txt) ||
  fail "vantor run through a link failed: $(cat "$WORK/linked/listing.txt")"
(cd "$JOB" && "$WORK/view/bin/vantor-plot" data_gcm -o plots-linked > /dev/null) || fail "vantor-plot through a link failed"

# The data read are the moved prefix's own: with its mask broken, both
# programs that read it say so, naming the file in the moved prefix.
MASK="$P/share/vantor/landmask_96x48.txt"
echo "not a mask" > "$MASK"
if "$P/bin/vantor-sample" "$WORK/broken-runs" > "$WORK/sample.out" 2>&1; then
  fail "vantor-sample ran with a broken installed mask"
fi
grep -qF "$MASK" "$WORK/sample.out" || fail "vantor-sample did not read $MASK: $(cat "$WORK/sample.out")"
if (cd "$JOB" && "$P/bin/vantor-plot" data_gcm -o plots-broken > "$WORK/plot.out" 2>&1); then
  fail "vantor-plot drew with a broken installed mask"
fi
grep -qF "$MASK" "$WORK/plot.out" || fail "vantor-plot did not read $MASK: $(cat "$WORK/plot.out")"

rm -rf "$WORK"
echo "the installation moved from $WORK/stage to $P runs the sample jobs and draws their pages"
