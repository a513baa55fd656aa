#!/usr/bin/env bash
# Runs every benchmark program that the build made (files named bench_*), printing their figures.
set -euo pipefail
build=${1:-build/release}
found=0
while IFS= read -r b; do
  found=1
  echo "== $(basename "$b")"
  "$b"
done < <(find "$build" -type f -name 'bench_*' -perm -u+x | sort)
[ $found -eq 1 ] || echo "no benchmarks built"
