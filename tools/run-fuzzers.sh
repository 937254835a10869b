#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for the given number of
# seconds (default 20) from its seed corpus in fuzz/corpus/<name>/.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"
jobs="$(nproc)"

if ! ls "$root"/fuzz/*.cpp >/dev/null 2>&1; then
   exit 0
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCRELIX_FUZZ=ON -DCRELIX_TESTS=OFF -DCRELIX_BENCH=OFF >/dev/null
cmake --build "$root/build-fuzz" -j "$jobs"

# The leak suppressions the tests use (a fontconfig leak at exit is no fault
# of ours).
export LSAN_OPTIONS="suppressions=$root/tools/lsan-suppressions.txt:use_tls=0"
pids=""
for source in "$root"/fuzz/*.cpp; do
   name="$(basename "$source" .cpp)"
   corpus="$root/build-fuzz/corpus/$name"
   mkdir -p "$corpus"
   seeds="$root/fuzz/corpus/$name"
   [ -d "$seeds" ] || seeds=""
   ( cd "$root/build-fuzz" && "./fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=0 "$corpus" $seeds >"fuzz_$name.log" 2>&1 \
        || { echo "fuzz_$name failed:"; tail -50 "fuzz_$name.log"; exit 1; } ) &
   pids="$pids $!"
done
status=0
for pid in $pids; do
   wait "$pid" || status=1
done
exit $status
