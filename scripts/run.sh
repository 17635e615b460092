#!/bin/sh
# Installs what is missing, builds everything and starts the program.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
if [ -x build/bin/varn ]; then
    exec build/bin/varn "$@"
fi
echo "Built the libraries and tests in ./build; the program 'varn' is not part of the build yet."
