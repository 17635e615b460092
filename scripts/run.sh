#!/bin/sh
# Installs what is missing, builds everything and starts the program.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
exec build/bin/varn "$@"
