#!/usr/bin/env bash
# Sets up, builds and runs every test; the core tests run once more under ASan and UBSan, and
# every fuzz target runs briefly.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --build build -j2
ctest --test-dir build --output-on-failure -j2

BUILD_DIR=build-asan scripts/setup.sh -DZELCAN_SANITIZE=ON -DZELCAN_WITH_GUI=OFF
cmake --build build-asan -j2
ctest --test-dir build-asan --output-on-failure -j2 -L core

# The fuzz targets (clang++ with libFuzzer), each for a few seconds on its seed corpus.
BUILD_DIR=build-fuzz BUILD_TYPE=RelWithDebInfo scripts/setup.sh -DZELCAN_FUZZ=ON -DZELCAN_WITH_GUI=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz -j2
ctest --test-dir build-fuzz --output-on-failure -L fuzz
