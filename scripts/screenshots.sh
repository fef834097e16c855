#!/usr/bin/env bash
# Makes the pictures of the program's windows (README, manual) on the simulated module: a first
# start on a common 1600x1000 screen (docs/images) and on a small 1024x768 one (docs/images/1024x768).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --build build -j2 --target zelcanconfig-screenshots
export ZELCAN_KVASER_LIB=$PWD/build/sim/libcanlib-sim.so
export ZELCAN_VECTOR_LIB=$PWD/build/sim/vxlapi/libvxlapi-sim.so
# The fonts of a fresh machine, as the tests have them.
export FONTCONFIG_FILE=$PWD/build/tests/fonts-dejavu.conf
output=${1:-docs/images}
for screen in 1600x1000 1024x768; do
  folder=$output
  [ "$screen" = 1600x1000 ] || folder=$output/$screen
  QT_QPA_PLATFORM=offscreen:configfile=$PWD/tests/gui/screen-$screen.json \
    build/tools/screenshots/zelcanconfig-screenshots build/src/app/zelcanconfig "$folder"
done
