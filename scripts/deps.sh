#!/usr/bin/env bash
# Installs what building and testing need, on a fresh Debian machine or one that has it all already.
set -euo pipefail
pkgs=(build-essential git cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
      libgtest-dev libgmock-dev libbenchmark-dev liblodepng-dev libavahi-compat-libdnssd-dev
      libgl-dev libglu1-mesa-dev libopengl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libglx-dev libglx-mesa0
      libx11-dev libxtst-dev xvfb libfreetype-dev fonts-dejavu-core
      libsndfile1-dev sox locales)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# A decimal-comma locale, so the tests can show numbers parse and print the same whatever locale a host sets.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "warning: no de_DE.UTF-8 locale; its test will skip"
fi
