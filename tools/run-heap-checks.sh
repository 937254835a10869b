#!/bin/sh
# Runs crelix as players get it (a Release build on the engine heap; the
# sanitizer and fuzz builds use the system allocator) on scripts that push
# the heap to its limits, under memory limits:
#   - a 400,000-statement script compiles within 300 MB of address space and
#     leaves a whole compiled file;
#   - an allocation beyond the limit ends the program with exit code -1 (255)
#     after "Crelix Memory Error: Error allocating memory. Shutting down.".
# Any other outcome fails the run.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-heap"
jobs="$(nproc)"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCRELIX_TESTS=OFF -DCRELIX_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target crelix
crelix="$build/crelix"
work="$build/heap-checks"
rm -rf "$work"
status=0

fail()
{
   echo "heap check failed: $1"
   [ -f "$2" ] && tail -20 "$2"
   status=1
}

# A large compile under a memory limit.
mkdir -p "$work/compile/data"
yes '$b = $b + 1;' | head -n 400000 >"$work/compile/data/big.cs"
cat >"$work/compile/main.cs" <<'SCRIPT'
echo("compile=" @ compile("data/big.cs"));
quit();
SCRIPT
set +e
( cd "$work/compile" && ulimit -v 300000 && exec timeout 120 "$crelix" ) >"$work/compile.log" 2>&1
code=$?
set -e
if [ "$code" -ne 0 ] || ! grep -q '^compile=1$' "$work/compile.log"; then
   fail "the 400,000-statement compile ended with $code" "$work/compile.log"
elif [ ! -s "$work/compile/data/big.cs.dso" ] || [ -e "$work/compile/data/big.cs.dso.tmp" ]; then
   fail "the 400,000-statement compile left no whole compiled file" "$work/compile.log"
fi

# Running out of memory: 32 MB texts kept until the limit is passed.
mkdir -p "$work/exhaust"
cat >"$work/exhaust/main.cs" <<'SCRIPT'
%text = "x";
for (%i = 0; %i < 25; %i++)
   %text = %text @ %text;
for (%i = 0; %i < 200; %i++)
   $kept[%i] = %text @ %i;
echo("the memory limit was never reached");
quit();
SCRIPT
set +e
( cd "$work/exhaust" && ulimit -v 1000000 && exec timeout 120 "$crelix" ) >"$work/exhaust.log" 2>&1
code=$?
set -e
if [ "$code" -ne 255 ]; then
   fail "running out of memory ended with $code, not -1" "$work/exhaust.log"
elif ! grep -q 'Crelix Memory Error: Error allocating memory. Shutting down.' "$work/exhaust.log"; then
   fail "running out of memory printed no message" "$work/exhaust.log"
fi

[ "$status" -eq 0 ] && echo "heap checks passed"
exit $status
