#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan and runs
# every test. The build and the tests are timed apart, since CI's limit
# covers both.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"

build="$root/build/debug"
started=$(date +%s)
# The benchmarks are not built here: ctest runs none of them, and built
# with the sanitizers they took a tenth of the build's time. They are
# built and run in the Release build (docs/benchmarks.md).
# -g1 keeps the line tables that the sanitizers' reports name file and line
# from, without the local variables only a debugger wants: a third less
# compile time in the heavy test files, and smaller links.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKALVEX_SANITIZE=ON -DKALVEX_BUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 >/dev/null
cmake --build "$build"
built=$(date +%s)
echo "Build: $((built - started)) s"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$build"
# Many test programs spend much of their time waiting (on the PostgreSQL
# cluster, on a server's time-outs, on child processes), so two more run
# than there are cores. From the second run on, ctest starts the slowest
# first by the times it keeps in Testing/Temporary/CTestCostData.txt.
status=0
ctest --output-on-failure -j "$(( $(nproc) + 2 ))" "$@" || status=$?
echo "Tests: $(( $(date +%s) - built )) s"
exit "$status"
