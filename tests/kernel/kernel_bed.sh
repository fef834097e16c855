#!/usr/bin/env bash
# The kernel tests' one boot and their results.
#   kernel_bed.sh --boot RESULTS KERNEL_RUN NAME=PROGRAM...  runs every program inside one boot of
#       a kernel of their own; its output and status land in RESULTS/NAME.log and RESULTS/NAME.status,
#       or the reason why no kernel could start in RESULTS/skipped (exit 77).
#   kernel_bed.sh --inside RESULTS NAME=PROGRAM...        what runs inside the boot.
#   kernel_bed.sh --result RESULTS NAME                    one program's output and status.
set -uo pipefail
mode=$1
results=$2
shift 2

case $mode in
--boot)
  kernel_run=$1
  shift
  rm -rf "$results"
  mkdir -p "$results"
  "$kernel_run" "$0" --inside "$results" "$@" >"$results/bed.log" 2>&1
  status=$?
  cat "$results/bed.log"
  [ $status -ne 77 ] || grep '^SKIPPED:' "$results/bed.log" >"$results/skipped"
  exit $status
  ;;
--inside)
  for entry in "$@"; do
    name=${entry%%=*}
    started=$(date +%s)
    timeout -k 5 600 "${entry#*=}" >"$results/$name.log" 2>&1
    echo $? >"$results/$name.status"
    echo "$name: exit $(cat "$results/$name.status") after $(($(date +%s) - started)) s"
  done
  exit 0
  ;;
--result)
  if [ -e "$results/skipped" ]; then
    cat "$results/skipped"
    exit 77
  fi
  if [ ! -e "$results/$1.status" ]; then
    echo "the kernel test bed did not run $1 (see the output of kernel_bed)"
    exit 1
  fi
  cat "$results/$1.log"
  exit "$(cat "$results/$1.status")"
  ;;
esac
echo "usage: kernel_bed.sh --boot|--inside|--result RESULTS ..." >&2
exit 2
