#!/usr/bin/env bash
# Runs every benchmark executable of the build (bench_*), one after another.
set -euo pipefail
build=${1:-build}
found=0
for b in $(find "$build/bench" -type f -name 'bench_*' -perm -u+x 2>/dev/null | sort); do
  found=1
  echo "== $b"
  "$b"
done
[ $found -eq 1 ] || echo "no benchmarks built"
