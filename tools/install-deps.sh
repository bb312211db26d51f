#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need; asks apt only for missing ones.
set -euo pipefail

packages=(
    g++ cmake ninja-build ccache pkg-config git gzip
    liblua5.1-0-dev lua-filesystem-dev libtinyxml-dev libloki-dev libboost-dev
    libpng-dev libjpeg62-turbo-dev zlib1g-dev uuid-dev
    libsdl2-dev libgl1-mesa-dev libegl-dev libgl1-mesa-dri libegl-mesa0
    libsndfile1-dev libcurl4-openssl-dev
    libfreetype-dev fonts-dejavu-core
    libgtest-dev libgmock-dev libbenchmark-dev
    python3-aiosmtpd
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -q
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
