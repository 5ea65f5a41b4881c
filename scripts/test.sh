#!/usr/bin/env bash
# Sets up, builds both trees and the sanitizer tree, and runs every test:
# the native suites, the command-line end-to-end tests, the same core suites
# under AddressSanitizer and UndefinedBehaviorSanitizer, each fuzz target for
# a bounded time (scripts/fuzz.sh), and the cross-built
# suites under Wine. The native tree is also built as Release, the build type
# a user is most likely to choose; its tests are the same as the native
# tree's, so they are not run twice. Exits non-zero when any test fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
VELMORA_SANITIZE=1 VELMORA_RELEASE=1 bash scripts/build.sh

jobs=$(nproc)
status=0
echo "== native tests"
ctest --test-dir build/native --output-on-failure -j "$jobs" || status=1
echo "== native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs" || status=1
echo "== fuzzing: each target for a bounded time under AddressSanitizer and UndefinedBehaviorSanitizer"
VELMORA_FUZZ_SECONDS=${VELMORA_FUZZ_SECONDS:-40} bash scripts/fuzz.sh || status=1
echo "== thread sanitizer (locks, snapshots and the renderer's writing thread)"
TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/native/velmora_tests --gtest_brief=1 || status=1
TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/native/soak_tests --gtest_brief=1 || status=1
TSAN_OPTIONS=halt_on_error=1 build/tsan/tools/velmora/velmora_cli_tests --gtest_brief=1 \
  --gtest_filter='WriteBehind*' || status=1
echo "== cross-built tests under Wine"
ctest --test-dir build/cross --output-on-failure || status=1
echo "== 32-bit modules: exports"
ctest --test-dir build/cross32 --output-on-failure || status=1

if [ "$status" -ne 0 ]; then
  echo "test.sh: some tests FAILED" >&2
fi
exit "$status"
