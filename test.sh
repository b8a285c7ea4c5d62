#!/usr/bin/env bash
# Builds everything and runs every test: a normal build, then the same tests under ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh test
# Several builds may share a machine: at most 4 jobs unless MAZE_JOBS says otherwise.
jobs=${MAZE_JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAZE_WERROR=ON >/dev/null
cmake --build build/test -j"$jobs"
(cd build/test && ctest --output-on-failure -j"$jobs" --timeout 900)

# The sanitizer run: leaks inside Mesa, DevIL and X are theirs, not ours (tests/lsan.supp).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DMAZE_SANITIZE=ON -DMAZE_BENCHMARKS=OFF >/dev/null
cmake --build build/asan -j"$jobs"
(cd build/asan && ctest --output-on-failure -j"$jobs" --timeout 900 -LE nosan)
