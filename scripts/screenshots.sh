#!/usr/bin/env bash
# Makes the pictures of the program's windows (README, manual) on the simulated module.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --build build -j2 --target zelcanconfig-screenshots
export ZELCAN_KVASER_LIB=$PWD/build/sim/libcanlib-sim.so
export ZELCAN_VECTOR_LIB=$PWD/build/sim/vxlapi/libvxlapi-sim.so
# The pictures show a first start on a common 1600x1000 screen.
QT_QPA_PLATFORM=offscreen:configfile=$PWD/tests/gui/screen-1600x1000.json build/tools/screenshots/zelcanconfig-screenshots build/src/app/zelcanconfig \
  "${1:-docs/images}"
