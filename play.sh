#!/usr/bin/env bash
# Builds the game and starts it from the folder that holds Models/ and Textures/.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh play
cmake -S . -B build/play -DCMAKE_BUILD_TYPE=Release -DMAZE_TESTS=OFF -DMAZE_BENCHMARKS=OFF >/dev/null
jobs=${MAZE_JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}
cmake --build build/play -j"$jobs"
exec build/play/game/sheepmaze "$@"
