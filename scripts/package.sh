#!/usr/bin/env bash
# Installs what the build needs, builds the programs in release form and makes the Debian package
# build-release/zelcanconfig_<version>_amd64.deb.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=build-release BUILD_TYPE=Release scripts/setup.sh
cmake --build build-release -j2
(cd build-release && cpack -G DEB)
ls build-release/zelcanconfig_*_amd64.deb
