#!/usr/bin/env bash
# Runs one fuzz target for the tests, in a private temporary folder that goes with everything in it
# whatever happens (the target's own files, its working corpus, any crash input).
#   run_fuzzer.sh TARGET CORPUS replay   runs every input of the corpus once
#   run_fuzzer.sh TARGET CORPUS RUNS     fuzzes a copy of the corpus for RUNS inputs, seed 1
# A crash input is printed in base64, so that it can be kept from the test's log.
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
  "$target" -artifact_prefix="$work/" "$corpus"/*
else
  mkdir corpus
  cp "$corpus"/* corpus/
  "$target" -runs="$mode" -seed=1 -max_len=4096 -artifact_prefix="$work/" corpus
fi
status=$?
for crash in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
  [ -e "$crash" ] || continue
  echo "== input that failed ($(basename "$crash")), base64:"
  base64 "$crash"
done
exit $status
