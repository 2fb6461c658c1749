#!/usr/bin/env bash
# Configures a clang build with AddressSanitizer, UndefinedBehaviorSanitizer and the libFuzzer
# targets in the folder given (CI's build-asan/, `make fuzz`'s build-fuzz/), lightly optimised:
# the sanitized tests and fuzz targets then run several times faster than unoptimised ones.
# The libraries carry the fuzzers' coverage hooks, which the sanitizer runtime answers with
# no-ops in the test programs. Extra arguments go to cmake.
set -euo pipefail
dir=${1:?usage: tools/configure_sanitized.sh BUILD_DIR [cmake arguments]}
shift
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DRUVEX_SANITIZE=ON -DRUVEX_FUZZ=ON "$@" >/dev/null
