#!/usr/bin/env bash
# Checks that every C++ file of the tree is laid out as .clang-format says, and names each file
# that is not. Exit status 1 then; `clang-format -i FILE` (or `git clang-format` before a
# commit) mends it.
#
#     scripts/formatcheck.sh [source root]
set -u
cd "${1:-$(dirname "$0")/..}" || exit 2
if ! command -v clang-format >/dev/null; then
  echo "clang-format is missing: scripts/setup.sh installs it"
  exit 1
fi
differ=$(find app bench comms data device platform tests -type f \( -name '*.cpp' -o -name '*.h' \) -print0 \
  | xargs -0 -r -P "$(nproc)" -I{} sh -c 'clang-format --dry-run -Werror "$1" >/dev/null 2>&1 || echo "$1"' _ {} \
  | sort)
if [ -n "$differ" ]; then
  echo "These files differ from .clang-format (clang-format -i FILE mends them):"
  printf '    %s\n' $differ
  exit 1
fi
