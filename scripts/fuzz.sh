#!/usr/bin/env bash
# Fuzzes every parser of outside input for SECONDS seconds each (default 60)
# with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   ./scripts/fuzz.sh [SECONDS]
#
# Builds its own tree (QEL_FUZZ_BUILD_DIR, default build-fuzz/) with clang.
# QEL_FUZZ_TARGETS picks targets by name ("json-answer zip"); QEL_FUZZ_JOBS
# how many run at once (default: the processor count). The corpus each
# target grows is kept in the build tree for the next run; a finding is
# written to <build>/fuzz-findings/<target>/ and makes the script fail.
# Inputs are at most 64 KB, but the zip target's go up to 1 MB: the archive
# reader keeps windows of 256 KB, so that its seeds above that size (a stored
# entry of 300 KB, a shuffled central directory) reach a window's
# replacement and a last window that is not the whole file.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QEL_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${QEL_FUZZ_JOBS:-$(nproc)}

"$root/scripts/install-deps.sh" clang libclang-rt-dev
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQEL_BUILD_FUZZ=ON -DQEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >"$build/fuzz-build.log" 2>&1 || { tail -n 40 "$build/fuzz-build.log"; exit 1; }

targets=${QEL_FUZZ_TARGETS:-$(cd "$root/fuzz/corpus" && ls)}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=0
run_one() {
  local name=$1 corpus="$build/fuzz-corpus/$1" findings="$build/fuzz-findings/$1" dict=() max_len=65536
  mkdir -p "$corpus" "$findings"
  case $name in json-*|version-list|records|user-file) dict=(-dict="$root/fuzz/json.dict") ;; esac
  case $name in zip) max_len=1048576 ;; esac
  "$build/fuzz/qel-fuzz-$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$findings/" "${dict[@]}" \
    "$corpus" "$root/fuzz/corpus/$name" >"$build/fuzz-$name.log" 2>&1
}
declare -A pids=()
failed=()
for name in $targets; do
  [ -x "$build/fuzz/qel-fuzz-$name" ] || { echo "no target qel-fuzz-$name" >&2; exit 2; }
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "fuzzing $name for ${seconds}s"
  run_one "$name" &
  pids[$name]=$!
done
for name in "${!pids[@]}"; do
  if wait "${pids[$name]}"; then
    runs=$(grep -m1 'stat::number_of_executed_units' "$build/fuzz-$name.log" | awk '{print $2}')
    echo "ok      $name (${runs:-?} runs)"
  else
    failed+=("$name")
    echo "FOUND   $name: $(grep -m1 -E 'ERROR|runtime error|Test unit written' "$build/fuzz-$name.log")"
    echo "        log: $build/fuzz-$name.log, input: $build/fuzz-findings/$name/"
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "findings in: ${failed[*]}"; exit 1; }
echo "no findings"
