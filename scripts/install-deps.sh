#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
# Extra package names given as arguments are installed too (scripts/fuzz.sh
# asks for clang this way, scripts/bench.sh for its reference tools). Safe to
# run again: when everything is there it changes nothing and needs no rights;
# otherwise it runs apt-get as root, through sudo when it is not root itself.
set -euo pipefail
PACKAGES=(
  build-essential cmake pkg-config
  libcurl4-openssl-dev libssl-dev openssl zlib1g-dev libminizip-dev
  rapidjson-dev librapidxml-dev libspdlog-dev libfmt-dev
  libcpp-httplib-dev libgtest-dev
  e2fsprogs mount acl
  libfuse3-dev fuse3
)
PACKAGES+=("$@")
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: these packages are missing: ${missing[*]}" >&2
    echo "install-deps: run this script as root (there is no sudo here) to install them" >&2
    exit 1
  fi
  SUDO=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
