#!/usr/bin/env bash
# Installs the Debian packages the project needs. Quick when all are present.
set -eu
packages=(cmake ninja-build g++ clang pkg-config ccache
  liblzo2-dev libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libmpeg2-4-dev
  libgtest-dev libgmock-dev libbenchmark-dev libglm-dev libclang-rt-14-dev
  libmimalloc-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "Missing packages. Install them with:"
  echo "  sudo apt-get install ${missing[*]}"
  exit 1
fi
