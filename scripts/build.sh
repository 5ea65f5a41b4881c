#!/usr/bin/env bash
# Configures and builds the two trees: build/native (g++, the CLI, tests and
# benchmarks) and build/cross (mingw-w64, the Windows modules and the test
# programs that run under Wine), and build/cross32 (the six modules alone for
# 32-bit hosts: built and their exports checked, not run). Extra arguments go
# to CMake for every tree.
#   VELMORA_SANITIZE=1 adds build/sanitize (the native tree under
#   AddressSanitizer and UndefinedBehaviorSanitizer) and build/tsan (the
#   core's tests and the renderer's writing thread under ThreadSanitizer).
#   VELMORA_RELEASE=1 adds build/release, the native tree as a user's
#   -DCMAKE_BUILD_TYPE=Release builds it (-O3 brings warnings of its own).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# ccache, where present, keeps rebuilds of the several trees cheap.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi

configure() {
  local dir=$1
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
  fi
}

configure build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
ninja -C build/native

if [ "${VELMORA_SKIP_CROSS:-0}" != 1 ]; then
  configure build/cross -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" "$@"
  ninja -C build/cross
  configure build/cross32 -DCMAKE_BUILD_TYPE=Release -DVELMORA_MODULES_ONLY=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" "$@"
  ninja -C build/cross32
fi

if [ "${VELMORA_RELEASE:-0}" = 1 ]; then
  configure build/release -DCMAKE_BUILD_TYPE=Release "$@"
  ninja -C build/release
fi

if [ "${VELMORA_SANITIZE:-0}" = 1 ]; then
  configure build/sanitize -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON "$@"
  ninja -C build/sanitize
  configure build/tsan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_TSAN=ON "$@"
  ninja -C build/tsan velmora_tests soak_tests velmora_cli_tests
fi
