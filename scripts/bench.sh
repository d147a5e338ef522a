#!/usr/bin/env bash
# Benchmarks: the launcher's own code beside a common reference tool doing the
# same job, each figure as the median of A B A B ... runs, with peak memory.
#
#   update of a build (download + deploy)  qel-bench-deploy  vs curl + unzip -q +
#                                          sync -f (same archive, same local HTTPS
#                                          storage; both put the build on the disk);
#                                          at or below 0.6 of its reference at 50 MB,
#                                          0.5 from 200 MB
#   preparation of many small files        qel-bench-prepare vs unzip -q + sync -f on
#                                          a build archive of 8,000 files of about
#                                          130 bytes, on a loop-mounted ext4 image
#                                          (as root; else the bench's disk), where
#                                          each flush costs as on a disk with a
#                                          volatile cache; at or below 1.0; the
#                                          same, and a build of 200 MB, while dd
#                                          writes to that file system, leaving
#                                          its data unwritten or flushing it
#                                          (no goal)
#   time out of the host during an update  the host simulator with the launcher,
#                                          an update answered yes: from the
#                                          application's unload to its load, with
#                                          and without 2 GB of another program's
#                                          unwritten data on the same file system
#                                          (dd without a flush, just before);
#                                          each at most 0.5 s
#   extraction alone (largest size)        qel-bench-extract vs unzip -q
#   extraction of small entries            qel-bench-extract vs unzip -q on archives
#                                          of 8,000 and 50,000 entries of 64 bytes,
#                                          both on a tmpfs (the drive C: of ours);
#                                          each at or below 1.0 of unzip -q; the
#                                          same with the central directory
#                                          reversed and shuffled, with the bytes
#                                          each side reads (rchar): ours at most
#                                          3 times the archive or unzip's, if more
#   loading a 50,000-record cache file     qel-bench-cache ours vs rapidjson
#   reading a 50 MB JSON file              qel-bench-json ours vs rapidjson
#   ReplaceAll on 50,000 lines             qel-bench-text ours vs linear
#   extraction by name shape               qel-bench-extract on an archive of one
#                                          shape vs the same program on plain names
#                                          in folder order, as many entries:
#                                          "sub/é.txt" first, and 1,100 folders
#                                          whose files are interleaved
#   extraction into one folder             the same on names all in one folder vs
#                                          plain names into a fresh folder: names
#                                          ending in a dot, half the names then
#                                          their upper-case twins, and the plain
#                                          names into an existing empty folder
#
# It builds optimised in its own folder, makes incompressible archives and
# data in a temporary folder there, serves the archives over HTTPS on
# 127.0.0.1, and removes the server and every temporary file when it ends.
# A figure whose program is not built is skipped.
#
# Settings (environment):
#   QEL_BENCH_BUILD_DIR  build folder (default: build-bench in the repository)
#   QEL_BENCH_PORT       the storage server's port (default 47615; built in)
#   QEL_BENCH_SIZES      archive sizes in MB, blank-separated (default "50 200 800");
#                        each archive holds 10 entries per MB
#   QEL_BENCH_ROUNDS     runs of each side (default 3)
#   QEL_BENCH_OTHER_MB   another program's unwritten data during the timed
#                        update in MB (default 2048)
#   QEL_BENCH_ENTRIES    entries of the name-shape archives, blank-separated
#                        (default "2500 10000")
#   QEL_BENCH_FOLDER_ENTRIES  entries of the one-folder archives, blank-separated
#                        (default "20000 50000")
#   QEL_BENCH_SMALL_ENTRIES  entries of the small-entry archives, blank-separated
#                        (default "8000 50000")
#   QEL_BENCH_TMPFS      a tmpfs folder for the small-entry figures (default /dev/shm)
#   QEL_BENCH_PREPARE_ENTRIES  files of the preparation's archive (default 8000)
#   QEL_BENCH_FIGURES    the groups of figures to run, blank-separated, from
#                        "update" (updates and extraction alone), "prepare" (the
#                        preparation of many small files), "small" (small
#                        entries), "names" (the name shapes) and "formats"
#                        (default: all five)
#   QEL_BUILD_JOBS       parallel build jobs (default: the processor count)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=storage-server.sh
. "$root/scripts/storage-server.sh"
build="${QEL_BENCH_BUILD_DIR:-$root/build-bench}"
port="${QEL_BENCH_PORT:-47615}"
sizes="${QEL_BENCH_SIZES:-50 200 800}"
rounds="${QEL_BENCH_ROUNDS:-3}"
name_entries="${QEL_BENCH_ENTRIES:-2500 10000}"
folder_entries="${QEL_BENCH_FOLDER_ENTRIES:-20000 50000}"
small_entries="${QEL_BENCH_SMALL_ENTRIES:-8000 50000}"
tmpfs="${QEL_BENCH_TMPFS:-/dev/shm}"
prepare_entries="${QEL_BENCH_PREPARE_ENTRIES:-8000}"
groups="${QEL_BENCH_FIGURES:-update prepare small names formats}"
other_mb="${QEL_BENCH_OTHER_MB:-2048}"
jobs="${QEL_BUILD_JOBS:-$(nproc)}"
latest=1.4.0.12
installed=1.4.0.11

fail() {
  printf 'bench failed: %s\n' "$*" >&2
  exit 1
}

case "$port" in '' | *[!0-9]*) fail "QEL_BENCH_PORT must be a port number" ;; esac
case "$rounds" in '' | *[!0-9]* | 0) fail "QEL_BENCH_ROUNDS must be a positive number" ;; esac
case "$other_mb" in '' | *[!0-9]* | 0) fail "QEL_BENCH_OTHER_MB must be a positive number" ;; esac
for size in $sizes; do
  case "$size" in '' | *[!0-9]* | 0) fail "QEL_BENCH_SIZES holds '$size', not a size in MB" ;; esac
done
for count in $name_entries; do
  case "$count" in '' | *[!0-9]* | 0 | 1) fail "QEL_BENCH_ENTRIES holds '$count', not a number of entries above 1" ;; esac
done
for count in $folder_entries; do
  case "$count" in '' | *[!0-9]* | 0 | 1) fail "QEL_BENCH_FOLDER_ENTRIES holds '$count', not a number of entries above 1" ;; esac
done
for count in $small_entries; do
  case "$count" in '' | *[!0-9]* | 0) fail "QEL_BENCH_SMALL_ENTRIES holds '$count', not a number of entries" ;; esac
done
case "$prepare_entries" in '' | *[!0-9]* | 0) fail "QEL_BENCH_PREPARE_ENTRIES must be a positive number" ;; esac
for group in $groups; do
  case "$group" in update | prepare | small | names | formats) ;;
    *) fail "QEL_BENCH_FIGURES holds '$group', not update, prepare, small, names or formats" ;; esac
done
# selected GROUP: whether the figures of that group run.
selected() {
  case " $groups " in *" $1 "*) return 0 ;; *) return 1 ;; esac
}

unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
export no_proxy=127.0.0.1,localhost NO_PROXY=127.0.0.1,localhost

"$root/scripts/install-deps.sh" curl unzip python3 time

mkdir -p "$build"
work=$(mktemp -d "$build/run.XXXXXX")
server_pid=""
small_work=""
prepare_mount=""
cleanup() {
  if declare -F stop_writer >/dev/null; then stop_writer; fi
  if [ -n "$small_work" ]; then rm -rf "$small_work"; fi
  if [ -n "$prepare_mount" ]; then umount "$prepare_mount" 2>/dev/null || umount -l "$prepare_mount" 2>/dev/null || true; fi
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "==> Building optimised in $build (log: $build/build.log)"
ca="$build/ca"
[ -f "$ca/server.key" ] || "$root/scripts/make-test-ca.sh" "$ca" >/dev/null 2>&1 ||
  fail "could not make the test certificate authority"
unused=http://127.0.0.1:9/
# The storage server and every benchmark program there is a source for.
bench_targets=()
for source in "$root"/tools/bench/*.cpp; do
  [ -e "$source" ] || continue
  bench_targets+=("qel-bench-$(basename "$source" .cpp)")
done
{
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQEL_BUILD_BENCH=ON -DQEL_BUILD_TESTS=OFF \
    -DQEL_STAGING_APP_URL=$unused -DQEL_STAGING_API_URL=${unused}api/v1/ \
    -DQEL_STAGING_SUPPORT_URL=$unused -DQEL_PRODUCTION_APP_URL=$unused \
    -DQEL_PRODUCTION_API_URL=${unused}api/v1/ -DQEL_PRODUCTION_SUPPORT_URL=$unused \
    -DQEL_UPDATE_STORAGE_URL="https://127.0.0.1:$port/" -DQEL_ANALYTICS_URL=$unused \
    -DQEL_PUBLIC_IP_URL=$unused -DQEL_CA_BUNDLE="$ca/ca.pem" &&
    cmake --build "$build" -j"$jobs" --target qel-storage-server "qel_sample_app_${latest//./_}" \
      "qel_sample_app_${installed//./_}" quelmarin-launcher qel-host-simulator qel-sample-updater "${bench_targets[@]}"
} >"$build/build.log" 2>&1 || {
  tail -n 30 "$build/build.log" >&2
  fail "the build failed"
}
tools="$build/tools"
bench="$build/tools/bench"

# ----- Measuring -----

# Runs a command under /usr/bin/time; prints "SECONDS PEAK-KB". Its output
# goes to $work/last.log. The time is the wall clock to the nanosecond
# (GNU time's own counts hundredths, too coarse for the short figures).
measure() {
  local started ended
  started=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/time" "$@" >"$work/last.log" 2>&1 || {
    tail -n 20 "$work/last.log" >&2
    fail "failed: $*"
  }
  ended=$(date +%s%N)
  awk -v ns=$((ended - started)) -v kb="$(tail -n 1 "$work/time")" 'BEGIN { printf "%.4f %s\n", ns / 1e9, kb }'
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

printf '\n%-44s %10s %10s %7s %12s %12s\n' "figure" "ours s" "ref s" "ratio" "ours MB" "ref MB"
printf '%-44s %10s %10s %7s %12s %12s\n' "------" "------" "-----" "-----" "-------" "------"

# figure NAME PREPARE OURS... -- REFERENCE...: runs PREPARE (untimed) before
# every run, then OURS and REFERENCE in turn, $rounds times each.
figure() {
  local name=$1 prepare=$2
  shift 2
  local ours=() reference=()
  while [ "$1" != "--" ]; do
    ours+=("$1")
    shift
  done
  shift
  reference=("$@")
  local ours_times=() ours_peaks=() ref_times=() ref_peaks=() out
  for _ in $(seq 1 "$rounds"); do
    $prepare
    out=$(measure "${ours[@]}")
    ours_times+=("${out% *}")
    ours_peaks+=("${out#* }")
    $prepare
    out=$(measure "${reference[@]}")
    ref_times+=("${out% *}")
    ref_peaks+=("${out#* }")
  done
  local ot rt op rp
  ot=$(printf '%s\n' "${ours_times[@]}" | median)
  rt=$(printf '%s\n' "${ref_times[@]}" | median)
  op=$(printf '%s\n' "${ours_peaks[@]}" | median)
  rp=$(printf '%s\n' "${ref_peaks[@]}" | median)
  awk -v n="$name" -v ot="$ot" -v rt="$rt" -v op="$op" -v rp="$rp" 'BEGIN {
    ratio = rt > 0 ? sprintf("%.2f", ot / rt) : "-"
    printf "%-44s %10.3f %10.3f %7s %12.1f %12.1f\n", n, ot, rt, ratio, op / 1024, rp / 1024 }'
}

skipped() {
  printf '%-44s skipped: %s not built\n' "$1" "$2"
}

clean_extract() {
  rm -rf "$work/extracted"
}

# ----- Updates and extraction alone -----

# make_archive FILE MB: a build archive of MB megabytes of random data in
# 10 entries per MB, spread over 10 folders, with the library (the sample
# application of the published version, which the deployment checks) and
# the text folder the deployment looks for, all in one top folder.
make_archive() {
  python3 - "$1" "$2" "$tools/qel-sample-app-$latest.so" <<'EOF'
import os, sys, zipfile
path, megabytes, library = sys.argv[1], int(sys.argv[2]), sys.argv[3]
entries = megabytes * 10
size = megabytes * 1024 * 1024 // entries
top = "quelmarin-creo-v1.4.0.12/"
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as archive:
    archive.write(library, top + "bin/quelmarin-creo.dll")
    archive.writestr(top + "text/version.txt", "bench\n")
    for i in range(entries):
        archive.writestr("%sdata/d%02d/f%05d.bin" % (top, i % 10, i), os.urandom(size))
EOF
}

update_figures() {
  local storage="$work/storage"
  mkdir -p "$storage/launcher" "$storage/creo"
  echo "Quelmarin launcher" >"$storage/launcher/update.txt"
  printf '{"version": "%s", "application": "Quelmarin", "builds": [{"version": "2", "datecode": "M180"}]}\n' \
    "$latest" >"$storage/creo/latest_version.txt"
  local archive_path="creo/$latest/2/M180/quelmarin-v$latest.zip"
  mkdir -p "$storage/$(dirname "$archive_path")"

  start_storage_server "$tools/qel-storage-server" "$storage" "$ca" "$port" "$work/server.log" ||
    fail "the storage server did not start (is port $port in use? set QEL_BENCH_PORT)"

  product_ours="$work/ours/Quelmarin"
  product_ref="$work/reference"
  # The removal of the last run's files is made lasting before the next
  # run, so that neither side's flush pays for it (freed blocks are
  # discarded when the journal commits).
  clean_update() {
    rm -rf "$work/ours" "$product_ref"
    mkdir -p "$product_ours" "$product_ref"
    sync -f "$work"
  }

  local largest="" size entries name row verdicts=() peaks=""
  for size in $sizes; do
    entries=$((size * 10))
    name="update ${size} MB, ${entries} entries"
    make_archive "$storage/$archive_path" "$size"
    if [ -z "$largest" ] || [ "$size" -gt "$largest" ]; then
      largest=$size
      cp "$storage/$archive_path" "$work/largest.zip"
    fi
    if [ ! -x "$bench/qel-bench-deploy" ]; then
      skipped "$name" qel-bench-deploy
      continue
    fi
    # The deployment flushes each file and folder of the new build, and the
    # folder of its renames; the reference flushes its file system.
    row=$(figure "$name" clean_update \
      "$bench/qel-bench-deploy" "$product_ours/quelmarin-creo" -- \
      bash -c 'curl -sSf --cacert "$1" -o "$2/update.zip" "$3" && unzip -q "$2/update.zip" -d "$2/app" &&
        sync -f "$2"' \
      curl-unzip-sync "$ca/ca.pem" "$product_ref" "https://127.0.0.1:$port/$archive_path")
    printf '%s\n' "$row"
    # The row ends in the ratio and the two peaks.
    # The goal: 0.6 below 200 MB, where the fixed costs weigh most, 0.5 from
    # 200 MB.
    verdicts+=("$(awk -v size="$size" '{ ratio = $(NF - 2); goal = size + 0 < 200 ? 0.6 : 0.5
      printf "  %s MB: %s, %s %.1f\n", size, ratio, ratio != "-" && ratio + 0 <= goal ? "at or below" : "ABOVE", goal }' <<<"$row")")
    peaks="$peaks${peaks:+, }$size MB: $(awk '{ print $(NF - 1) }' <<<"$row") MB"
  done
  if [ ${#verdicts[@]} -gt 0 ]; then
    printf 'update against curl + unzip + sync -f (wanted at or below 0.6 below 200 MB, 0.5 from 200 MB):\n'
    printf '%s\n' "${verdicts[@]}"
    printf 'update peak memory by archive size (wanted flat): %s\n' "$peaks"
  fi
  unloaded_figures "$storage/$archive_path" "${sizes%% *}"
  rm -f "$storage/$archive_path"

  if [ -z "$largest" ]; then
    :
  elif [ -x "$bench/qel-bench-extract" ]; then
    row=$(figure "extraction alone, $largest MB" clean_extract \
      "$bench/qel-bench-extract" "$work/largest.zip" "$work/extracted" -- \
      unzip -q "$work/largest.zip" -d "$work/extracted")
    printf '%s\n' "$row"
    awk '{ ratio = $(NF - 2)
      printf "extraction of large entries against unzip -q (wanted at or below 0.5): %s, %s\n", ratio,
        ratio != "-" && ratio + 0 <= 0.5 ? "at or below 0.5" : "ABOVE 0.5" }' <<<"$row"
  else
    skipped "extraction alone, $largest MB" qel-bench-extract
  fi
  rm -f "$work/largest.zip"
}

# ----- Time out of the host during an update -----

# The machine of one update in the host simulator: drive C: in $work/sim,
# the launcher and its texts, the updater, and the installed build.
sim="$work/sim"
sim_local="$sim/drives/c/Users/u/AppData/Local"
sim_launcher='C:\Users\u\AppData\Local\Quelmarin\quelmarin-launcher\bin\quelmarin-launcher.dll'
prepare_simulated_machine() {
  rm -rf "$sim"
  mkdir -p "$sim_local/Quelmarin/quelmarin-launcher/bin" "$sim_local/Quelmarin/quelmarin-creo/bin" \
    "$sim_local/Quelmarin/quelmarin-creo/text" "$sim/drives/c/Users/u/AppData/Roaming/Quelmarin Technologies, LLC/Quelmarin"
  cp "$build/source/quelmarin-launcher/quelmarin-launcher.so" "$sim_local/Quelmarin/quelmarin-launcher/bin/quelmarin-launcher.dll"
  cp -R "$root/text" "$sim_local/Quelmarin/quelmarin-launcher/text"
  cp "$tools/qel-sample-updater" "$sim/drives/c/Users/u/AppData/Roaming/Quelmarin Technologies, LLC/Quelmarin/updater.exe"
  cp "$tools/qel-sample-app-$installed.so" "$sim_local/Quelmarin/quelmarin-creo/bin/quelmarin-creo.dll"
  echo installed >"$sim_local/Quelmarin/quelmarin-creo/text/version.txt"
}

# unloaded_seconds OTHER-MB: one update answered yes in the host simulator,
# OTHER-MB of another program's data written (not flushed) to the same file
# system just before it; prints the seconds from the application's unload to
# the new build's load, as the simulator's lines arrive.
unloaded_seconds() {
  local other=$1
  prepare_simulated_machine
  sync -f "$work"
  if [ "$other" -gt 0 ]; then
    dd if=/dev/zero of="$sim/other.data" bs=1M count="$other" status=none
  fi
  QEL_DRIVE_ROOT="$sim/drives" LocalAppData='C:\Users\u\AppData\Local\' AppData='C:\Users\u\AppData\Roaming\' \
    USERNAME=u QEL_SAMPLE_UPDATER_LOG="$sim/updater.log" NO_PROXY='*' no_proxy='*' \
    python3 - "$tools/qel-host-simulator" --launcher "$sim_launcher" --answer yes 2>"$work/last.log" <<'PY' ||
import subprocess, sys, time
unloaded = loaded = None
done = False
with subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE, text=True) as simulator:
    for line in simulator.stdout:
        now = time.monotonic()
        line = line.rstrip("\n")
        sys.stderr.write(line + "\n")
        if unloaded is None and line == "unload: Quelmarin -> 0":
            unloaded = now
        elif unloaded is not None and loaded is None and line.startswith("load: ") and line.endswith(" -> 0"):
            loaded = now
        elif line.startswith("message: MESSAGE_INFO_S | Upgrade complete!"):
            done = True
if simulator.returncode != 0 or unloaded is None or loaded is None or not done:
    sys.exit("the update did not go through")
print("%.4f" % (loaded - unloaded))
PY
    {
      tail -n 20 "$work/last.log" >&2
      fail "the simulated update failed"
    }
  rm -f "$sim/other.data"
}

# unloaded_figures ARCHIVE MB: the time out of the host during an update of
# an MB archive, with and without another program's unwritten data.
unloaded_figures() {
  local archive=$1 size=$2 without=() with=() a b
  if [ ! -x "$tools/qel-host-simulator" ] || [ ! -f "$build/source/quelmarin-launcher/quelmarin-launcher.so" ]; then
    skipped "time out of the host during an update" "the host simulator or the launcher"
    return
  fi
  make_archive "$archive" "$size"
  for _ in $(seq 1 "$rounds"); do
    without+=("$(unloaded_seconds 0)")
    with+=("$(unloaded_seconds "$other_mb")")
  done
  rm -rf "$sim"
  a=$(printf '%s\n' "${without[@]}" | median)
  b=$(printf '%s\n' "${with[@]}" | median)
  printf 'time out of the host during an update of %s MB (wanted at most 0.5 s either way):\n' "$size"
  awk -v a="$a" -v b="$b" -v mb="$other_mb" 'BEGIN {
    printf "  alone: %.3f s, %s\n", a, a <= 0.5 ? "at most 0.5 s" : "ABOVE 0.5 s"
    printf "  with %s MB of another program%cs unwritten data: %.3f s, %s\n", mb, 39, b, b <= 0.5 ? "at most 0.5 s" : "ABOVE 0.5 s" }'
}

# ----- Preparation of many small files -----

# make_prepare_archive FILE ENTRIES: a build archive of the library and the
# text folder the preparation checks, and ENTRIES text files of about 130
# bytes in 40 folders (resources, icons, texts), all in one top folder.
make_prepare_archive() {
  python3 - "$1" "$2" "$tools/qel-sample-app-$latest.so" <<'EOF'
import sys, zipfile
path, entries, library = sys.argv[1], int(sys.argv[2]), sys.argv[3]
top = "quelmarin-creo-v1.4.0.12/"
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
    archive.write(library, top + "bin/quelmarin-creo.dll")
    archive.writestr(top + "text/version.txt", "bench\n")
    for i in range(entries):
        archive.writestr("%sres/r%02d/f%05d.txt" % (top, i % 40, i), ("resource %d " % i).ljust(130, "."))
EOF
}

# Another program writing to the file system of PLACE all the while: dd in
# a loop, in a process group of its own so that stop_writer ends it with the
# dd it runs. KIND "plain" leaves its data for the system to write back (1 GB
# a round, no flush of its own); "flushing" flushes each 64 MB it writes
# (conv=fdatasync), so the journal and the device are busy with it all the
# time. Its id is kept in a file, as the figures start it from their
# subshells.
writer_pid_file() { printf '%s/writer.pid' "$work"; }
start_writer() {
  local flags="count=1024"
  [ "$2" = flushing ] && flags="count=64 conv=fdatasync"
  setsid bash -c 'while :; do dd if=/dev/zero of="$1/other.data" bs=1M $2 status=none; done' \
    writer "$1" "$flags" </dev/null >/dev/null 2>&1 &
  echo $! >"$(writer_pid_file)"
}
stop_writer() {
  local file pid
  file=$(writer_pid_file)
  [ -f "$file" ] || return 0
  pid=$(cat "$file")
  rm -f "$file"
  kill -TERM -- "-$pid" 2>/dev/null || true
  while kill -0 -- "-$pid" 2>/dev/null; do sleep 0.05; done
}

# busy_prepare_figures PLACE WHERE: the preparation beside unzip -q + sync -f
# while another program writes to the same file system, for 8,000 small
# files and for a build of 200 MB, with each kind of writer. Every flush
# waits for a commit of the file system's journal and for the device, which
# that program's writes share; sync -f waits for all its unwritten data. No
# goal: the figures say how much the waits cost each side.
busy_prepare_figures() {
  local place=$1 where=$2 row archive label kind
  writer_kind=plain
  clean_busy() {
    stop_writer
    rm -f "$place/other.data"
    clean_prepare
    start_writer "$place" "$writer_kind"
  }
  make_archive "$place/build200.zip" 200
  for kind in plain flushing; do
    writer_kind=$kind
    for archive in build.zip build200.zip; do
      if [ "$archive" = build.zip ]; then label="$prepare_entries x 130 B"; else label="200 MB"; fi
      row=$(figure "prepare $label, dd $kind" clean_busy \
        "$bench/qel-bench-prepare" "$place/$archive" "$place/Quelmarin/quelmarin-creo" -- \
        bash -c 'unzip -q "$1" -d "$2" && sync -f "$2"' unzip-sync "$place/$archive" "$place/reference")
      stop_writer
      rm -f "$place/other.data"
      printf '%s\n' "$row"
    done
  done
  printf 'preparation while dd writes to the same file system (%s; no goal): each flush waits for\n' "$where"
  printf '  the journal and the device that the writer shares (see the README)\n'
  rm -f "$place/build200.zip"
}

# The preparation of a build of many small files (extraction, every file
# and folder flushed, the check) against unzip -q and sync -f of the same
# archive, archive and targets on the same file system: a loop-mounted ext4
# image when the bench runs as root (every flush there waits for the image's
# file to be flushed on the disk below, as on a disk with a volatile cache),
# else the bench's own disk.
prepare_figures() {
  if [ ! -x "$bench/qel-bench-prepare" ]; then
    skipped "preparation of small files" qel-bench-prepare
    return
  fi
  local place="$work/prepare" where="the bench's disk" row
  mkdir -p "$place"
  if [ "$(id -u)" = 0 ] && command -v mkfs.ext4 >/dev/null 2>&1; then
    truncate -s 4G "$work/prepare.img"
    mkfs.ext4 -q -F "$work/prepare.img" >/dev/null 2>&1 || fail "mkfs.ext4 failed on $work/prepare.img"
    mount -o loop "$work/prepare.img" "$place" || fail "the ext4 image could not be mounted"
    prepare_mount="$place"
    where="loop ext4"
  fi
  make_prepare_archive "$place/build.zip" "$prepare_entries"
  clean_prepare() {
    rm -rf "$place/Quelmarin" "$place/reference"
    mkdir -p "$place/Quelmarin" "$place/reference"
    sync -f "$place"
  }
  row=$(figure "prepare $prepare_entries files of 130 B, $where" clean_prepare \
    "$bench/qel-bench-prepare" "$place/build.zip" "$place/Quelmarin/quelmarin-creo" -- \
    bash -c 'unzip -q "$1" -d "$2" && sync -f "$2"' unzip-sync "$place/build.zip" "$place/reference")
  printf '%s\n' "$row"
  awk '{ ratio = $(NF - 2)
    printf "preparation of small files against unzip -q + sync -f (wanted at or below 1.0): %s, %s\n", ratio,
      ratio != "-" && ratio + 0 <= 1.0 ? "at or below 1.0" : "ABOVE 1.0" }' <<<"$row"
  busy_prepare_figures "$place" "$where"
  rm -rf "$place/Quelmarin" "$place/reference" "$place/build.zip"
  if [ -n "$prepare_mount" ]; then
    umount "$prepare_mount" || fail "the ext4 image could not be unmounted"
    prepare_mount=""
  fi
  rm -rf "$place" "$work/prepare.img"
}

# ----- Extraction of small entries -----

# make_small_archive FILE ENTRIES ORDER: an archive of ENTRIES text files of
# 64 bytes each (deflated) in one top folder; 8,000 of them make 943 KB. Its
# central directory lists them in the order of their data ("data"),
# backwards ("reversed") or shuffled ("shuffled").
make_small_archive() {
  python3 - "$1" "$2" "$3" <<'EOF'
import random, sys, zipfile
path, entries, order = sys.argv[1], int(sys.argv[2]), sys.argv[3]
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
    for i in range(entries):
        archive.writestr("res/f%05d.txt" % i, ("text %d" % i).ljust(64, "."))
    if order == "reversed":
        archive.filelist.reverse()
    elif order == "shuffled":
        random.Random(7).shuffle(archive.filelist)
EOF
}

# bytes_read COMMAND...: the bytes the command reads through read calls
# (rchar of /proc/<pid>/io), counted by a parent that waits for it: a
# reaped child's counts are added to its parent's.
bytes_read() {
  python3 - "$@" <<'EOF'
import subprocess, sys
def rchar():
    with open("/proc/self/io") as io:
        return next(int(line.split()[1]) for line in io if line.startswith("rchar:"))
before = rchar()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(rchar() - before)
EOF
}

# Archives of many small files (icons, texts, resources), where the cost of
# each entry outweighs that of its bytes. Archive and target lie on a tmpfs,
# so that the figures are the extraction's own work and not the disk's; ours
# reaches them as the drive C: of a drive folder there. The central directory
# comes in the order of the data, then reversed and shuffled, which send the
# reader back and forth through the archive: for these the bytes each side
# reads are counted too (once, outside the timed runs).
small_figures() {
  if [ ! -x "$bench/qel-bench-extract" ]; then
    skipped "extraction of small entries" qel-bench-extract
    return
  fi
  [ "$(stat -f -c %T "$tmpfs" 2>/dev/null)" = tmpfs ] ||
    fail "$tmpfs is not a tmpfs folder; set QEL_BENCH_TMPFS to one"
  small_work=$(mktemp -d "$tmpfs/qel-bench-small.XXXXXX")
  local drive="$small_work/c" count order shape name row ours ref size verdicts=() reads=()
  mkdir "$drive"
  clean_small() {
    rm -rf "$drive/extracted"
  }
  for count in $small_entries; do
    for order in data reversed shuffled; do
      make_small_archive "$drive/small.zip" "$count" "$order"
      name="$count entries of 64 bytes, tmpfs"
      shape="$count entries, in data order"
      if [ "$order" != data ]; then
        name="$count entries of 64 bytes, $order"
        shape="$count entries, $order"
      fi
      row=$(QEL_DRIVE_ROOT="$small_work" figure "$name" clean_small \
        "$bench/qel-bench-extract" "$drive/small.zip" "$drive/extracted" -- \
        unzip -q "$drive/small.zip" -d "$drive/extracted")
      printf '%s\n' "$row"
      verdicts+=("$(awk -v name="$shape" '{ ratio = $(NF - 2)
        printf "  %s: %s, %s\n", name, ratio, ratio != "-" && ratio + 0 <= 1.0 ? "at or below 1.0" : "ABOVE 1.0" }' <<<"$row")")
      size=$(stat -c %s "$drive/small.zip")
      clean_small
      ours=$(QEL_DRIVE_ROOT="$small_work" bytes_read "$bench/qel-bench-extract" "$drive/small.zip" "$drive/extracted")
      clean_small
      ref=$(bytes_read unzip -q "$drive/small.zip" -d "$drive/extracted")
      clean_small
      reads+=("$(awk -v name="$shape" -v size="$size" -v ours="$ours" -v ref="$ref" 'BEGIN {
        wanted = 3 * size > ref ? 3 * size : ref
        printf "  %-29s ours %8.1f MB (%7.2f x), unzip -q %8.1f MB (%7.2f x), ratio %6.2f, %s\n", name,
          ours / 1048576, ours / size, ref / 1048576, ref / size, ours / ref,
          ours <= wanted ? "within" : "ABOVE" }')")
    done
  done
  rm -rf "$small_work"
  small_work=""
  printf 'small entries against unzip -q (wanted at or below 1.0):\n'
  printf '%s\n' "${verdicts[@]}"
  printf "bytes read, times the archive, and ours / unzip -q's (wanted within 3 times the archive or unzip -q's, if more):\n"
  printf '%s\n' "${reads[@]}"
}

# ----- Extraction by name shape -----

# make_names_archive FILE SHAPE ENTRIES: an archive of small files below one
# top folder, in one of these shapes:
#   plain        ENTRIES files in 10 folders, folder after folder
#   accent-first the same, with "sub/é.txt" as the first of the ENTRIES
#   grouped      1,100 folders of ENTRIES / 1,100 files each (rounded up),
#                folder after folder
#   interleaved  the same files, the first of every folder, then the second...
#   one-folder   ENTRIES files directly below the top folder
#   dot-ended    the same names, each ending in a dot
#   twins        the first half of those names, then their upper-case twins
make_names_archive() {
  python3 - "$@" <<'EOF'
import sys, zipfile
path, shape, entries = sys.argv[1], sys.argv[2], int(sys.argv[3])
top = "quelmarin-creo-v1.4.0.12/"
names = []
if shape in ("plain", "accent-first"):
    if shape == "accent-first":
        names.append("sub/\u00e9.txt")
    per_folder = -(-(entries - len(names)) // 10)
    names += ["data/d%02d/f%05d.bin" % (i // per_folder, i) for i in range(entries - len(names))]
elif shape in ("one-folder", "dot-ended"):
    names = ["f%05d.bin%s" % (i, "." if shape == "dot-ended" else "") for i in range(entries)]
elif shape == "twins":
    names = ["f%05d.bin" % i for i in range(entries - entries // 2)]
    names += [name.upper() for name in names[:entries // 2]]
else:
    folders, files = 1100, -(-entries // 1100)
    order = [(f, i) for f in range(folders) for i in range(files)]
    if shape == "interleaved":
        order.sort(key=lambda fi: (fi[1], fi[0]))
    names = ["data/d%04d/f%02d.bin" % fi for fi in order]
with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as archive:
    for name in names:
        archive.writestr(top + name, name + "\n")
EOF
}

names_figures() {
  if [ ! -x "$bench/qel-bench-extract" ]; then
    skipped "extraction by name shape" qel-bench-extract
    return
  fi
  local count grouped
  for count in $name_entries; do
    make_names_archive "$work/plain.zip" plain "$count"
    make_names_archive "$work/accent.zip" accent-first "$count"
    figure "sub/é.txt first, $count entries" clean_extract \
      "$bench/qel-bench-extract" "$work/accent.zip" "$work/extracted" -- \
      "$bench/qel-bench-extract" "$work/plain.zip" "$work/extracted"
    grouped=$((1100 * ((count + 1099) / 1100)))
    make_names_archive "$work/grouped.zip" grouped "$count"
    make_names_archive "$work/interleaved.zip" interleaved "$count"
    figure "1100 folders interleaved, $grouped entries" clean_extract \
      "$bench/qel-bench-extract" "$work/interleaved.zip" "$work/extracted" -- \
      "$bench/qel-bench-extract" "$work/grouped.zip" "$work/extracted"
    rm -f "$work/plain.zip" "$work/accent.zip" "$work/grouped.zip" "$work/interleaved.zip"
  done

  # Into one folder: each shape beside the plain names into a fresh folder.
  # The existing folder is made before each run of ours; the reference's
  # target is missing then, as in every other figure.
  clean_existing() {
    rm -rf "$work/extracted" "$work/extracted-fresh"
    mkdir "$work/extracted"
  }
  for count in $folder_entries; do
    make_names_archive "$work/one-folder.zip" one-folder "$count"
    make_names_archive "$work/dot-ended.zip" dot-ended "$count"
    make_names_archive "$work/twins.zip" twins "$count"
    figure "names ending in a dot, $count entries" clean_extract \
      "$bench/qel-bench-extract" "$work/dot-ended.zip" "$work/extracted" -- \
      "$bench/qel-bench-extract" "$work/one-folder.zip" "$work/extracted"
    figure "$((count - count / 2)) names, then $((count / 2)) twins" clean_extract \
      "$bench/qel-bench-extract" "$work/twins.zip" "$work/extracted" -- \
      "$bench/qel-bench-extract" "$work/one-folder.zip" "$work/extracted"
    figure "existing empty folder, $count entries" clean_existing \
      "$bench/qel-bench-extract" "$work/one-folder.zip" "$work/extracted" -- \
      "$bench/qel-bench-extract" "$work/one-folder.zip" "$work/extracted-fresh"
    rm -f "$work/one-folder.zip" "$work/dot-ended.zip" "$work/twins.zip"
  done
  rm -rf "$work/extracted-fresh"
}

# ----- Formats and text -----

# program_figure NAME PROGRAM REFERENCE DATA MAKE-ARGUMENT: "PROGRAM ours DATA"
# against "PROGRAM REFERENCE DATA", the data made first by "PROGRAM make DATA
# MAKE-ARGUMENT" unless MAKE-ARGUMENT is empty.
nothing() { :; }
program_figure() {
  local name=$1 program=$bench/$2 other=$3 data=$4 make=$5
  if [ ! -x "$program" ]; then
    skipped "$name" "$2"
    return
  fi
  if [ -n "$make" ]; then
    "$program" make "$data" "$make" >/dev/null || fail "$2 could not make $data"
  fi
  figure "$name" nothing "$program" ours "$data" -- "$program" "$other" "$data"
}

format_figures() {
  program_figure "loading a 50,000-record cache file" qel-bench-cache rapidjson "$work/cache.json" 50000
  program_figure "reading a 50 MB JSON file" qel-bench-json rapidjson "$work/large.json" 50
  program_figure "ReplaceAll on 50,000 lines" qel-bench-text linear 50000 ""
}

if selected update; then update_figures; fi
if selected prepare; then prepare_figures; fi
if selected small; then small_figures; fi
if selected names; then names_figures; fi
if selected formats; then format_figures; fi

printf '\nMedians of %s runs each, ours and reference in turn; ratio = ours / reference\n' "$rounds"
printf '(for the name shapes, the reference is the same extraction of plain names in\n'
printf 'folder order, or into a fresh folder for the one-folder shapes); peak memory is\n'
printf 'the largest resident size (GNU time %%M).\n'
