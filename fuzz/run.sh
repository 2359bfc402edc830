#!/bin/sh
# Runs each fuzzer for a while:  sh fuzz/run.sh BUILD_DIR SECONDS
#
# Saved crashes under fuzz/crashes/<target>/ are run first, once each. Then
# each fuzzer starts from its seeds in fuzz/corpus/<target>/ and from what
# earlier runs found, kept in BUILD_DIR/fuzz/corpus/<target>/ (new inputs go
# there, never into the source tree); a crash is saved under
# BUILD_DIR/fuzz/artifacts/. Each fuzzer's log is BUILD_DIR/fuzz/<target>.log;
# its summary is printed, and the end of the log when it fails. Each run is
# bounded: a fuzzer still going two minutes after its time is ended, and fails.
set -e
build=${1:?usage: fuzz/run.sh BUILD_DIR SECONDS}
seconds=${2:?usage: fuzz/run.sh BUILD_DIR SECONDS}
src=$(dirname "$0")
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
limit=$((seconds + 120))

for target in translation program driver; do
  fuzzer="$build/fuzz/fuzz_$target"
  case $target in
    translation) max_len=4096; options="-dict=$src/translation.dict" ;;  # no screen writes 3 kB
    program) max_len=128; options="" ;;  # the quiz taken twice takes 86 keys
    driver) max_len=512; options="" ;;  # keys, times, sizes and suspends: a session and more
  esac
  work="$build/fuzz/corpus/$target"
  log="$build/fuzz/$target.log"
  mkdir -p "$work" "$build/fuzz/artifacts"

  crashes="$src/crashes/$target"
  if [ -d "$crashes" ] && [ -n "$(ls -A "$crashes")" ]; then
    echo "fuzz_$target: the saved crashes in $crashes"
    timeout -k 10 "$limit" "$fuzzer" "$crashes"/*
  fi

  echo "fuzz_$target: $seconds s"
  if ! timeout -k 10 "$limit" "$fuzzer" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
      -malloc_limit_mb=64 -print_final_stats=1 $options \
      -artifact_prefix="$build/fuzz/artifacts/$target-" \
      "$work" "$src/corpus/$target" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz_$target FAILED: see $log and $build/fuzz/artifacts/"
    exit 1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "$log" |
    sed "s/^/  /"
done
