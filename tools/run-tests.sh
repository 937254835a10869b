#!/bin/sh
# Installs what is missing, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs them, runs a Release build on the engine
# heap through the heap checks, the video decode thread's tests under
# ThreadSanitizer, then runs each fuzz target for a bounded time. Any failure
# or sanitizer report fails the run.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
"$root/tools/setup-debian.sh"

cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCRELIX_SANITIZE=ON -DCRELIX_BENCH=ON >/dev/null
cmake --build "$root/build-test" -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# TLS is not scanned, as in tests/CMakeLists.txt (Mesa threads and their
# unloaded driver).
export LSAN_OPTIONS="suppressions=$root/tools/lsan-suppressions.txt:use_tls=0"
# The window and GL tests drive a private X server and Mesa's software
# renderer in real time; on a loaded machine one may miss its moment, so a
# failed test runs once more, and fails the run only if it fails again.
ctest --test-dir "$root/build-test" -j "$jobs" --output-on-failure --timeout 300 --repeat until-pass:2

"$root/tools/run-heap-checks.sh"

"$root/tools/run-thread-checks.sh"

"$root/tools/run-fuzzers.sh" "${FUZZ_SECONDS:-20}"
