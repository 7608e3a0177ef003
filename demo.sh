#!/usr/bin/env bash
# Builds gxshpfix and the demo game's generator, writes the demo game into
# demo/ beside the build and runs the repair there. The build is the README's
# where there is one (build-release, or the test build in build), else a new
# build-release. On a terminal you answer the questions yourself; otherwise
# a fixed set of answers is typed for you.
set -euo pipefail
cd "$(dirname "$0")"
build=build-release
if [ ! -f build-release/CMakeCache.txt ] && [ -f build/CMakeCache.txt ]; then
  build=build
fi
echo "demo: configuring the build in $build/ ..."
if [ -f "$build/CMakeCache.txt" ]; then
  cmake "$build" -DGXSHPFIX_TOOLS=ON > /dev/null
else
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DGXSHPFIX_TESTS=OFF -DGXSHPFIX_TOOLS=ON > /dev/null
fi
echo "demo: building gxshpfix and the demo game's generator ..."
cmake --build "$build" --parallel "$(nproc)" --target gxshpfix gxdemo
rm -rf "$build/demo"
mkdir "$build/demo"
"$build/gxdemo" "$build/demo"
echo "demo: the demo game is in $build/demo; running gxshpfix there"
echo
cd "$build/demo"
if [ -t 0 ]; then
  exec ../gxshpfix
fi
# Undelete ship 1; give Deneb a Merchant Cruiser, Mira an escape pod and
# Antares a Scout Maurader.
../gxshpfix < ../../tools/demo.keys
