#!/usr/bin/env bash
# The Quelmarin demo: builds the launcher and its stand-ins, serves a local
# update storage over HTTPS on 127.0.0.1, and plays two Creo sessions in the
# host simulator with the real launcher library:
#   1. a fresh machine: the launcher installs the sample application from the
#      storage and loads it;
#   2. a newer version is published; the next session's start-up check asks
#      (the user answers No), then the user runs the ribbon command
#      "quelmarin_update", answers Yes, and the application is updated and
#      loaded again.
# Runs as root or as a user; only installing missing Debian packages (the
# first step) needs root, and asks for it through sudo when it must.
#
# Settings (environment):
#   QEL_DEMO_BUILD_DIR  the build folder (default: build-demo in the repository)
#   QEL_DEMO_PORT       the storage server's port (default: 47614); it is built
#                       into the launcher, so changing it rebuilds
#   QEL_BUILD_JOBS      parallel build jobs (default: the processor count)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=storage-server.sh
. "$root/scripts/storage-server.sh"
build="${QEL_DEMO_BUILD_DIR:-$root/build-demo}"
port="${QEL_DEMO_PORT:-47614}"
jobs="${QEL_BUILD_JOBS:-$(nproc)}"
old_version=1.4.0.11
new_version=1.4.0.12
# The simulated Creo is Creo 2.0 with date code M180, so the storage publishes
# each version for that build.
host_build="2 M180"

demo="$build/demo"
logs="$demo/logs"
ca="$demo/ca"
storage="$demo/storage"
drives="$demo/drives"

step() {
  printf '\n==> %s\n' "$*"
}

fail() {
  printf '\ndemo failed: %s\n' "$*" >&2
  exit 1
}

# Shows the end of a log and fails.
fail_with_log() {
  local log=$1
  shift
  if [ -s "$log" ]; then
    echo "--- last lines of $log:" >&2
    tail -n 40 "$log" >&2
  fi
  fail "$*"
}

case "$port" in
  '' | *[!0-9]*) fail "QEL_DEMO_PORT must be a port number, not '$port'" ;;
esac
if [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
  fail "QEL_DEMO_PORT must be a port number, not '$port'"
fi

# Every address the launcher uses points at this machine, and no proxy is
# taken from the environment for them.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
export no_proxy=127.0.0.1,localhost NO_PROXY=127.0.0.1,localhost
# The stand-ins' test switches stay off: the demo shows the working road.
unset QEL_SAMPLE_APP_FAIL QEL_SAMPLE_UPDATER_LOG

step "Installing the Debian packages the build needs"
"$root/scripts/install-deps.sh"

step "Making a throw-away certificate authority for the local update storage"
rm -rf "$ca"
mkdir -p "$logs"
"$root/scripts/make-test-ca.sh" "$ca" >"$logs/ca.log" 2>&1 ||
  fail_with_log "$logs/ca.log" "could not make the test certificate authority"
echo "certificate authority: $ca/ca.pem"

step "Configuring and building in $build (a few minutes the first time; log: $logs/build.log)"
unused=http://127.0.0.1:9/
# The sample application's targets are named after their versions.
app_targets=("qel_sample_app_${old_version//./_}" "qel_sample_app_${new_version//./_}")
{
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQEL_BUILD_TESTS=OFF \
    -DQEL_SAMPLE_APP_VERSIONS="$old_version;$new_version" \
    -DQEL_STAGING_APP_URL=$unused -DQEL_STAGING_API_URL=${unused}api/v1/ \
    -DQEL_STAGING_SUPPORT_URL=$unused -DQEL_PRODUCTION_APP_URL=$unused \
    -DQEL_PRODUCTION_API_URL=${unused}api/v1/ -DQEL_PRODUCTION_SUPPORT_URL=$unused \
    -DQEL_UPDATE_STORAGE_URL="https://127.0.0.1:$port/" -DQEL_ANALYTICS_URL=$unused \
    -DQEL_PUBLIC_IP_URL=$unused -DQEL_CA_BUNDLE="$ca/ca.pem" &&
    cmake --build "$build" -j"$jobs" --target quelmarin-launcher qel-host-simulator \
      "${app_targets[@]}" qel-sample-updater qel-update-storage qel-storage-server
} >"$logs/build.log" 2>&1 || fail_with_log "$logs/build.log" "the build failed"

launcher_lib="$build/source/quelmarin-launcher/quelmarin-launcher.so"
simulator="$build/tools/qel-host-simulator"
old_app="$build/tools/qel-sample-app-$old_version.so"
new_app="$build/tools/qel-sample-app-$new_version.so"
updater="$build/tools/qel-sample-updater"
storage_tool="$build/tools/qel-update-storage"
storage_server="$build/tools/qel-storage-server"
for built in "$launcher_lib" "$simulator" "$old_app" "$new_app" "$updater" "$storage_tool" \
  "$storage_server"; do
  [ -f "$built" ] || fail "the build did not produce $built"
done
echo "built: launcher, host simulator, sample application $old_version and $new_version," \
  "sample updater, update storage tools"

step "Publishing Quelmarin $old_version (and the launcher's update text) to a local update storage"
rm -rf "$storage"
"$storage_tool" --root "$storage" --library "$old_app" --build "$host_build" ||
  fail "could not lay out the update storage"

step "Serving the update storage at https://127.0.0.1:$port/ (log: $logs/server.log)"
server_pid=""
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
  fi
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
if ! start_storage_server "$storage_server" "$storage" "$ca" "$port" "$logs/server.log"; then
  fail_with_log "$logs/server.log" "the storage server did not start (is port $port in use? set QEL_DEMO_PORT)"
fi
head -n 1 "$logs/server.log"

step "Preparing the demo user's machine (drive C: is $drives/c)"
rm -rf "$drives"
export QEL_DRIVE_ROOT="$drives"
export USERNAME=demo
export LocalAppData='C:\Users\demo\AppData\Local'
export AppData='C:\Users\demo\AppData\Roaming'
local_posix="$drives/c/Users/demo/AppData/Local"
roaming_posix="$drives/c/Users/demo/AppData/Roaming"
# The launcher, installed where the maker's installer puts it, with its texts.
launcher_dir="$local_posix/Quelmarin/quelmarin-launcher"
mkdir -p "$launcher_dir/bin"
cp "$launcher_lib" "$launcher_dir/bin/quelmarin-launcher.dll"
cp -R "$root/text" "$launcher_dir/text"
launcher_windows='C:\Users\demo\AppData\Local\Quelmarin\quelmarin-launcher\bin\quelmarin-launcher.dll'
# The external updater, in the maker's folder of the roaming application data.
updater_dir="$roaming_posix/Quelmarin Technologies, LLC/Quelmarin"
mkdir -p "$updater_dir"
cp "$updater" "$updater_dir/updater.exe"
app_posix="$local_posix/Quelmarin/quelmarin-creo"
app_windows='C:\Users\demo\AppData\Local\Quelmarin\quelmarin-creo\bin\quelmarin-creo.dll'
echo "LocalAppData=$LocalAppData"
echo "AppData=$AppData"
echo "launcher: $launcher_windows"
echo "updater:  $AppData\\Quelmarin Technologies, LLC\\Quelmarin\\updater.exe"

# Runs one Creo session in the host simulator; its lines go to the screen and
# to the named log.
run_session() {
  local log=$1
  shift
  local status=0
  "$simulator" --launcher "$launcher_windows" "$@" 2>&1 | tee "$log" || status=$?
  return "$status"
}

# True when the log holds the exact line.
has_line() {
  grep -Fxq -- "$2" "$1"
}

count_lines() {
  grep -Fxc -- "$2" "$1" || true
}

started_line() {
  echo "message: QEL_SAMPLE_APP_S | Quelmarin sample application $1 started from $app_windows"
}

step "Session 1: Creo starts on a machine without Quelmarin; the launcher installs $old_version and loads it"
session1="$logs/session-1.log"
run_session "$session1" || fail "the host simulator ended with an error in session 1"
[ -f "$app_posix/bin/quelmarin-creo.dll" ] ||
  fail "session 1 did not install the application in $app_posix"
has_line "$session1" "load: $app_windows -> 0" || fail "session 1 did not load the application"
has_line "$session1" "$(started_line "$old_version")" ||
  fail "the sample application $old_version did not start in session 1"

step "Publishing Quelmarin $new_version to the update storage"
"$storage_tool" --root "$storage" --library "$new_app" --build "$host_build" ||
  fail "could not publish $new_version"

step "Session 2: Creo starts again; the start-up check offers $new_version (answer: No);" \
  "then the user runs the ribbon command quelmarin_update (answers: Yes, then OK)"
session2="$logs/session-2.log"
run_session "$session2" --answer no --command quelmarin_update --answer yes --answer ok ||
  fail "the host simulator ended with an error in session 2"
[ "$(count_lines "$session2" "load: $app_windows -> 0")" -ge 2 ] ||
  fail "session 2 did not load the application again after the update"
has_line "$session2" "$(started_line "$new_version")" ||
  fail "the sample application $new_version did not start after the update"

step "Done: Quelmarin was installed at $old_version, then updated to $new_version and loaded again"
echo "logs: $logs"
