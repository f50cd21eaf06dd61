#!/usr/bin/env bash
# Fuzzes one reader for a while with libFuzzer (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), in a build folder of its own (build-fuzz).
#   scripts/fuzz.sh NAME SECONDS      e.g. scripts/fuzz.sh fuzz_adif 60   (or just "adif")
# The seeds in fuzz/corpus/NAME are read, never changed; what the fuzzer finds goes to
# build-fuzz/corpus/NAME, and an input that breaks the target to build-fuzz/crashes/.
# Add a crashing input to fuzz/corpus/NAME once the reader is mended, so every test run
# replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
  echo "uso: scripts/fuzz.sh NOMBRE [SEGUNDOS]   (objetivos: $(ls fuzz/corpus | tr '\n' ' '))" >&2
  exit 2
fi
name="$1"
[[ "$name" == fuzz_* ]] || name="fuzz_$name"
seconds="${2:-60}"
if [ ! -d "fuzz/corpus/$name" ]; then
  echo "No existe el objetivo $name" >&2
  exit 2
fi
build=build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DZEL_SANITIZE=ON -DZEL_FUZZ_LIBFUZZER=ON -DZEL_BUILD_TESTS=OFF -DZEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${ZEL_FUZZ_JOBS:-4}" --target "$name"
mkdir -p "$build/corpus/$name" "$build/crashes"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
exec "$build/fuzz/$name" -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2560 \
  -print_final_stats=1 -artifact_prefix="$build/crashes/$name-" "$build/corpus/$name" "fuzz/corpus/$name"
