#!/usr/bin/env bash
# Makes the pictures of the program's windows (README, manual) on the simulated module.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --build build -j2 --target zelcanconfig-screenshots
export ZELCAN_KVASER_LIB=$PWD/build/sim/libcanlib-sim.so
export ZELCAN_VECTOR_LIB=$PWD/build/sim/vxlapi/libvxlapi-sim.so
QT_QPA_PLATFORM=offscreen build/tools/screenshots/zelcanconfig-screenshots build/src/app/zelcanconfig \
  "${1:-docs/images}"
