#!/usr/bin/env bash
# Starts the system's main job: the handheld program on simulated hardware. coupler-sim
# serves "COM8:" on a pseudo-terminal with a demo tag (its image below the demo device
# root keeps every write), the demo lists and the SQLite demo database are created below
# that root (db/corvane-db), and coupler-sim stops when the program exits.
#
#   scripts/run.sh [BUILD_DIR]      (make run)
# The demo device root is $CORVANE_DEMO_ROOT, by default BUILD_DIR/demo/device; delete it
# to start again from the demo tag.
set -euo pipefail
build=${1:-build/debug}
here=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -x "$build/handheld/inspection" ]; then
  echo "The handheld program 'inspection' is not built in $build: run 'make build' first."
  exit 1
fi
root=${CORVANE_DEMO_ROOT:-$build/demo/device}
mkdir -p "$root"
root=$(cd "$root" && pwd)
tag="$root/demo-tag.bin"
"$build/handheld/make-demo-device" "$root" "$tag"
# The correction order's page template and seal picture, as installed with the program.
for f in InspectionFormTemplate.txt StateSeal.bmp; do
  [ -f "$root/Corvane/$f" ] || cp "$here/handheld/installed/$f" "$root/Corvane/$f"
done
# The SQLite demo database with the demo lists (a demo database of an earlier run is
# brought to the current schema), and the demo handheld attached to it.
demo_db="$root/CorvaneDB.sqlite"
db_command="$build/db/corvane-db"
if [ ! -f "$demo_db" ]; then
  "$db_command" create --sqlite "$demo_db" --demo >/dev/null ||
    echo "(no demo database: upload and download will report it)"
else
  "$db_command" upgrade --sqlite "$demo_db" >/dev/null || true
fi
if [ -f "$demo_db" ]; then
  "$db_command" attach-handheld --root "$root" --sqlite "$demo_db" >/dev/null || true
fi

. "$here/scripts/start-coupler-sim.sh"
start_coupler_sim "$build" S011 "$tag"
echo "Handheld program on coupler-sim ($port); demo device root: $root"
echo "Tap 'Read Tag...' to read the demo tag (Tag ID 4242), edit the form, 'Write Tag...' writes it back."
CORVANE_DEVICE_ROOT="$root" CORVANE_COM8="$port" "$build/handheld/inspection"
