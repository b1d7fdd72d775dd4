#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Usage: scripts/deps.sh [extra-package...]
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libpng-dev libjpeg62-turbo-dev libgif-dev libgtest-dev
  libcli11-dev nlohmann-json3-dev zlib1g-dev help2man python3-dev pybind11-dev python3-numpy python3-pytest
  python3-dask python3-distributed exfatprogs exfat-fuse liblcms2-dev python3-pil libimage-exiftool-perl
  libjpeg-turbo-progs mypy "$@")
# python3-dask and python3-distributed for pvimage.dask and its tests; exfatprogs and
# exfat-fuse for the tests on a folder blind to case (a FUSE exFAT image, mounted as root);
# python3-pil and libimage-exiftool-perl read back the metadata the outputs keep, in the tests;
# libjpeg-turbo-progs for djpeg, the reference of the tests' scaled and accurate-DCT JPEG decodes;
# mypy checks the Python module's type stubs (mypy --strict over python/tests/typing_use.py)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
