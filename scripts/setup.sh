#!/usr/bin/env bash
# Installs the Debian packages vantor needs to build and test, when missing;
# with --build, only those that building the programs needs.
set -euo pipefail
PACKAGES=(cmake g++ make pkg-config libnetcdf-dev netcdf-bin libgtest-dev libgmock-dev
          libbenchmark-dev libcairo2-dev clang libclang-rt-14-dev libncarg-data cdo parallel
          libudunits2-dev chromium)
# Installing and packaging: manual-page lint, recipe checks, the Debian package.
PACKAGES+=(mandoc python3-yaml dpkg-dev file fonts-dejavu-core)
# The metrics file is read back by pandas, as a scientist would open it.
PACKAGES+=(python3-pandas)
# --build: only what building and running the programs needs (the Apptainer image).
if [ "${1:-}" = "--build" ]; then
  PACKAGES=(cmake g++ make pkg-config libnetcdf-dev libcairo2-dev libudunits2-dev fonts-dejavu-core)
fi
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
