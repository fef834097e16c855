#!/usr/bin/env bash
# Sets up, builds and runs every test; the core tests run once more under ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --build build -j2
ctest --test-dir build --output-on-failure -j2

BUILD_DIR=build-asan scripts/setup.sh -DZELCAN_SANITIZE=ON -DZELCAN_WITH_GUI=OFF
cmake --build build-asan -j2
ctest --test-dir build-asan --output-on-failure -j2 -L core
