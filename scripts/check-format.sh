#!/usr/bin/env bash
# Checks that the tracked C++ sources are laid out as .clang-format says: prints each file
# that clang-format would change and exits non-zero if there is one.
#
#   scripts/check-format.sh        (fix with: git ls-files '*.cpp' '*.h' | xargs clang-format -i)
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null; then
  echo "$format is not installed (scripts/install-deps.sh installs it)." >&2
  exit 2
fi
# Each change is reported as "file:line:col: error: code should be clang-formatted"; each
# batch keeps the file names alone, one whole line at a time, so parallel batches do not mix.
# A batch that fails otherwise (a file it cannot read) prints "!failed".
unformatted=$(git ls-files -z -- '*.cpp' '*.h' |
  xargs -0 -r -n 32 -P "$(nproc)" sh -c '
    out=$("$0" --dry-run --Werror "$@" 2>&1 >/dev/null) && exit 0
    names=$(printf "%s\n" "$out" |
      sed -n "s/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p" | sort -u)
    [ -n "$names" ] || names="!failed: $out"
    printf "%s\n" "$names"' "$format" | sort -u)
if printf '%s\n' "$unformatted" | grep -q '^!failed'; then
  printf '%s\n' "$unformatted" | grep '^!failed' >&2
  echo "clang-format failed." >&2
  exit 2
fi
if [ -n "$unformatted" ]; then
  echo "Not formatted with .clang-format ($("$format" --version)):"
  printf '%s\n' "$unformatted" | sed 's/^/  /'
  exit 1
fi
echo "All tracked C++ sources are formatted."
