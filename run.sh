#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it; arguments pass through
# (for example: ./run.sh --home /tmp/zel).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)" --target zel-ridevav
exec ./build/src/zel-ridevav "$@"
