#!/bin/sh
# Instructions of one run of each script workload of bench_scriptVsLua, in the
# engine and in Lua 5.4, counted by callgrind: a side's count is that of two
# runs less that of one, so start-up and compilation cancel out.
#
# Usage: bench/scriptInstructions.sh [build folder]   (default build-rel; a
# Release build with CRELIX_BENCH=ON). Set CRELIX_SCRIPT_PLAIN=1 to count the
# interpreter without its fast paths.
build="${1:-build-rel}"
bench="$build/bench/bench_scriptVsLua"
[ -x "$bench" ] || { echo "no $bench"; exit 1; }

instructions()
{
   valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
      sed -n 's/.*refs: *//p' | tr -d ,
}

runs=$(mktemp -d)
trap 'rm -rf "$runs"' EXIT
echo 'local c = assert(load(arg[1])) for r = 1, tonumber(arg[2]) do c() end' >"$runs/run.lua"

printf '%-4s %16s %16s %8s\n' "work" "engine" "Lua" "ratio"
index=0
while chunk="$("$bench" --lua $index)"; do
   one=$(instructions "$bench" 1 $index)
   two=$(instructions "$bench" 2 $index)
   luaOne=$(instructions lua5.4 "$runs/run.lua" "$chunk" 1)
   luaTwo=$(instructions lua5.4 "$runs/run.lua" "$chunk" 2)
   engine=$((two - one))
   lua=$((luaTwo - luaOne))
   printf '%-4s %16d %16d %8s\n' "$index" "$engine" "$lua" "$(echo "scale=2; $engine / $lua" | bc)"
   index=$((index + 1))
done
