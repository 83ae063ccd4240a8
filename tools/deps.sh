#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, skipping what is
# already there. Uses sudo -n when not run as root.
set -euo pipefail
pkgs=(cmake ninja-build g++ libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev libsodium-dev tmux locales faketime)
missing=()
for p in "${pkgs[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo -n"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
