#!/usr/bin/env bash
# ./test.sh: installs what is missing, builds the product and measures it,
# runs every test under AddressSanitizer and UndefinedBehaviorSanitizer, the
# library thread tests under ThreadSanitizer, the build for a real host, then
# each fuzz target for a short while.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)
# TOVRANE_PRUNE_BUILDS=1 (set by CI) removes each build tree once its tests
# have run, so that at most one tree and the compiler cache hold disk at a time.
prune() {
  if [ "${TOVRANE_PRUNE_BUILDS:-0}" = 1 ]; then rm -rf "$1"; fi
  rm -rf "${TMPDIR:?}"/* 2>/dev/null || true
}
# Every scratch folder a test or fuzz target makes goes under one folder of
# this run's, emptied after each stage and removed at the end, so that a
# process that ends without tidying (an isolated case's _exit, a fuzz run's
# store of stand-in sessions) leaves nothing on the machine.
TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/tv.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
"$top/tools/ensure-deps.sh"

echo "== build"
# The optimised build is the product as it ships: it must build warning-free
# (the optimiser's flow analysis finds what the others do not) and meet its
# benchmark. Its tests are the sanitizer build's below: the same tests, run
# once, where every fault they reach is also checked for memory errors and
# undefined behaviour.
"$top/tools/configure.sh" "$top/build"
cmake --build "$top/build" -j "$jobs" --target tovrane
echo "== benchmark smoke"
"$top/bench/run.sh" --size tiny --pairs 2 --scale-pairs 1 --build "$top/build"
echo "== fault sweeps (optimised build)"
# The large sweeps run the product as it ships, whose runs cost a fraction of
# the sanitizer build's; the sanitizer build below runs a sample of them.
cmake --build "$top/build" -j "$jobs" --target tovrane-sweep tovrane-discovery-sweep
ctest --test-dir "$top/build" -j "$jobs" -L '^sweep$' --output-on-failure --timeout 1500 \
  --no-tests=error
prune "$top/build"

echo "== sanitizer build"
"$top/tools/configure.sh" "$top/build-asan" -DTOVRANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build "$top/build-asan" -j "$jobs"
echo "== tests (AddressSanitizer and UndefinedBehaviorSanitizer)"
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$top/build-asan" -j "$jobs" --output-on-failure --timeout 600
prune "$top/build-asan"

echo "== thread sanitizer build"
# Only the library thread tests (label tsan) run here; the rest of the tool is
# single-threaded and covered by the passes above.
"$top/tools/configure.sh" "$top/build-tsan" -DTOVRANE_TSAN=ON -DCMAKE_BUILD_TYPE=Debug \
  -DTOVRANE_BENCH=OFF
cmake --build "$top/build-tsan" -j "$jobs" --target tsan_tests
echo "== thread sanitizer tests"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir "$top/build-tsan" -j "$jobs" -L tsan --output-on-failure --timeout 600 \
  --no-tests=error
prune "$top/build-tsan"

echo "== linux platform build"
# The binding a product is built with: real system calls, no management
# channel. On a host without the adapter driver it finds no HBA, and the RAID
# path is what it always was.
# Light optimisation and line tables: this stage proves the binding builds
# and behaves; the optimised product is the first stage's.
"$top/tools/configure.sh" "$top/build-linux" -DTOVRANE_PLATFORM=linux -DTOVRANE_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
cmake --build "$top/build-linux" -j "$jobs" --target linux_tests
echo "== linux platform tests"
ctest --test-dir "$top/build-linux" -j "$jobs" -L linux --output-on-failure --timeout 300
prune "$top/build-linux"

if command -v clang++ >/dev/null; then
  echo "== fuzz"
  CC=clang CXX=clang++ "$top/tools/configure.sh" "$top/build-fuzz" -DTOVRANE_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  cmake --build "$top/build-fuzz" -j "$jobs"
  "$top/fuzz/run-all.sh" "$top/build-fuzz" "${TOVRANE_FUZZ_SECONDS:-15}"
  prune "$top/build-fuzz"
fi
echo "== all tests passed"
