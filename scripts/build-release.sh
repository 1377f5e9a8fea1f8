#!/usr/bin/env bash
# Builds the four programs for installing or packaging, without the tests:
#
#   scripts/build-release.sh BUILD_DIR [CMAKE_ARGS...]
#
# then `cmake --install BUILD_DIR --prefix PREFIX --strip`, or
# `cd BUILD_DIR && cpack -G DEB`. The same steps build the Debian package in
# CI and the Apptainer image (packaging/apptainer/vantor.def). Parallel jobs:
# VANTOR_JOBS, default the number of cores.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: scripts/build-release.sh BUILD_DIR [CMAKE_ARGS...]" >&2; exit 2; }
SRC=$(cd "$(dirname "$0")/.." && pwd -P)
BUILD=$1
shift
cmake -S "$SRC" -B "$BUILD" -DVANTOR_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$BUILD" -j"${VANTOR_JOBS:-$(nproc)}" --target vantor hist2cdf vantor-plot vantor-sample
