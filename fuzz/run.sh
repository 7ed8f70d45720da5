#!/usr/bin/env bash
# Runs every fuzz target (or those named after the budget) for a time budget
# each: fuzz/run.sh <build dir of the fuzzers> <seconds> [target...]
# The corpora in fuzz/corpus/ seed each run and stay as they are; new inputs
# go to <build>/corpus/<target>, findings to <build>/findings/<target>/.
# Exit status 1 when any target found something.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
seconds="$2"
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=($(ls "$here/corpus"))
fi

failed=()
for target in "${targets[@]}"; do
  program="$build/${target}_fuzz"
  work="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$work" "$findings"
  echo "== $target: ${seconds}s"
  # A loader never needs more than a few MiB for an input of a few KiB, so a
  # large allocation is a finding in itself.
  if ! "$program" -max_total_time="$seconds" -print_final_stats=1 \
      -rss_limit_mb=2048 -malloc_limit_mb=128 -timeout=10 \
      -artifact_prefix="$findings/" "$work" "$here/corpus/$target" \
      > "$build/$target.log" 2>&1; then
    failed+=("$target")
  fi
  grep -E '^#[0-9]+.*(DONE|pulse)|^stat::|ERROR|SUMMARY' "$build/$target.log" | tail -n 12
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "findings in: ${failed[*]} (see $build/findings/ and $build/<target>.log)"
  exit 1
fi
