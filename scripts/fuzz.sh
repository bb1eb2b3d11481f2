#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each for FUZZ_SECONDS (default 300)
# on a seed corpus made now from the sample cards (never committed).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD:-build-fuzz}
seconds=${FUZZ_SECONDS:-300}
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DPELLUMOR_FUZZ=ON \
  -DPELLUMOR_TESTS=OFF -DPELLUMOR_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
bash scripts/fuzz-seeds.sh "$build/corpus/seeds"
for f in $(find "$build/fuzz" -type f -name 'fuzz_*' -perm -u+x | sort); do
  name=$(basename "$f")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  echo "== $name for ${seconds}s"
  "$f" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/$name-" \
    "$corpus" "$build/corpus/seeds" 2>&1 | grep -E 'stat::|ERROR|SUMMARY|#[0-9]+ *DONE' || true
done
