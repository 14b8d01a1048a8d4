#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: a plain build, the 32-bit and 64-bit Windows
# DLLs under Wine (and their editor in a host window on a private Xvfb display), a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, the threading tests under ThreadSanitizer, and
# the fuzz targets (their corpora replayed, then a short fixed run each). Any sanitizer report
# fails the run, and so does anything a test leaves in the temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh windows
jobs=${BRISKLET_JOBS:-$(nproc)}

# Every stage runs with a temporary folder of its own, which must be empty at the end: a test
# that leaves a file or a folder behind (a forked child's copy of the plug-in, say) fails the run.
# Open to all as /tmp is: the settings tests reach their files from a child that gave up root.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/brisklet-test.XXXXXX")
chmod 1777 "$scratch"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch

echo "== plain build"
scripts/build.sh build
(cd build && ctest --output-on-failure -j"$jobs" -LE system)
# The tests that install the Debian package on this machine and purge it again, as root, alone.
if [ "$(id -u)" -eq 0 ]; then
  (cd build && BRISKLET_SYSTEM_TESTS=1 ctest --output-on-failure -L system)
fi

echo "== Windows DLLs (32-bit and 64-bit) under Wine"
scripts/test-windows.sh build

echo "== Windows editor in a host window under Wine and Xvfb, both DLLs"
scripts/test-windows-editor.sh build

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
scripts/build.sh build-asan -DBRISKLET_SANITIZE=address,undefined
export ASAN_OPTIONS=abort_on_error=0:halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
(cd build-asan && ctest --output-on-failure -j"$jobs")

echo "== ThreadSanitizer"
# The engine's threading test, instances of the built library on eight threads at once, and the
# LV2 bundle saving its state while it plays, the queue that carries play's MIDI to its audio
# thread, and Brisklet.clap's state and presets loaded while it plays.
BUILD_TARGET="brisklet_race_test plugin_hostile_tests lv2_tests play_queue_tests clap_tests" scripts/build.sh build-tsan \
  -DBRISKLET_SANITIZE=thread
export TSAN_OPTIONS=halt_on_error=1
(cd build-tsan && ctest --output-on-failure -R "^(engine|plugin|lv2|tools|clap)\\.Threads\\.")

echo "== fuzz targets"
# clang's libFuzzer, with AddressSanitizer and UndefinedBehaviorSanitizer in the targets and in the
# plug-in they load.
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS TSAN_OPTIONS
BUILD_TARGET="fuzz_midi_file fuzz_settings fuzz_host_calls fuzz_lv2_state fuzz_clap_state fuzz_vst3_state" CC=clang CXX=clang++ \
  scripts/build.sh build-fuzz -DBRISKLET_FUZZ=ON
(cd build-fuzz && ctest --output-on-failure -j"$jobs" -R '^fuzz\.')

echo "== nothing left behind"
if [ -n "$(ls -A "$scratch")" ]; then
  echo "the tests left these in the temporary folder:" >&2
  ls -lA "$scratch" >&2
  exit 1
fi
