#!/usr/bin/env bash
# Runs every fuzz target of the fuzz build on a seed corpus written by the
# data writers, sharing one time budget of N seconds (first argument, default
# 120) among the targets, so that adding a target does not lengthen CI. Build them first
# with `make fuzz`. Fails when any target finds a fault; the input that shows
# it is kept under <build>/fuzz-artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
budget=${1:-120}
build=$(realpath "${FUZZ_BUILD:-build-fuzz}")
# Absolute paths: the targets work in a temporary folder of their own.
corpus=$build/fuzz-corpus
artifacts=$build/fuzz-artifacts
rm -rf "$corpus"
mkdir -p "$corpus" "$artifacts"
# Each seed writer fills <corpus>/<target name>/ for the targets it serves.
for seeds in fuzzseeds archiveseeds; do
  "$build/bin/$seeds" "$corpus"
done

# The engine's heap is an arena of 2 GB that a damaged file may fill (a grid
# naming a window of a hundred million cells, say: the heap refuses only past it), and
# the pages it touched stay resident: the memory limit leaves room for the
# whole arena and the fuzzer's own.
rss_limit_mb=3072

status=0
shopt -s nullglob
targets=("$build"/bin/fuzz_*)
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build/bin"; exit 1; }
seconds=$(( budget / ${#targets[@]} ))
[ "$seconds" -ge 5 ] || seconds=5
for target in "${targets[@]}"; do
  name=$(basename "$target")
  name=${name#fuzz_}
  mkdir -p "$corpus/$name"
  echo "== fuzz_$name for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 "$target" -max_total_time="$seconds" -rss_limit_mb=$rss_limit_mb \
      -artifact_prefix="$artifacts/$name-" -print_final_stats=0 "$corpus/$name" \
      > "$artifacts/$name.log" 2>&1; then
    echo "fuzz_$name failed:"
    tail -n 40 "$artifacts/$name.log"
    status=1
  fi
done
exit $status
