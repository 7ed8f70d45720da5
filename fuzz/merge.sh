#!/usr/bin/env bash
# Folds the inputs a fuzz run found (<build>/corpus/<target>) into the kept
# corpus (fuzz/corpus/<target>), minimised: only inputs that add coverage stay.
# fuzz/merge.sh <build dir of the fuzzers> [target...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=($(ls "$here/corpus"))
fi

for target in "${targets[@]}"; do
  merged="$build/merged/$target"
  rm -rf "$merged"
  mkdir -p "$merged" "$build/corpus/$target"
  "$build/${target}_fuzz" -merge=1 -rss_limit_mb=2048 -malloc_limit_mb=128 \
    "$merged" "$here/corpus/$target" "$build/corpus/$target" > "$build/$target.merge.log" 2>&1
  rm -rf "$here/corpus/$target"
  mv "$merged" "$here/corpus/$target"
  echo "$target: $(ls "$here/corpus/$target" | wc -l) inputs, $(du -sk "$here/corpus/$target" | cut -f1) KiB"
done
