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
# ninja says "no work to do." even with --quiet: that line alone is dropped; whatever else
# the build says (an error, a warning) reaches the terminal, and a failed build stops here.
set +e
cmake --build build -j "$(nproc)" --target zel-ridevav -- --quiet 2>&1 |
  { grep -v -x 'ninja: no work to do\.' || true; } >&2
built=${PIPESTATUS[0]}
set -e
[ "$built" -eq 0 ] || exit "$built"
exec ./build/src/zel-ridevav "$@"
