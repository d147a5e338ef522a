#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
# Runs as root or as a user (only a missing package asks for root, via sudo).
# QEL_BUILD_JOBS sets the parallel build and test jobs (default: processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="${QEL_BUILD_DIR:-$root/build}"
# QEL_TEST_STORAGE_PORT moves the launcher tests' storage port (default 47613), so
# two builds can run their suites side by side.
# Every outside address points at a loopback port where nothing listens
# (each environment its own, so they stay distinguishable); tests start their
# own servers where they need one.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DQEL_STAGING_APP_URL=http://127.0.0.1:19/ -DQEL_STAGING_API_URL=http://127.0.0.1:19/api/v1/ \
  -DQEL_STAGING_SUPPORT_URL=http://127.0.0.1:19/support/ -DQEL_PRODUCTION_APP_URL=http://127.0.0.1:29/ \
  -DQEL_PRODUCTION_API_URL=http://127.0.0.1:29/api/v1/ -DQEL_PRODUCTION_SUPPORT_URL=http://127.0.0.1:29/support/ \
  -DQEL_UPDATE_STORAGE_URL=https://127.0.0.1:${QEL_TEST_STORAGE_PORT:-47613}/ -DQEL_ANALYTICS_URL=http://127.0.0.1:39/ \
  -DQEL_PUBLIC_IP_URL=http://127.0.0.1:49/ -DQEL_CA_BUNDLE="$build/test-ca/ca.pem" >/dev/null
jobs="${QEL_BUILD_JOBS:-$(nproc)}"
cmake --build "$build" -j"$jobs"
cd "$build"
ctest --output-on-failure -j"$jobs"
