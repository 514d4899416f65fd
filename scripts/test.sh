#!/usr/bin/env bash
# Builds everything and runs every test: first the whole suite on the optimised build (which also
# builds the benchmarks, and runs the Python tests on the package pip installs from this folder
# into a fresh virtual environment), so a broken build fails early; the formatting and clang-tidy
# checks; then the four fuzzers, sharing a minute (FUZZ_SECONDS); then the whole suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the threaded tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

cmake --workflow --preset release
scripts/lint.sh build/release

cmake --preset fuzz
cmake --build --preset fuzz
# Each fuzzer runs for a quarter of FUZZ_SECONDS: fuzzer, seed corpus folder, longest input.
run_fuzzer() {
  rm -rf "build/fuzz/$2-work"
  mkdir -p "build/fuzz/$2-work"
  "build/fuzz/tests/fuzz/$1" -max_total_time="$(( (${FUZZ_SECONDS:-60} + 3) / 4 ))" \
    -max_len="$3" -print_final_stats=1 "build/fuzz/$2-work" "tests/fuzz/$2"
}
run_fuzzer field_fuzzer corpus 8192
run_fuzzer scanner_fuzzer scanner_corpus 4096
run_fuzzer npy_fuzzer npy_corpus 8192
run_fuzzer files_fuzzer files_corpus 8192

cmake --workflow --preset asan
cmake --workflow --preset tsan
