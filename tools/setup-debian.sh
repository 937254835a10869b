#!/bin/sh
# Installs, with apt-get, every Debian package that the build, the tests and
# the engine need. Quiet and quick when everything is already present.
set -e

PACKAGES="
build-essential cmake ninja-build ccache pkg-config
bison flex
clang libclang-rt-14-dev
libgtest-dev libgmock-dev libbenchmark-dev
zlib1g-dev
zip unzip
lua5.4
xvfb xdotool x11-utils x11-apps
libx11-dev libxi-dev libxtst-dev libxrandr-dev libxxf86vm-dev libxss-dev libxkbcommon-dev
libgl-dev libgl1 libglx-mesa0 libgl1-mesa-dri libglu1-mesa libglu1-mesa-dev
libfreetype-dev libfontconfig-dev fonts-dejavu-core
libpng-dev libjpeg62-turbo-dev libgif-dev
libogg-dev libvorbis-dev libtheora-dev libopenal-dev libopenal1
libevdev-dev telnet
xclip
golang-1.19-src adwaita-icon-theme libjpeg-turbo-progs netpbm giflib-tools
"

missing=""
for package in $PACKAGES; do
   if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing="$missing $package"
   fi
done

if [ -n "$missing" ]; then
   echo "Installing:$missing"
   SUDO=""
   if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
   export DEBIAN_FRONTEND=noninteractive
   $SUDO apt-get update -qq
   $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
