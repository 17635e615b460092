#!/bin/sh
# Installs what is missing, builds everything and runs every test.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh

build_start=$(date +%s)
scripts/build.sh
build_end=$(date +%s)

status=0
ctest --test-dir build --output-on-failure --timeout 600 -j "$(nproc)" || status=$?
test_end=$(date +%s)

echo "build time: $((build_end - build_start)) s"
echo "test time:  $((test_end - build_end)) s"
exit $status
