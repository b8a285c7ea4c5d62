#!/usr/bin/env bash
# Builds everything and runs every test: a normal build, then the same tests under ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh test
# Several builds may share a machine: at most 4 jobs unless MAZE_JOBS says otherwise.
jobs=${MAZE_JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}

# Tests without an OpenGL context or X server fail here; MAZE_ALLOW_SKIP is the developer's own opt-out.
if [ -n "${MAZE_ALLOW_SKIP:-}" ] && [ "$MAZE_ALLOW_SKIP" != 0 ]; then
    echo "MAZE_ALLOW_SKIP is set: tests that lack an OpenGL context or X server are skipped, not failed" >&2
fi

# Every tracked source follows .clang-format, so that a diff shows changes, not reflowed lines.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAZE_WERROR=ON >/dev/null
cmake --build build/test -j"$jobs"
(cd build/test && ctest --output-on-failure -j"$jobs" --timeout 900)

# The FBX reader under libFuzzer (clang, ASan, UBSan) for a bounded time, seeded with our fixtures
# (inputs that once crashed it are kept in tests/data/fbx/crashes and replayed first) and the shared
# corpus. A crash fails the run and leaves its input in build/fuzz/artifacts.
fuzz_seconds=${MAZE_FUZZ_SECONDS:-120}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAZE_FUZZ=ON \
    -DMAZE_BENCHMARKS=OFF >/dev/null
cmake --build build/fuzz -j"$jobs" --target fbx_fuzz
mkdir -p build/fuzz/corpus build/fuzz/artifacts
seeds=(tests/data/fbx)
if [ -d ../shared/fbx-corpus/files ]; then
    seeds+=(../shared/fbx-corpus/files ../shared/fbx-corpus/malformed)
fi
build/fuzz/tests/fuzz/fbx_fuzz -max_total_time="$fuzz_seconds" -max_len=131072 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build/fuzz/artifacts/ \
    build/fuzz/corpus "${seeds[@]}"

# The sanitizer run comes last, so that its ctest summary closes the output. Leaks inside Mesa,
# DevIL and X are theirs, not ours (tests/lsan.supp).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DMAZE_SANITIZE=ON -DMAZE_BENCHMARKS=OFF >/dev/null
cmake --build build/asan -j"$jobs"
(cd build/asan && ctest --output-on-failure -j"$jobs" --timeout 900 -LE nosan)
