#!/bin/sh
# Installs what is missing, builds the engine and runs it on the demonstration
# game's default entry script ("main.cs" in game/). Extra arguments go to the
# engine; the first names another entry script.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-debian.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCRELIX_TESTS=OFF -DCRELIX_BENCH=OFF >/dev/null
cmake --build "$root/build" --target crelix
cd "$root/game"
exec "$root/build/crelix" "$@"
