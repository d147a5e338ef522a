#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
# Run as root or with sudo; safe to run again. Extra package names given as
# arguments are installed too (scripts/fuzz.sh asks for clang this way).
set -euo pipefail
PACKAGES=(
  build-essential cmake pkg-config
  libcurl4-openssl-dev libssl-dev openssl zlib1g-dev libminizip-dev
  rapidjson-dev librapidxml-dev libspdlog-dev libfmt-dev
  libcpp-httplib-dev libgtest-dev
)
PACKAGES+=("$@")
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
