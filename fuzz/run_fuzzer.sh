#!/usr/bin/env bash
# Runs one fuzz target for the tests, in a private temporary folder that goes with everything in it
# whatever happens (the target's own files, its working corpus, any crash input).
#   run_fuzzer.sh TARGET CORPUS replay   runs every input of the corpus once, naming those that fail
#   run_fuzzer.sh TARGET CORPUS RUNS     fuzzes a copy of the corpus for RUNS inputs, seed 1
# A failing input that the fuzzing found is printed in base64, so that it can be kept from the log.
set -uo pipefail
target=$1
corpus=$2
mode=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/brisklet-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work
cd "$work" || exit 1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

if [ "$mode" = replay ]; then
  # One process per input, so that every failing input is named, not only the first.
  failing=()
  for input in "$corpus"/*; do
    "$target" -artifact_prefix="$work/" "$input" || failing+=("$(basename "$input")")
  done
  [ ${#failing[@]} -eq 0 ] || { echo "== inputs that failed: ${failing[*]}"; exit 1; }
  exit 0
fi

mkdir corpus
cp "$corpus"/* corpus/
"$target" -runs="$mode" -seed=1 -max_len=4096 -artifact_prefix="$work/" corpus
status=$?
for found in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
  [ -e "$found" ] || continue
  echo "== input that failed ($(basename "$found")), base64:"
  base64 "$found"
done
exit $status
