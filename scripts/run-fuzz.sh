#!/usr/bin/env bash
# Builds the libFuzzer targets (clang) and runs each for a short while (FUZZ_SECONDS, default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${FUZZ_SECONDS:-20}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzzers -j "$(nproc)"
found=0
while IFS= read -r f; do
  found=1
  name=$(basename "$f")
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  echo "== $name (${secs}s)"
  "$f" -max_total_time="$secs" -print_final_stats=0 "$corpus" 2>&1 | tail -n 3
done < <(find build/fuzz -type f -name 'fuzz_*' -perm -u+x | sort)
[ $found -eq 1 ] || echo "no fuzz targets"
