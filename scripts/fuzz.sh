#!/usr/bin/env bash
# Fuzzes for as long as one asks: scripts/fuzz.sh TARGET|all [SECONDS per target, default 60].
# Targets: midi_file, settings, host_calls, lv2_state, clap_state (fuzz/). Builds build-fuzz with
# clang first. Each target works on a copy of its corpus in a folder outside the tree; the folder
# is kept, and named, only when the run found something (the failing inputs are in it), else it
# goes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
all=(midi_file settings host_calls lv2_state clap_state)
which=${1:-}
seconds=${2:-60}
if [ "$which" = all ]; then
  targets=("${all[@]}")
elif [[ " ${all[*]} " == *" $which "* ]]; then
  targets=("$which")
else
  echo "usage: scripts/fuzz.sh TARGET|all [SECONDS]  (targets: ${all[*]})" >&2
  exit 2
fi

BUILD_TARGET="${targets[*]/#/fuzz_}" CC=clang CXX=clang++ scripts/build.sh build-fuzz -DBRISKLET_FUZZ=ON

failed=0
for target in "${targets[@]}"; do
  work=$(mktemp -d "${TMPDIR:-/tmp}/brisklet-fuzz-$target-XXXXXX")
  mkdir "$work/corpus" "$work/found"
  cp "fuzz/corpus/$target"/* "$work/corpus/"
  # The MIDI files of the corpus are larger than the other targets' inputs need to be.
  limits=()
  [ "$target" = midi_file ] || limits=(-max_len=4096)
  echo "== $target for $seconds s (working folder $work)"
  if (cd "$work" && TMPDIR=$work "$root/build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
        "${limits[@]}" -print_final_stats=1 -artifact_prefix="$work/found/" corpus); then
    rm -rf "$work"
  else
    failed=1
    echo "== $target found a failing input; kept in $work/found:"
    ls -l "$work/found"
    echo "   replay one with: build-fuzz/fuzz/fuzz_$target FILE"
  fi
done
exit $failed
