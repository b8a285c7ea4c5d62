#!/usr/bin/env bash
# Installs with apt-get the Debian packages a task needs, and only those that are missing.
# Usage: scripts/deps.sh play|test
set -euo pipefail

build=(build-essential cmake pkg-config libglut-dev libglu1-mesa-dev libgl-dev libdevil-dev zlib1g-dev
       libdeflate-dev libx11-dev libegl-dev libgl1-mesa-dri libegl-mesa0)
# llvm brings llvm-symbolizer: without it the fuzz run's sanitizer reports show bare addresses.
test=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-utils imagemagick xserver-xorg-core
      xserver-xorg-video-dummy assimp-testmodels libassimp-dev clang libclang-rt-14-dev llvm)

case "${1:-}" in
    play) wanted=("${build[@]}") ;;
    test) wanted=("${build[@]}" "${test[@]}") ;;
    *) echo "usage: $0 play|test" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
