#!/bin/sh
# Installs what is missing, builds the engine and runs it on the demonstration
# game's default entry script ("main.cs" in game/). Extra arguments go to the
# engine; the first names another entry script. The window opens on $DISPLAY
# and the game runs until the player quits; without a display the run gets a
# private Xvfb (tools/with-xvfb.sh) and a timed tour of the screens
# ("-tour 5"), since nobody can quit it there.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-debian.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCRELIX_TESTS=OFF -DCRELIX_BENCH=OFF >/dev/null
cmake --build "$root/build" --target crelix shapewriter soundwriter terrainwriter difwriter
# The demonstration game's shapes, written from their text descriptions.
for description in "$root"/game/shapes/*.txt; do
   "$root/build/shapewriter" "$description" "${description%.txt}.dts"
done
# The world screen's shape again as a version 15 file, and the sequence file
# that adds its dance.
sed 's/^version 25$/version 15/' "$root/game/shapes/demo.txt" > "$root/build/demo15.txt"
"$root/build/shapewriter" "$root/build/demo15.txt" "$root/game/shapes/demo15.dts"
"$root/build/shapewriter" "$root/game/anims/dance.txt" "$root/game/anims/dance.dsq"
# Its sounds: a click, and a chime only as Ogg Vorbis (found by its ".wav" name).
mkdir -p "$root/game/sounds"
"$root/build/soundwriter" "$root/game/sounds/click.wav" --frequency 1200 --seconds 0.06 --rate 22050 --bits 8
"$root/build/soundwriter" "$root/game/sounds/chime.ogg" --frequency 660 --seconds 0.8 --channels 2
# The mover's hum, looped.
"$root/build/soundwriter" "$root/game/sounds/hum.wav" --frequency 110 --seconds 1 --rate 22050
# The explosions' boom: a short low tone.
"$root/build/soundwriter" "$root/game/sounds/boom.wav" --frequency 70 --seconds 0.6 --rate 22050 --amplitude 0.9
# The placed sounds: a bird's call, a wind, a loudspeaker's tone.
"$root/build/soundwriter" "$root/game/sounds/bird.wav" --frequency 2400 --seconds 0.25 --rate 22050
"$root/build/soundwriter" "$root/game/sounds/wind.wav" --frequency 180 --seconds 2 --rate 22050 --amplitude 0.3
"$root/build/soundwriter" "$root/game/sounds/speaker.wav" --frequency 520 --seconds 1 --rate 22050
# The storm's crack where lightning lands and its thunder.
"$root/build/soundwriter" "$root/game/sounds/crack.wav" --frequency 1800 --seconds 0.15 --rate 22050
"$root/build/soundwriter" "$root/game/sounds/thunder.wav" --frequency 60 --seconds 1.5 --rate 22050
# The menu's music, streamed and looped: a quiet tone of whole periods.
"$root/build/soundwriter" "$root/game/sounds/music.ogg" --frequency 220 --seconds 4 --channels 2 --amplitude 0.15
# The mission's terrains, written from their text descriptions.
for description in "$root"/game/data/terrains/*.txt; do
   "$root/build/terrainwriter" "$description" "${description%.txt}.ter"
done
# The demonstration game's buildings, written from their text descriptions.
for description in "$root"/game/data/interiors/*.txt; do
   "$root/build/difwriter" "$description" "${description%.txt}.dif"
done
# The shed also as a map file, with its textures beside it.
"$root/build/difwriter" "$root/game/data/interiors/shed.txt" "$root/game/data/interiors/shed.map"
cd "$root/game"
if [ -z "$DISPLAY" ]; then
   echo "run-engine: DISPLAY is not set; running on a private Xvfb display" >&2
   [ $# -eq 0 ] && set -- main.cs
   exec "$root/tools/with-xvfb.sh" "$root/build/crelix" "$@" -tour 5
fi
exec "$root/build/crelix" "$@"
