#!/bin/sh
# Configures and builds everything into ./build (Ninja, ccache when present).
# Optimised without debug information, which keeps a cold build short; use a
# RelWithDebInfo or Debug build directory of your own for debugging.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build build
