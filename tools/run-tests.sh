#!/bin/sh
# Installs what is missing, then runs every check and ends with a summary of
# them as its last lines:
#   - every test in a Debug build with AddressSanitizer and
#     UndefinedBehaviorSanitizer (build-test);
#   - every test again in the build the run command makes (RelWithDebInfo
#     with the default compiler, as tools/run-engine.sh builds, with the
#     tests; build-release);
#   - the heap checks, the thread checks and the fuzzers.
# A test passes on its first run. Only a test labelled "display" (the canvas
# tests, which drive the game window on a private X server in real time) is
# run once more after a failure; the summary lists every such rerun. Any
# other failure, or a sanitizer report, fails the run.
set -u
set -f   # test names are split on blanks, never expanded as file patterns
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
"$root/tools/setup-debian.sh" || exit 1

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# TLS is not scanned, as in tests/CMakeLists.txt (Mesa threads and their
# unloaded driver).
export LSAN_OPTIONS="suppressions=$root/tools/lsan-suppressions.txt:use_tls=0"

summary=""
reruns=""
status=0

# note <line>: a line of the summary.
note()
{
   summary="$summary$1
"
}

# suite <build folder> <name>: runs every test of the build once, then the
# display tests that failed once more; notes the outcome.
suite()
{
   build="$1"
   name="$2"
   count="$(ctest --test-dir "$build" -N | sed -n 's/^Total Tests: *//p')"
   if ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300; then
      note "tests ($name): passed, $count tests"
      return
   fi
   failed="$(sed 's/^[0-9]*://' "$build/Testing/Temporary/LastTestsFailed.log" 2>/dev/null)"
   if [ -z "$failed" ]; then
      note "tests ($name): FAILED: ctest failed without naming a failed test"
      status=1
      return
   fi
   display="$(ctest --test-dir "$build" -N -L '^display$' | sed -n 's/^ *Test *#[0-9]*: //p')"
   again=""
   hard=""
   for test in $failed; do
      if printf '%s\n' "$display" | grep -qxF "$test"; then
         again="$again $test"
      else
         hard="$hard $test"
      fi
   done
   for test in $again; do
      pattern="^$(printf '%s' "$test" | sed 's/[][\\.*^$+?(){}|]/\\&/g')\$"
      if ctest --test-dir "$build" --output-on-failure --timeout 300 -R "$pattern"; then
         reruns="${reruns}rerun ($name): $test failed, then passed on its second run
"
      else
         reruns="${reruns}rerun ($name): $test failed twice
"
         hard="$hard $test"
      fi
   done
   if [ -n "$hard" ]; then
      note "tests ($name): FAILED:$hard"
      status=1
   else
      note "tests ($name): passed, $count tests (display tests rerun below)"
   fi
}

# check <name> <command...>: runs one of the other checks and notes it.
check()
{
   name="$1"
   shift
   if "$@"; then
      note "$name: passed"
   else
      note "$name: FAILED"
      status=1
   fi
}

start="$(date +%s)"

# The sanitizer build, with the benchmarks (they must build).
if cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
         -DCRELIX_SANITIZE=ON -DCRELIX_BENCH=ON >/dev/null &&
   cmake --build "$root/build-test" -j "$jobs"; then
   suite "$root/build-test" "sanitizer build"
else
   note "tests (sanitizer build): FAILED: the build failed"
   status=1
fi

# The run command's build.
if cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DCRELIX_TESTS=ON -DCRELIX_BENCH=OFF >/dev/null &&
   cmake --build "$root/build-release" -j "$jobs"; then
   suite "$root/build-release" "RelWithDebInfo build"
else
   note "tests (RelWithDebInfo build): FAILED: the build failed"
   status=1
fi

check "heap checks" "$root/tools/run-heap-checks.sh"
check "thread checks" "$root/tools/run-thread-checks.sh"
check "fuzzers" "$root/tools/run-fuzzers.sh" "${FUZZ_SECONDS:-20}"

echo
echo "== run-tests summary ($(($(date +%s) - start)) s)"
printf '%s' "$summary"
if [ -n "$reruns" ]; then
   printf '%s' "$reruns"
else
   echo "reruns: none"
fi
if [ "$status" -eq 0 ]; then
   echo "run-tests: passed"
else
   echo "run-tests: FAILED"
fi
exit $status
