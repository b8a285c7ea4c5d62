#!/usr/bin/env bash
# Installs with apt-get the Debian packages a task needs, and only those that are missing.
# Usage: scripts/deps.sh play|test
set -euo pipefail

build=(build-essential cmake pkg-config libglut-dev libglu1-mesa-dev libgl-dev libdevil-dev zlib1g-dev
       libdeflate-dev libx11-dev libegl-dev libgl1-mesa-dri libegl-mesa0)
# llvm brings llvm-symbolizer: without it the fuzz run's sanitizer reports show bare addresses.
test=(libgtest-dev libgmock-dev libbenchmark-dev libxdamage-dev xvfb xauth xdotool x11-utils imagemagick
      xserver-xorg-core xserver-xorg-video-dummy libxxf86vm-dev assimp-testmodels libassimp-dev clang
      libclang-rt-14-dev llvm clang-format)

case "${1:-}" in
    play) wanted=("${build[@]}") ;;
    test) wanted=("${build[@]}" "${test[@]}") ;;
    *) echo "usage: $0 play|test" >&2; exit 2 ;;
esac

# Seconds to wait for another installer (apt, dpkg, unattended upgrades) to let go of the package
# manager's locks. A fresh install of everything above takes one to three minutes.
lock_wait=600

# Packages of the list that are not fully installed. One that another installer has unpacked but not
# yet configured is among them, but needs no download: finishing its configuration is enough.
not_installed() {
    local pkg
    for pkg in "${wanted[@]}"; do
        if [ "$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null)" != installed ]; then
            echo "$pkg"
        fi
    done
}

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi

# Runs a package-manager command; while another process holds a lock it needs, runs it again every few
# seconds until lock_wait has passed. apt-get waits for the dpkg lock itself (DPkg::Lock::Timeout), but
# neither apt-get update (the package lists' lock) nor dpkg does. Other failures end the script.
run_locked() {
    local log status waited="" deadline=$((SECONDS + lock_wait))
    log=$(mktemp)
    while :; do
        status=0
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "$@" 2>&1 | tee "$log" || status=${PIPESTATUS[0]}
        if [ "$status" -eq 0 ]; then
            rm -f "$log"
            return 0
        fi
        if [ $SECONDS -ge $deadline ] ||
           ! grep -Eqi 'could not get lock|unable to lock|locked by another process' "$log"; then
            rm -f "$log"
            return "$status"
        fi
        [ -n "$waited" ] || echo "Waiting for another installer to finish..."
        waited=1
        sleep 3
    done
}

missing=($(not_installed))
[ ${#missing[@]} -eq 0 ] && exit 0

# Finishes packages that an interrupted or concurrent install left unpacked or half-configured;
# apt-get would refuse to install anything else until that is done.
run_locked dpkg --configure -a
missing=($(not_installed))
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
run_locked apt-get -o DPkg::Lock::Timeout=$lock_wait update -qq
run_locked apt-get -o DPkg::Lock::Timeout=$lock_wait install -y -qq --no-install-recommends "${missing[@]}"
