#!/usr/bin/env bash
# Starts the desktop tag station on simulated hardware: coupler-sim in its S001 model serves
# COM1 on a pseudo-terminal with the demo tag (its image keeps every write), the SQLite demo
# database is the user data source "CorvaneDB" of a private odbc.ini, and the program's
# per-user registry (in a private settings folder) names the S001 on COM1, so the reader
# starts. coupler-sim stops when the program exits.
#
#   scripts/run-desktop.sh [BUILD_DIR]      (make run-desktop)
# Everything lives below $CORVANE_DESKTOP_DEMO, by default BUILD_DIR/demo/desktop; delete
# it to start again from the demo tag.
set -euo pipefail
build=${1:-build/debug}
here=$(cd "$(dirname "$0")/.." && pwd)
for program in desktop/corvane desktop/make-demo-desktop handheld/make-demo-device sim/coupler-sim db/corvane-db; do
  if [ ! -x "$build/$program" ]; then
    echo "$program is not built in $build: run 'make build' first."
    exit 1
  fi
done
build=$(cd "$build" && pwd)
root=${CORVANE_DESKTOP_DEMO:-$build/demo/desktop}
mkdir -p "$root"
root=$(cd "$root" && pwd)
export XDG_CONFIG_HOME="$root/config"
export ODBCINI="$root/odbc.ini"
unset CORVANE_SETTINGS
# The demo tag: the same inspection tag as the handheld's demo (Tag ID 4242).
tag="$root/demo-tag.bin"
"$build/handheld/make-demo-device" "$root/lists" "$tag"
demo_db="$root/CorvaneDB.sqlite"
if [ ! -f "$demo_db" ]; then
  "$build/db/corvane-db" create --sqlite "$demo_db" --demo >/dev/null
else
  "$build/db/corvane-db" upgrade --sqlite "$demo_db" >/dev/null || true
fi
"$build/db/corvane-db" attach-desktop --sqlite "$demo_db" --replace >/dev/null
"$build/desktop/make-demo-desktop"

. "$here/scripts/start-coupler-sim.sh"
start_coupler_sim "$build" S001 "$tag"
echo "Desktop tag station on coupler-sim, S001 on COM1 ($port); demo folder: $root"
echo "The status window shows the reader and the database start, then the main window waits."
echo "Right-click the window for its menu; close it with its close button or \"Exit\"."
cd "$root"
CORVANE_COM1="$port" "$build/desktop/corvane"
