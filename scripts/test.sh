#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: a plain build, the Windows DLL under Wine (and
# its editor in a host window on a private Xvfb display), a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the threading tests under ThreadSanitizer. Any sanitizer report
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh windows
jobs=${BRISKLET_JOBS:-$(nproc)}

echo "== plain build"
scripts/build.sh build
(cd build && ctest --output-on-failure -j"$jobs")

echo "== Windows DLL under Wine"
scripts/test-windows.sh build-win32 build

echo "== Windows editor in a host window under Wine and Xvfb"
scripts/test-windows-editor.sh build-win32 build

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
scripts/build.sh build-asan -DBRISKLET_SANITIZE=address,undefined
export ASAN_OPTIONS=abort_on_error=0:halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
(cd build-asan && ctest --output-on-failure -j"$jobs")

echo "== ThreadSanitizer"
# The engine's threading test, instances of the built library on eight threads at once, and the
# queue that carries play's MIDI to its audio thread.
BUILD_TARGET="brisklet_race_test plugin_hostile_tests play_queue_tests" scripts/build.sh build-tsan \
  -DBRISKLET_SANITIZE=thread
export TSAN_OPTIONS=halt_on_error=1
(cd build-tsan && ctest --output-on-failure -R "^(engine|plugin|tools)\\.Threads\\.")
