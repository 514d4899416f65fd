#!/usr/bin/env bash
# The tree's habits: every C++ source formatted by clang-format (any difference fails), and the
# checks of .clang-tidy clean. Needs a configured build folder for the compile commands.
# usage: scripts/lint.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"
echo "clang-format: ${#sources[@]} files formatted"

# The fuzzers build only with clang's fuzzer flags and the consumer is another project: neither is
# in the build's compile commands.
# A unit the build leaves out (the peer benchmark, when ../shared is not beside the checkout) has
# no compile command to check it with.
mapfile -t units < <(git ls-files 'src/*.cpp' 'tests/*.cpp' 'bench/*.cpp' |
  grep -v -e '^tests/fuzz/' -e '^tests/consumer/' |
  while read -r unit; do grep -q "\"file\": \"$PWD/$unit\"" "$build/compile_commands.json" && echo "$unit"; done)
printf '%s\n' "${units[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet
echo "clang-tidy: ${#units[@]} files clean"
