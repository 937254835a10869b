#!/bin/sh
# Runs a command against a private X server: starts Xvfb on a display number
# it picks itself (-displayfd), sets DISPLAY for the command, and ends the
# server by its pid when the command ends. The command's exit code is the
# script's.
#
#    tools/with-xvfb.sh build/crelix main.cs
set -e
screen="${XVFB_SCREEN:-1024x768x24}"
fifo="$(mktemp -u /tmp/crelix-xvfb-XXXXXX)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset +extension GLX +extension RANDR \
     3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$fifo" || true
rm -f "$fifo"
if [ -z "$number" ]; then
   kill "$xvfb" 2>/dev/null || true
   echo "with-xvfb: Xvfb did not start" >&2
   exit 1
fi
trap 'kill "$xvfb" 2>/dev/null || true' EXIT INT TERM HUP
set +e
DISPLAY=":$number" "$@"
code=$?
exit $code
