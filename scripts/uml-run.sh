#!/usr/bin/env bash
# Runs a command inside user-mode Linux and exits with the command's status.
#
# User-mode Linux is a Linux kernel with CAN support that runs as an ordinary process and mounts
# this machine's own files as its root, so build trees and test programs are there as they are.
# Inside, the command finds the CAN modules (can, can-raw, can-dev, vcan, slcan) and sch_plug
# loaded, vcan0 up, /proc, /sys and /dev/pts mounted, and the caller's environment and folder.
#
# Where user-mode Linux cannot start, prints "SKIPPED: <reason>" and exits with 77.
# Usage: uml-run.sh COMMAND [ARG...]
# Environment: UML_KERNEL (default /usr/bin/linux.uml), UML_MEMORY (default 384M),
#              UML_TIMEOUT seconds before the kernel is stopped (default 900).
set -uo pipefail

skip() {
  echo "SKIPPED: $*"
  exit 77
}

[ $# -gt 0 ] || { echo "usage: uml-run.sh COMMAND [ARG...]" >&2; exit 2; }

kernel=${UML_KERNEL:-/usr/bin/linux.uml}
[ -x "$kernel" ] || skip "no user-mode Linux kernel at $kernel (scripts/setup.sh installs user-mode-linux)"
modules=$(ls -d /usr/lib/uml/modules/*/kernel 2>/dev/null | sort -V | tail -n 1)
[ -n "$modules" ] || skip "no user-mode Linux modules below /usr/lib/uml/modules"
for tool in insmod ip tc; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup.sh installs kmod and iproute2)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/uml-run.XXXXXX") || skip "no temporary folder"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

# The guest starts with an empty environment: it takes the caller's over, and the command as words.
export -p >"$work/environment"
printf '%q ' "$@" >"$work/command"

cat >"$work/init" <<EOF
#!/bin/bash
# The guest's first process: prepares the CAN stack, runs the command, hands its status back.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
work=$work
modules=$modules
prepare() {
  mount -t proc proc /proc && mount -t sysfs sys /sys || return 1
  # The kernel's devtmpfs has no pseudo terminals; openpty needs them.
  mkdir -p /dev/pts && mount -t devpts -o ptmxmode=0666 devpts /dev/pts && ln -sf pts/ptmx /dev/ptmx || return 1
  # vcan needs can-dev; there is no depmod data, so the order is given.
  for module in net/can/can.ko net/can/can-raw.ko drivers/net/can/dev/can-dev.ko drivers/net/can/vcan.ko \\
                drivers/net/can/slcan/slcan.ko net/sched/sch_plug.ko; do
    insmod "\$modules/\$module" || return 1
  done
  ip link set lo up && ip link add dev vcan0 type vcan && ip link set vcan0 up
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
halt -f
echo o >/proc/sysrq-trigger
EOF
chmod 755 "$work/init"

# The kernel keeps its memory in a file below TMPDIR.
TMPDIR=$work timeout -k 10 "${UML_TIMEOUT:-900}" "$kernel" mem="${UML_MEMORY:-384M}" rootfstype=hostfs \
  rootflags=/ rw init="$work/init" con=null con0=null,fd:2 quiet >"$work/kernel.log" 2>&1 </dev/null
kernel_status=$?

if [ ! -e "$work/started" ]; then
  reason=$(tail -n 5 "$work/prepare.log" "$work/kernel.log" 2>/dev/null | grep -v '^==>\|^$' | tail -n 3 | tr '\n' ' ')
  skip "user-mode Linux did not start (exit $kernel_status): ${reason:-no output}"
fi
cat "$work/stdout" 2>/dev/null
cat "$work/stderr" >&2 2>/dev/null
if [ ! -s "$work/status" ]; then
  echo "uml-run.sh: the command did not finish inside user-mode Linux (kernel exit $kernel_status)" >&2
  tail -n 20 "$work/kernel.log" >&2
  exit 1
fi
exit "$(cat "$work/status")"
