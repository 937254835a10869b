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
