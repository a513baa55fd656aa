#!/usr/bin/env bash
# Runs every benchmark program that the build made (files named bench_*) and ends with one
# table of their figures: benchmark, figure, target, met or not. The same goes to
# <build>/benchmarks.json.
#
# A headless run needs no display: Qt runs offscreen with a private runtime folder, sound
# goes to SDL's dummy driver, and the throw-away PostgreSQL test cluster is started for the
# run and stopped after it. Each program runs under a time limit (CORVANE_BENCH_TIMEOUT
# seconds, default 600); one that fails or is stopped is listed with its reason, and the
# script then exits non-zero.
#
# Every figure comes from a line the program prints:
#   BENCHMARK name=<id> value=<number> target=<"<=1.5", "<0.2", ... or "none"> unit=<unit>
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/release}
limit=${CORVANE_BENCH_TIMEOUT:-600}
[ -d "$build" ] || { echo "run-benchmarks: no build folder $build" >&2; exit 2; }
build=$(cd "$build" && pwd)

work=$(mktemp -d /tmp/corvane-benchmarks-XXXXXX)
pg_state="$build/platform/odbc/pg-cluster"
pg_started=0
cleanup() {
  [ $pg_started -eq 1 ] && bash "$root/platform/odbc/testing/pg-test-cluster.sh" stop "$pg_state" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -m 700 "$work/run"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/run"
export SDL_AUDIODRIVER=dummy

if bash "$root/platform/odbc/testing/pg-test-cluster.sh" start "$pg_state" >"$work/pg.log" 2>&1; then
  pg_started=1
else
  echo "run-benchmarks: the PostgreSQL test cluster did not start; its benchmarks will say so:" >&2
  cat "$work/pg.log" >&2
fi

figures="$work/figures"   # program|name|value|target|unit
failures="$work/failures" # program|status|reason
: >"$figures"
: >"$failures"
found=0
while IFS= read -r b; do
  found=1
  name=$(basename "$b")
  echo "== $name"
  timeout --kill-after=10 "$limit" "$b" >"$work/out" 2>"$work/err"
  status=$?
  cat "$work/out"
  cat "$work/err" >&2
  grep '^BENCHMARK ' "$work/out" | sed "s/^BENCHMARK /$name /" |
    awk '{ f["name"] = f["value"] = f["target"] = f["unit"] = "";
           for (i = 2; i <= NF; ++i) { k = $i; sub(/=.*/, "", k); v = $i; sub(/^[^=]*=/, "", v); f[k] = v }
           print $1 "|" f["name"] "|" f["value"] "|" f["target"] "|" f["unit"] }' >>"$figures"
  if [ $status -ne 0 ]; then
    if [ $status -eq 124 ] || [ $status -eq 137 ]; then
      reason="stopped after ${limit} s"
    else
      reason=$(grep -v '^[[:space:]]*$' "$work/err" | tail -n 1)
      [ -n "$reason" ] || reason="exit status $status"
    fi
    echo "$name|$status|${reason//|//}" >>"$failures"
  fi
done < <(find "$build" -type f -name 'bench_*' -perm -u+x | sort)
[ $found -eq 1 ] || { echo "run-benchmarks: no benchmarks built in $build" >&2; exit 2; }

json="$build/benchmarks.json"
awk -F'|' -v json="$json" -v host="$(uname -n)" -v cores="$(nproc)" -v date="$(date -u +%Y-%m-%dT%H:%M:%SZ)" '
  function met(value, target,   op, limit) {
    if (target == "" || target == "none") return "-"
    if (value == "" || value < 0) return "no"
    op = target; sub(/[0-9.+-].*$/, "", op)
    limit = substr(target, length(op) + 1) + 0
    value += 0
    if (op == "<=") return value <= limit ? "yes" : "no"
    if (op == "<") return value < limit ? "yes" : "no"
    if (op == ">=") return value >= limit ? "yes" : "no"
    if (op == ">") return value > limit ? "yes" : "no"
    return "?"
  }
  function quote(s) { gsub(/\\/, "\\\\", s); gsub(/"/, "\\\"", s); gsub(/\t/, " ", s); return "\"" s "\"" }
  FILENAME == ARGV[1] {
    n++; prog[n] = $1; name[n] = $2; value[n] = $3; target[n] = $4; unit[n] = $5; ok[n] = met($3, $4)
    next
  }
  FILENAME == ARGV[2] { m++; fprog[m] = $1; fstatus[m] = $2; freason[m] = $3 }
  END {
    printf "\n%-40s %16s  %-8s %s\n", "benchmark", "figure", "target", "met"
    for (i = 1; i <= n; ++i)
      printf "%-40s %16s  %-8s %s\n", name[i], value[i] " " unit[i], target[i], ok[i]
    for (i = 1; i <= m; ++i)
      printf "%-40s %16s  %-8s %s\n", fprog[i], "did not run", "", freason[i]
    printf "{\n  \"host\": %s,\n  \"cores\": %d,\n  \"date\": %s,\n  \"results\": [", quote(host), cores, quote(date) > json
    for (i = 1; i <= n; ++i)
      printf "%s\n    {\"program\": %s, \"name\": %s, \"value\": %s, \"unit\": %s, \"target\": %s, \"met\": %s}",
             (i > 1 ? "," : ""), quote(prog[i]), quote(name[i]), (value[i] == "" ? "null" : value[i] + 0),
             quote(unit[i]), quote(target[i]),
             (ok[i] == "yes" ? "true" : ok[i] == "no" ? "false" : "null") > json
    printf "\n  ],\n  \"failures\": [" > json
    for (i = 1; i <= m; ++i)
      printf "%s\n    {\"program\": %s, \"status\": %d, \"reason\": %s}", (i > 1 ? "," : ""), quote(fprog[i]),
             fstatus[i], quote(freason[i]) > json
    printf "\n  ]\n}\n" > json
  }' "$figures" "$failures"
echo "(written to $json)"
[ -s "$failures" ] && exit 1
exit 0
