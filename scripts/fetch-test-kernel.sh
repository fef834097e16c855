#!/usr/bin/env bash
# Puts Debian's amd64 kernel with the modules the kernel tests load into KERNEL_CACHE, for
# scripts/kernel-run.sh to boot under QEMU. The package is unpacked, never installed: this
# machine's own kernel and boot stay as they are. Does nothing where the kernel is there already.
set -euo pipefail

cache=${KERNEL_CACHE:-${HOME:-/root}/.cache/zelcanconfig/kernel}
ls "$cache"/root/boot/vmlinuz-* >/dev/null 2>&1 && exit 0
[ "$(dpkg --print-architecture)" = amd64 ] || { echo "no test kernel: not an amd64 machine" >&2; exit 1; }

package_name() {
  apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}'
}
package=$(package_name)
if [ -z "$package" ]; then
  apt-get update >/dev/null
  package=$(package_name)
fi
[ -n "$package" ] || { echo "no test kernel: apt knows no linux-image-amd64" >&2; exit 1; }

download=$(mktemp -d)
trap 'rm -rf "$download"' EXIT
chmod 777 "$download"
(cd "$download" && apt-get download "$package" >/dev/null 2>&1)
dpkg-deb -x "$download"/linux-image-*.deb "$download/unpacked"

release=$(ls "$download/unpacked/lib/modules")
from=$download/unpacked/lib/modules/$release
to=$download/root/lib/modules/$release
mkdir -p "$download/root/boot" "$to/kernel"
cp "$download/unpacked/boot/vmlinuz-$release" "$download/root/boot/"
cp "$from"/modules.order "$from"/modules.builtin "$from"/modules.builtin.modinfo "$to/"
# virtio and 9p carry the root file system; the rest is the CAN stack the tests use.
for folder in drivers/virtio net/9p fs/9p fs/netfs fs/fscache net/can drivers/net/can net/sched; do
  mkdir -p "$to/kernel/$folder"
  cp -r "$from/kernel/$folder/." "$to/kernel/$folder/"
done
depmod -b "$download/root" "$release"
mkdir -p "$cache"
rm -rf "$cache/root"
mv "$download/root" "$cache/root"
echo "test kernel $release in $cache"
