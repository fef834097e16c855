#!/usr/bin/env bash
# Builds the Debian package from the build folder, unpacks it into a temporary root and checks
# that both programs run from there: the command line's help and "show" on the example
# configuration, the simulated module through the packaged stand-ins, and the desktop program
# up to its shown main window with the hardware models, with the stand-ins and without any vendor
# library. A file trace of every run must not touch the source or the build folder. Checks the
# manual page and the PDF manual as well.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR WINDOW_PROBE_PLUGIN
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
probe=$3

work=$(mktemp -d /tmp/zelcanconfig-package.XXXXXX)
gui_pid=
cleanup() {
  [ -z "$gui_pid" ] || kill "$gui_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== cpack"
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/package/zelcanconfig_*_amd64.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6 libnl-route-3-200 libnl-3-200; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library"
done

# Opening the manual and the report file goes through xdg-open.
dpkg-deb -f "$deb" Recommends | grep -q xdg-utils || fail "Recommends lacks xdg-utils"

root=$work/root
dpkg-deb -x "$deb" "$root"
private=$root/usr/lib/zelcanconfig
for file in usr/bin/zelcanconfig usr/bin/zelcanconfig-cli \
            usr/share/zelcanconfig/Config/zelconfig_devices.ini usr/share/zelcanconfig/ZelCanConfig.PDF \
            usr/share/applications/zelcanconfig.desktop usr/share/icons/hicolor/scalable/apps/zelcanconfig.svg \
            usr/lib/zelcanconfig/libzelsim.so usr/lib/zelcanconfig/libcanlib-sim.so \
            usr/lib/zelcanconfig/libvxlapi-sim.so usr/lib/zelcanconfig/zelcan-simbus; do
  [ -e "$root/$file" ] || fail "$file missing from the package"
done
ls "$root"/usr/share/man/man1/zelcanconfig-cli.1* >/dev/null || fail "manual page missing from the package"
# The stand-ins are a demo and test aid: never where a real vendor library is looked up.
if find "$root" -name '*.so*' ! -path "$private/*" | grep .; then
  fail "libraries outside $private"
fi
desktop=$root/usr/share/applications/zelcanconfig.desktop
desktop-file-validate "$desktop" || fail "desktop entry"
grep -q '^Exec=zelcanconfig' "$desktop" || fail "desktop entry Exec"
if grep -q 'ZELCAN_' "$desktop"; then
  fail "desktop entry points at the stand-ins"
fi
# grep -q reads files or captured text, never a pipe: with pipefail, the writer it leaves early
# gets SIGPIPE and would fail the check now and then.
manpage=$(man -l "$root"/usr/share/man/man1/zelcanconfig-cli.1* 2>/dev/null || true)
grep -q 'identify' <<<"$manpage" || fail "man -l"
grep -q 'monitor CONFIG' <<<"$manpage" || fail "man -l: monitor"
grep -q '^License: Expat' "$root"/usr/share/doc/zelcanconfig/copyright || fail "copyright file: MIT (Expat) licence"

echo "== user manual"
manual=$root/usr/share/zelcanconfig/ZelCanConfig.PDF
# Ligatures of the PDF font back to letters, as a PDF viewer's search sees them.
pdftotext "$manual" - | sed 's/ﬃ/ffi/g; s/ﬄ/ffl/g; s/ﬀ/ff/g; s/ﬁ/fi/g; s/ﬂ/fl/g' | tr '\n' ' ' | tr -s ' ' >"$work/manual.txt"
while IFS= read -r chapter; do
  grep -qF "${chapter#\#\# }" "$work/manual.txt" || fail "manual lacks the chapter \"${chapter#\#\# }\""
done < <(grep '^## ' "$source/docs/manual.md")
for text in "No Conection" "Connection OK" "CCP Connection Error" "Parameter OK" "Parameters are Different" \
            "Data Reading OK" "Daten Writing OK" "Error! Data Read" "Error! Data Write" "Records n of m" \
            "Connection Failure:" "No Active Configuration Found!" "CAN Bus Load > 100% ! Continue Writing ?"; do
  grep -qF "\"$text" "$work/manual.txt" || fail "manual lacks \"$text\""
done
pictures=$(grep -c '^!\[' "$source/docs/manual.md")
shown=$(pdfimages -list "$manual" | tail -n +3 | grep -c image || true)
[ "$shown" -ge "$pictures" ] || fail "manual shows $shown of $pictures pictures"

# A clean home, away from the source and build folders.
home=$work/home
mkdir -p "$home/config/KALVOR" "$home/user" "$home/runtime"
chmod 700 "$home/runtime"
printf '[Settings]\nUserPath=%s\n' "$home/user" >"$home/config/KALVOR/ZelCanConfig.conf"
cp "$source/examples/bench.cfg" "$home/bench.cfg"
cd "$home"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/runtime XDG_CACHE_HOME=$home/cache
export ZELCAN_SIM_STATE=$home/sim.state
export ZELCAN_KVASER_LIB=$private/libcanlib-sim.so ZELCAN_VECTOR_LIB=$private/libvxlapi-sim.so
export QT_QPA_PLATFORM=offscreen
unset QT_PLUGIN_PATH QT_QPA_GENERIC_PLUGINS LD_LIBRARY_PATH

tracing=no
if strace -f -o /dev/null true 2>/dev/null; then tracing=yes; else echo "note: strace cannot trace here; file checks skipped"; fi
traced() {  # traced NAME COMMAND...: runs the command, with a file trace when possible
  local name=$1; shift
  if [ "$tracing" = yes ]; then
    strace -f -qq -e trace=%file -o "$work/trace.$name" "$@"
  else
    "$@"
  fi
}

cli=$root/usr/bin/zelcanconfig-cli
echo "== zelcanconfig-cli --help"
traced help "$cli" --help >"$work/help.out" || fail "--help"
grep -q '^Usage: zelcanconfig-cli' "$work/help.out" || fail "--help text"
echo "== zelcanconfig-cli show"
traced show "$cli" show bench.cfg >"$work/show.out" 2>"$work/show.err" || { cat "$work/show.err"; fail "show"; }
grep -q 'Bench module 1' "$work/show.out" || fail "show lists no device"
echo "== zelcanconfig-cli channels and identify on the simulated module"
traced channels "$cli" channels >"$work/channels.out" 2>&1 || fail "channels"
grep -q Kvaser_Virtual_1_1 "$work/channels.out" && grep -q Vector_CANCASEXL_1_1 "$work/channels.out" \
  || { cat "$work/channels.out"; fail "channels of the stand-ins"; }
traced identify "$cli" identify bench.cfg --device 1 >"$work/identify.out" 2>&1 \
  || { cat "$work/identify.out"; fail "identify"; }
grep -q 'Connection OK' "$work/identify.out" || fail "identify: no Connection OK"
echo "== zelcanconfig-cli identify over the simulated SocketCAN interface"
"$private/zelcan-simbus" "$home/net" can0 >"$work/simbus.out" 2>&1 &
simbus=$!
for _ in $(seq 200); do [ -S "$home/net/can0/bus" ] && break; sleep 0.05; done
ZELCAN_SOCKETCAN_SIM=$home/net "$cli" identify bench.cfg --device 1 --channel SocketCAN_can0 >"$work/socketcan.out" 2>&1 \
  || { kill "$simbus"; cat "$work/simbus.out" "$work/socketcan.out"; fail "identify over SocketCAN_can0"; }
kill "$simbus"; wait "$simbus" || true
grep -q 'Connection OK' "$work/socketcan.out" || fail "identify over SocketCAN_can0: no Connection OK"

echo "== zelcanconfig (offscreen)"
# The probe reports the shown main window and ends the program through its event loop.
mkdir -p "$work/plugins/generic"
cp "$probe" "$work/plugins/generic/"
start_gui() {  # start_gui NAME [VARIABLE=VALUE...]: up to the main window, without a message box
  local name=$1; shift
  local gui=(env "$@" "$root/usr/bin/zelcanconfig")
  [ "$tracing" = no ] || gui=(strace -f -qq -e trace=%file -o "$work/trace.$name" "${gui[@]}")
  QT_PLUGIN_PATH=$work/plugins QT_QPA_GENERIC_PLUGINS=zelcanconfig-probe "${gui[@]}" >"$work/$name.out" 2>&1 &
  gui_pid=$!
  for _ in $(seq 1 300); do
    kill -0 "$gui_pid" 2>/dev/null || break
    grep -q '^probe: message' "$work/$name.out" && break
    sleep 0.1
  done
  if kill -0 "$gui_pid" 2>/dev/null; then
    cat "$work/$name.out"
    fail "$name: the program did not reach its main window (a message box, or more than 30 s)"
  fi
  local gui_status=0
  wait "$gui_pid" || gui_status=$?
  gui_pid=
  cat "$work/$name.out"
  [ "$gui_status" -eq 0 ] || fail "$name: the program ended with $gui_status"
  grep -q '^probe: window shown: .*hardware models: [1-9]' "$work/$name.out" || fail "$name: main window with hardware models not shown"
  if grep '^probe: message' "$work/$name.out"; then fail "$name: message box at start"; fi
}
start_gui gui
grep -q 'Program Start' "$home/user/ZelCanConfig.LOG" || fail "no start line in the report log"
echo "== zelcanconfig without the vendor libraries (the usual Linux machine)"
start_gui gui-bare ZELCAN_KVASER_LIB= ZELCAN_VECTOR_LIB=
if ! ldconfig -p | grep -q libvxlapi.so; then
  grep -q 'Vector XL library not installed' "$home/user/ZelCanConfig.LOG" || fail "no line of the absent Vector library in the report log"
fi

if [ "$tracing" = yes ]; then
  echo "== file traces"
  models=$root/usr/share/zelcanconfig/Config/zelconfig_devices.ini
  opened="\"$models\", O_RDONLY[^)]*) = [0-9]"
  grep -q "$opened" "$work/trace.gui" || fail "the program read no hardware models from the package"
  grep -q "\"$manual\", {st_mode=S_IFREG" "$work/trace.gui" || fail "the program did not find the manual in the package"
  grep -q "$opened" "$work/trace.channels" "$work/trace.identify" \
    || fail "the simulated module read no hardware models from the package"
  for trace in "$work"/trace.*; do
    if grep -F -e "$source" -e "$build" "$trace"; then
      fail "$(basename "$trace"): looked up in the source or build folder"
    fi
  done
fi
echo "package test passed"
