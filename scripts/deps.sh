#!/bin/sh
# Installs every Debian package the build, the program and the tests need.
# Quick when everything is already there: only missing packages trigger apt.
set -eu

PACKAGES="
build-essential cmake ninja-build ccache pkg-config
qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
qt6-5compat-dev qt6-multimedia-dev
libfftw3-dev libzita-resampler-dev
libgtest-dev libgmock-dev libbenchmark-dev
python3 python3-numpy python3-scipy
sox libsox-fmt-all sndfile-programs
pulseaudio pulseaudio-utils
qt6-serialport-dev libqcustomplot-dev
xvfb xauth x11-utils python3-pil qt6-qpa-plugins qt6-l10n-tools
clang
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

echo "installing:$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
