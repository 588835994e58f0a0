#!/usr/bin/env bash
# Installs what zevez needs on a Debian 12 machine (the missing packages only, with sudo when not
# root), then configures and builds it in build/ (or the folder given as $ZEVEZ_BUILD).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config libsdl2-dev libpng-dev libgtest-dev libgmock-dev
  libbenchmark-dev libtiff-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

build=${ZEVEZ_BUILD:-build}
werror=OFF
[ "${CI:-}" = true ] && werror=ON  # warnings are errors in continuous integration
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEVEZ_WERROR=$werror >/dev/null
cmake --build "$build" -j"$(nproc)"
