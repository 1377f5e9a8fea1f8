#!/usr/bin/env bash
# conda-build: configure, build and install into $PREFIX, as the Debian package is built.
set -euxo pipefail
cmake ${CMAKE_ARGS} -S . -B build -DVANTOR_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_INSTALL_PREFIX="${PREFIX}" -DCMAKE_INSTALL_LIBDIR=lib
cmake --build build -j"${CPU_COUNT}" --target vantor hist2cdf vantor-plot vantor-sample
cmake --install build --strip
