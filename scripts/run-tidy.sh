#!/usr/bin/env bash
# clang-tidy (the checks of .clang-tidy) over the tree's own .cpp files; any finding fails.
#
#   scripts/run-tidy.sh            the files a change touches (see below)
#   scripts/run-tidy.sh --all      every .cpp of the tree
#   scripts/run-tidy.sh REV        the files changed since REV (a commit, branch or tag)
#
# A change is measured from the merge base with main when the branch has commits main has
# not, otherwise from HEAD's first parent (on main: the state before the last landing).
# Uncommitted edits count too. A changed header brings in every .cpp that includes it,
# directly or through other headers (quoted or in angle brackets); a change to .clang-tidy,
# to this script or to the layering check (whose rows name the folders whose headers are
# reported on) checks the whole tree.
#
# The compile commands come from a configure-only clang build folder (build/tidy): the
# checked files include no generated header, so nothing is compiled first.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build/tidy
tidy=clang-tidy-14
command -v "$tidy" >/dev/null || tidy=clang-tidy

if [[ ! -f $build/compile_commands.json || CMakeLists.txt -nt $build/compile_commands.json ]] ||
  [[ -n $(find . -path ./build -prune -o \( -name CMakeLists.txt -o -name '*.cmake' \) \
    -newer $build/compile_commands.json -print -quit) ]]; then
  # The fuzz targets are configured too, so their sources have compile commands.
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DCORVANE_FUZZ=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
fi

all_files() { git ls-files -- '*.cpp'; }

mode=${1:-}
if [[ $mode == --all ]]; then
  files=$(all_files)
else
  if [[ -n $mode ]]; then
    base=$(git rev-parse --verify "$mode^{commit}")
  elif git rev-parse --verify -q main >/dev/null &&
    [[ $(git merge-base main HEAD) != $(git rev-parse HEAD) ]]; then
    base=$(git merge-base main HEAD)
  else
    base=$(git rev-parse --verify -q 'HEAD^1' || true)
  fi
  if [[ -z $base ]]; then
    files=$(all_files)
  else
    changed=$(git diff --name-only --diff-filter=d "$base" --)
    if grep -qxE '\.clang-tidy|scripts/run-tidy\.sh|scripts/check-layers\.py' <<<"$changed"; then
      files=$(all_files)
    else
      files=$(grep -E '\.cpp$' <<<"$changed" || true)
      # Every .cpp that includes a changed header, directly or through other headers.
      queue=$(grep -E '\.h$' <<<"$changed" || true)
      seen=" "
      while [[ -n $queue ]]; do
        header=${queue%%$'\n'*}
        [[ $queue == *$'\n'* ]] && queue=${queue#*$'\n'} || queue=""
        [[ $seen == *" $header "* ]] && continue
        seen+="$header "
        for includer in $(git grep -lF -e "#include \"$header\"" -e "#include <$header>" \
          -- '*.cpp' '*.h' || true); do
          if [[ $includer == *.cpp ]]; then files+=$'\n'$includer; else queue+=$'\n'$includer; fi
        done
        queue=$(sed '/^$/d' <<<"$queue")
      done
      files=$(sort -u <<<"$files" | sed '/^$/d')
    fi
    echo "run-tidy: changes since $(git rev-parse --short "$base")"
  fi
fi

if [[ -z $files ]]; then
  echo "run-tidy: no .cpp file to check"
  exit 0
fi
count=$(wc -l <<<"$files")
echo "run-tidy: $count file(s), $($tidy --version | grep -o 'version [0-9.]*')"

# One clang-tidy per file, as many at once as there are cores; the findings are collected
# and shown together, so the output of parallel runs does not interleave.
# Findings in the tree's own headers count as well: those of every top folder the layering
# check has a row for.
header_filter=$(python3 scripts/check-layers.py --header-filter)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
sed "s|^|$root/|" <<<"$files" |
  xargs -d '\n' -P "$(nproc)" -n 1 "$tidy" -p "$build" --quiet --header-filter="$header_filter" >"$out" 2>/dev/null || status=$?
if [[ $status -ne 0 ]] || grep -qE '(warning|error): ' "$out"; then
  cat "$out"
  echo "run-tidy: findings (see above)" >&2
  exit 1
fi
echo "run-tidy: no findings"
