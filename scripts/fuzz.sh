#!/usr/bin/env bash
# Builds the libFuzzer targets in build/fuzz (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time from its seed
# corpus in tests/fuzz/corpus. New inputs the fuzzer finds go to a scratch
# corpus, not the repository; a crash leaves its input in build/fuzz/crashes
# and fails the run (add it to the target's corpus once it is mended).
#   VELMORA_FUZZ_SECONDS   seconds per target (default 40)
#   scripts/fuzz.sh [TARGET...]   only these targets (names without fuzz_)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

seconds=${VELMORA_FUZZ_SECONDS:-40}
dir=build/fuzz
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_FUZZ=ON >/dev/null
fi
ninja -C "$dir" fuzz_targets

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for seeds in tests/fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done
fi

crashes=$dir/crashes
mkdir -p "$crashes"
status=0
for target in "${targets[@]}"; do
  scratch=$(mktemp -d)
  log=$dir/fuzz_$target.log
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$dir/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$crashes/${target}-" "$scratch" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $target: ${runs:-?} executions in ${seconds}s, no crash"
  else
    echo "fuzz $target: FAILED, see $log; the input is in $crashes" >&2
    grep -m3 -E 'ERROR|invariant broken|runtime error' "$log" >&2 || true
    status=1
  fi
  rm -rf "$scratch"
done
exit "$status"
