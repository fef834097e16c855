#!/usr/bin/env bash
# Sets up, builds and starts the program on the built-in simulated module.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --build build -j2
sim_lib=$(find build/sim -name 'libcanlib-sim.so' 2>/dev/null | head -n 1)
if [ -n "$sim_lib" ]; then
  export ZELCAN_KVASER_LIB=${ZELCAN_KVASER_LIB:-$PWD/$sim_lib}
fi
exec build/src/app/zelcanconfig "$@"
