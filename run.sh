#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it; arguments pass through
# (for example: ./run.sh --home /tmp/zel).
# The terminal stays quiet unless something is wrong: CMake's progress and ninja's
# progress lines are not shown, their errors and the compiler's messages are.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
# Configured once; a later build runs CMake again by itself when a CMakeLists.txt changed.
if [ ! -f build/build.ninja ]; then
  echo "Preparando la compilación (la primera vez tarda unos minutos)..."
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_BUILD_TESTS=OFF > /dev/null
fi
cmake --build build -j "$(nproc)" --target zel-ridevav -- --quiet
exec ./build/src/zel-ridevav "$@"
