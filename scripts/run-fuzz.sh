#!/usr/bin/env bash
# Builds the libFuzzer targets (clang) and runs each for a short while (FUZZ_SECONDS, default 20),
# starting from its committed seed corpus in tests/fuzz-seeds/<target>/.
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
  seeds="tests/fuzz-seeds/$name"
  mkdir -p "$corpus"
  # The committed seeds are read as a second corpus; new finds go to the build's corpus.
  [ -d "$seeds" ] || { echo "run-fuzz: no seed corpus $seeds for $name" >&2; exit 1; }
  echo "== $name (${secs}s)"
  "$f" -max_total_time="$secs" -print_final_stats=0 "$corpus" "$seeds" 2>&1 | tail -n 3
done < <(find build/fuzz -type f -name 'fuzz_*' -perm -u+x | sort)
[ $found -eq 1 ] || echo "no fuzz targets"
