#!/usr/bin/env bash
# Sets up, builds and starts the program on the built-in simulated module.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --build build -j2
# Without hardware, both vendor libraries are the stand-ins on the simulated bus.
export ZELCAN_KVASER_LIB=${ZELCAN_KVASER_LIB:-$PWD/build/sim/libcanlib-sim.so}
export ZELCAN_VECTOR_LIB=${ZELCAN_VECTOR_LIB:-$PWD/build/sim/vxlapi/libvxlapi-sim.so}
exec build/src/app/zelcanconfig "$@"
