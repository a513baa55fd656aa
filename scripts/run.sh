#!/usr/bin/env bash
# Starts the system's main job: the handheld program on simulated hardware.
set -euo pipefail
build=${1:-build/debug}
if [ ! -x "$build/handheld/inspection" ]; then
  echo "Nothing runs yet: the handheld program 'inspection' is not built in this version."
  echo "'make test' builds and tests what exists so far."
  exit 0
fi
exec "$build/handheld/inspection"
