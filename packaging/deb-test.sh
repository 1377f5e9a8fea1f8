#!/usr/bin/env bash
# The Debian package, end to end: built from the checkout with CPack
# (scripts/build-release.sh, then `cpack -G DEB`), installed with apt-get,
# run (`vantor --version`, the sample jobs from an empty folder with
# vantor-sample, outputs as pinned, and the pages), then removed, leaving
# none of its files behind.
#
#   packaging/deb-test.sh [BUILD_DIR]      (default build-deb, in the checkout)
#
# Needs root or sudo: it installs into /usr and removes what it installed.
set -euo pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd -P)
cd "$SRC"
BUILD=${1:-build-deb}
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
fail() { echo "FAIL: $*"; exit 1; }
installed() { dpkg-query -W -f='${Status}' vantor 2>/dev/null | grep -q "install ok installed"; }

scripts/build-release.sh "$BUILD"
rm -f "$BUILD"/vantor_*.deb
(cd "$BUILD" && cpack -G DEB)
debs=("$BUILD"/vantor_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack wrote no single vantor_*.deb in $BUILD"
deb=${debs[0]}
dpkg-deb --info "$deb"

# The libraries come from dpkg-shlibdeps, the font by hand.
depends=$(dpkg-deb -f "$deb" Depends)
for need in libnetcdf libcairo2 libudunits2 libc6 libstdc++6 fonts-dejavu-core; do
  grep -q "$need" <<< "$depends" || fail "Depends: $depends names no $need"
done
files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
for f in /usr/bin/vantor /usr/bin/hist2cdf /usr/bin/vantor-plot /usr/bin/vantor-sample \
         /usr/share/vantor/landmask_96x48.txt /usr/share/vantor/examples/sample.req \
         /usr/share/man/man1/vantor.1 /usr/share/man/man5/vantor.site.5; do
  grep -qxF "$f" <<< "$files" || fail "the package holds no $f"
done

if installed; then $SUDO apt-get remove -y vantor; fi
(cd "$BUILD" && $SUDO apt-get install -y ./vantor_*.deb)
installed || fail "vantor is not installed"
[ "$(command -v vantor)" = /usr/bin/vantor ] || fail "vantor on the PATH is $(command -v vantor)"

vantor --version
[ "$(vantor --version | head -n 1)" = "vantor $(dpkg-deb -f "$deb" Version)" ] || fail "vantor --version names another version"
if git -C "$SRC" rev-parse --short HEAD > /dev/null 2>&1; then
  vantor --version | sed -n 2p | grep -q "^git revision .*$(git -C "$SRC" rev-parse --short HEAD)" ||
    fail "vantor --version names no revision $(git -C "$SRC" rev-parse --short HEAD)"
fi

# The sample jobs from an empty folder, as a user would run them: the run set
# written by vantor-sample, the model-form run converted by the installed
# hist2cdf, the requests from /usr/share/vantor/examples.
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
VANTOR_EXAMPLES_DIR=/usr/share/vantor/examples "$SRC/tests/golden/run_sample_jobs.sh" /usr/bin "$WORK/jobs"
[ -f "$WORK/jobs/sample-runs/Raw/PRES017.nc" ] || fail "the model-form run was not converted"
(cd "$WORK/jobs/job" && vantor-plot data_gcm -o plots --html report > /dev/null)
[ -s "$WORK/jobs/job/plots/page-1.png" ] && [ -s "$WORK/jobs/job/report/index.html" ] || fail "vantor-plot drew nothing"

$SUDO apt-get remove -y vantor
! installed || fail "vantor is still installed"
while IFS= read -r f; do
  [ ! -e "$f" ] || fail "$f is left after apt-get remove"
done <<< "$files"
[ ! -e /usr/share/vantor ] || fail "/usr/share/vantor is left after apt-get remove"
echo "the Debian package $(basename "$deb") installs, runs the sample jobs and is removed cleanly"
