#!/usr/bin/env bash
# Runs a command inside a Linux kernel of its own and exits with the command's status.
#
# Two kernels can serve, tried in this order:
# - user-mode Linux (Debian's user-mode-linux): a kernel that runs as an ordinary process and mounts
#   this machine's files as its root through hostfs; it does not start on some host kernels;
# - Debian's amd64 kernel under QEMU, emulated (KVM hangs in early boot on some hosts whose /dev/kvm
#   exists; KERNEL_ACCEL=kvm asks for it), with this machine's files as its root through 9p;
#   scripts/setup.sh keeps the kernel in KERNEL_CACHE.
# Either way the command sees the build trees and test programs where they are, the CAN modules
# (can, can-raw, can-dev, vcan, slcan) and sch_plug loaded, vcan0 up, /proc, /sys and /dev/pts
# mounted, and the caller's environment and folder; it runs as root.
#
# Where neither kernel can start, prints "SKIPPED: <reasons>" and exits with 77.
# Usage: kernel-run.sh COMMAND [ARG...]
# Environment: KERNEL_RUN (uml, qemu or both, default both), UML_KERNEL (default /usr/bin/linux.uml),
#              KERNEL_CACHE (default ~/.cache/zelcanconfig/kernel), KERNEL_MEMORY (default 512M),
#              KERNEL_TIMEOUT seconds before the kernel is stopped (default 900).
set -uo pipefail

[ $# -gt 0 ] || { echo "usage: kernel-run.sh COMMAND [ARG...]" >&2; exit 2; }
cache=${KERNEL_CACHE:-${HOME:-/root}/.cache/zelcanconfig/kernel}
timeout_seconds=${KERNEL_TIMEOUT:-900}
memory=${KERNEL_MEMORY:-512M}

work=$(mktemp -d "${TMPDIR:-/tmp}/kernel-run.XXXXXX") || { echo "SKIPPED: no work folder"; exit 77; }
trap '[ -n "${KERNEL_KEEP:-}" ] || rm -rf "$work"' EXIT
chmod 755 "$work"

# The guest starts with an empty environment: it takes the caller's over, and the command as words.
export -p >"$work/environment"
printf '%q ' "$@" >"$work/command"

# The guest's init, once its root is this machine's: prepares the CAN stack from the kernel's
# module folder ($1), runs the command, hands its status back, and stops the kernel.
write_guest_init() {
  cat >"$work/init" <<EOF
#!/bin/bash
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
work=$work
modules=$1
prepare() {
  mount -t proc proc /proc && mount -t sysfs sys /sys || return 1
  mountpoint -q /dev || mount -t devtmpfs dev /dev || return 1
  # The kernel's devtmpfs has no pseudo terminals; openpty needs them.
  mkdir -p /dev/pts && mount -t devpts -o ptmxmode=0666 devpts /dev/pts && ln -sf pts/ptmx /dev/ptmx || return 1
  # vcan needs can-dev; there is no depmod data, so the order is given.
  for module in net/can/can.ko net/can/can-raw.ko drivers/net/can/dev/can-dev.ko drivers/net/can/vcan.ko \\
                drivers/net/can/slcan/slcan.ko net/sched/sch_plug.ko; do
    insmod "\$modules/\$module" || return 1
  done
  ip link set lo up && ip link add dev vcan0 type vcan && ip link set vcan0 up && private_tmp
}
# Unix sockets work only on a local file system: /tmp becomes a tmpfs. The folders below /tmp that
# hold the work folder and the caller's folder (a checkout in /tmp, say) are bound back into it.
private_tmp() {
  mkdir -p /dev/.host-tmp && mount --bind /tmp /dev/.host-tmp && mount -t tmpfs tmp /tmp || return 1
  local folder top
  for folder in "\$work" "$PWD"; do
    case \$folder in /tmp/?*) ;; *) continue ;; esac
    top=\${folder#/tmp/}
    top=\${top%%/*}
    mountpoint -q "/tmp/\$top" && continue
    mkdir -p "/tmp/\$top" && mount --bind "/dev/.host-tmp/\$top" "/tmp/\$top" || return 1
  done
}
if prepare >"\$work/prepare.log" 2>&1; then
  touch "\$work/started"
  (
    . "\$work/environment"
    cd "$PWD" && eval "\$(cat "\$work/command")"
  ) >"\$work/stdout" 2>"\$work/stderr" </dev/null
  echo \$? >"\$work/status"
fi
sync
echo o >/proc/sysrq-trigger
halt -f
EOF
  chmod 755 "$work/init"
}

# Why the last boot did not start the command, in a few words.
boot_failure() {
  tail -n 5 "$work/prepare.log" "$work/kernel.log" "$work/qemu.log" 2>/dev/null | grep -v '^==>\|^$' | tail -n 3 | tr '\n' ' '
}

boot_uml() {
  local kernel=${UML_KERNEL:-/usr/bin/linux.uml} modules
  [ -x "$kernel" ] || { echo "no user-mode Linux kernel at $kernel"; return 1; }
  modules=$(ls -d /usr/lib/uml/modules/*/kernel 2>/dev/null | sort -V | tail -n 1)
  [ -n "$modules" ] || { echo "no user-mode Linux modules below /usr/lib/uml/modules"; return 1; }
  write_guest_init "$modules"
  # The kernel keeps its memory in a file below TMPDIR.
  TMPDIR=$work timeout -k 10 "$timeout_seconds" "$kernel" mem="$memory" rootfstype=hostfs rootflags=/ rw \
    init="$work/init" con=null con0=null,fd:2 quiet >"$work/kernel.log" 2>&1 </dev/null
  local status=$?
  [ -e "$work/started" ] || { echo "user-mode Linux did not start (exit $status): $(boot_failure)"; return 1; }
}

# The initramfs loads what a 9p root needs and hands over to the guest init on this machine's files.
write_initramfs() {
  local release=$1 root=$2 tree
  tree=$work/initramfs
  mkdir -p "$tree/bin" "$tree/modules" "$tree/proc" "$tree/root"
  cp /bin/busybox "$tree/bin/busybox"
  local list=()
  for module in virtio_pci 9pnet_virtio 9p; do
    list+=($(modprobe -d "$root" -S "$release" --show-depends "$module" | awk '$1 == "insmod" {print $2}'))
  done
  local order=()
  for path in "${list[@]}"; do
    [ -e "$tree/modules/${path##*/}" ] && continue
    cp "$path" "$tree/modules/" && order+=("${path##*/}")
  done
  cat >"$tree/init" <<EOF
#!/bin/busybox sh
for module in ${order[*]}; do /bin/busybox insmod /modules/\$module; done
/bin/busybox mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000,cache=none host /root || /bin/busybox poweroff -f
exec /bin/busybox switch_root /root $work/init
EOF
  chmod 755 "$tree/init"
  (cd "$tree" && find . | busybox cpio -o -H newc 2>/dev/null) >"$work/initramfs.cpio"
}

boot_qemu() {
  local qemu kernel release root accel=${KERNEL_ACCEL:-tcg,thread=multi}
  qemu=$(command -v qemu-system-x86_64) || { echo "no qemu-system-x86_64"; return 1; }
  command -v busybox >/dev/null || { echo "no busybox"; return 1; }
  kernel=$(ls "$cache"/root/boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1)
  [ -n "$kernel" ] || { echo "no kernel in $cache (scripts/setup.sh fetches one)"; return 1; }
  release=${kernel##*/vmlinuz-}
  root=$cache/root
  write_initramfs "$release" "$root" || { echo "no initramfs"; return 1; }
  write_guest_init "$root/lib/modules/$release/kernel"
  timeout -k 10 "$timeout_seconds" "$qemu" -machine q35 -accel "$accel" -cpu max -smp 2 -m "$memory" \
    -display none -no-reboot -nodefaults -serial file:"$work/kernel.log" \
    -kernel "$kernel" -initrd "$work/initramfs.cpio" \
    -append "console=ttyS0 panic=-1 quiet" \
    -fsdev local,id=host,path=/,security_model=passthrough,multidevs=remap \
    -device virtio-9p-pci,fsdev=host,mount_tag=host </dev/null >"$work/qemu.log" 2>&1
  local status=$?
  [ -e "$work/started" ] || { echo "QEMU ($accel) did not start the command (exit $status): $(boot_failure)"; return 1; }
}

reasons=()
ran=
for kind in uml qemu; do
  case ${KERNEL_RUN:-both} in both | "$kind") ;; *) continue ;; esac
  if reason=$(boot_$kind); then
    ran=$kind
    break
  fi
  reasons+=("$reason")
done
if [ -z "$ran" ]; then
  echo "SKIPPED: ${reasons[*]:-no kernel chosen}"
  exit 77
fi
[ ${#reasons[@]} -eq 0 ] || echo "kernel-run.sh: ran on $ran; before it: ${reasons[*]}" >&2
cat "$work/stdout" 2>/dev/null
cat "$work/stderr" >&2 2>/dev/null
if [ ! -s "$work/status" ]; then
  echo "kernel-run.sh: the command did not finish inside the $ran kernel" >&2
  tail -n 20 "$work/kernel.log" >&2
  exit 1
fi
exit "$(cat "$work/status")"
