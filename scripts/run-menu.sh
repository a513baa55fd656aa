#!/usr/bin/env bash
# Starts the autorun menu on a demo install medium: the medium is made below
# BUILD_DIR/demo/medium (or $CORVANE_MENU_DEMO) by automenu/demo/make-demo-medium.sh,
# lumbrel is copied into its program folder, as it would sit on a real medium, and run
# from there. The "drive" of its menus is the mount point that holds that folder.
#
#   scripts/run-menu.sh [BUILD_DIR [MENU]]      (make run-menu)
# MENU names another menu of the medium than its first one.
set -euo pipefail
build=${1:-build/debug}
if [ $# -gt 0 ]; then shift; fi  # what follows the build folder goes to lumbrel
here=$(cd "$(dirname "$0")/.." && pwd)
for program in automenu/lumbrel automenu/make-demo-pictures; do
  if [ ! -x "$build/$program" ]; then
    echo "$program is not built in $build: run 'make build' first."
    exit 1
  fi
done
medium=${CORVANE_MENU_DEMO:-$build/demo/medium}
rm -rf "$medium"
mkdir -p "$medium"
medium=$(cd "$medium" && pwd)
bash "$here/automenu/demo/make-demo-medium.sh" "$medium" "$build/automenu/make-demo-pictures"
cp "$build/automenu/lumbrel" "$medium/cd/lumbrel"
echo "Autorun menu on the demo medium $medium (program folder $medium/cd)."
echo "The demo program prints here; close the menu with its close box."
cd "$medium/cd"
exec ./lumbrel "$@"
