#!/usr/bin/env bash
# Builds the Release tree (build-bench) and runs every benchmark program under bench/.
# Benchmarks print their own figures and targets; they are never part of the tests.
# Usage: scripts/bench.sh [name-filter]   e.g. scripts/bench.sh bench_log
set -euo pipefail
cd "$(dirname "$0")/.."
filter="${1:-}"
jobs="${ZEL_BENCH_JOBS:-4}"
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEL_SANITIZE=OFF \
  -DZEL_BUILD_TESTS=OFF -DZEL_BUILD_BENCH=ON >/dev/null
# Ninja's per-folder target: every program defined under bench/, whatever its name.
cmake --build build-bench -j "$jobs" --target bench/all
export QT_QPA_PLATFORM=offscreen
status=0
while IFS= read -r exe; do
  name=$(basename "$exe")
  if [ -n "$filter" ] && [[ "$name" != *"$filter"* ]]; then
    continue
  fi
  echo "=== $name"
  "$exe" || { echo "!!! $name exited with status $?"; status=1; }
done < <(find build-bench/bench -type f -executable -not -path '*/CMakeFiles/*' | sort)
exit $status
