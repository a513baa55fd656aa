#!/usr/bin/env bash
# Builds the libFuzzer targets (clang) and runs each for a short while (FUZZ_SECONDS, default 20),
# starting from its committed seed corpus in tests/fuzz-seeds/<target>/. The targets run side by
# side, one per core (each run is single-threaded and timed by the clock, not by the cores).
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${FUZZ_SECONDS:-20}

if [ "${1:-}" = "--one" ]; then
  f=$2
  name=$(basename "$f")
  corpus="build/fuzz/corpus/$name"
  seeds="tests/fuzz-seeds/$name"
  mkdir -p "$corpus"
  [ -d "$seeds" ] || { echo "run-fuzz: no seed corpus $seeds for $name" >&2; exit 1; }
  # The committed seeds are read as a second corpus; new finds go to the build's corpus.
  # The output is printed in one piece when the run ends, so parallel runs do not mix.
  status=0
  out=$("$f" -max_total_time="$secs" -print_final_stats=0 "$corpus" "$seeds" 2>&1) || status=$?
  if [ $status -eq 0 ]; then
    printf '== %s (%ss)\n%s\n' "$name" "$secs" "$(printf '%s\n' "$out" | tail -n 3)"
  else
    printf '== %s (%ss) FAILED with %d\n%s\n' "$name" "$secs" "$status" "$(printf '%s\n' "$out" | tail -n 60)"
  fi
  exit $status
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzzers -j "$(nproc)"
mapfile -t targets < <(find build/fuzz -type f -name 'fuzz_*' -perm -u+x | sort)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets"
  exit 0
fi
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash "$0" --one {}
