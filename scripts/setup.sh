#!/usr/bin/env bash
# Installs what the build needs (only what is missing) and configures the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake ninja-build ccache qt6-base-dev libgtest-dev libgmock-dev libxkbcommon-dev
          fonts-dejavu-core xvfb xauth poppler-utils help2man dpkg-dev man-db strace
          desktop-file-utils clang libclang-rt-14-dev python3 python3-can pkg-config
          user-mode-linux qemu-system-x86 busybox-static kmod iproute2 libnl-route-3-dev
          can-utils)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
# The kernel tests boot Debian's kernel under QEMU where user-mode Linux does not start; without
# it they are skipped with the reason.
scripts/fetch-test-kernel.sh || echo "The kernel tests will be skipped: no test kernel." >&2

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Debug} "$@" >/dev/null
