#!/usr/bin/env bash
# Builds gxshpfix, writes the demo game into build-demo/demo and runs the
# repair there. On a terminal you answer the questions yourself; otherwise a
# fixed set of answers is typed for you.
set -euo pipefail
cd "$(dirname "$0")"
echo "demo: configuring the build in build-demo/ ..."
cmake -S . -B build-demo -DGXSHPFIX_TESTS=OFF -DGXSHPFIX_TOOLS=ON >/dev/null
echo "demo: building gxshpfix and the demo game's generator ..."
cmake --build build-demo --parallel --target gxshpfix gxdemo
rm -rf build-demo/demo
mkdir build-demo/demo
build-demo/gxdemo build-demo/demo
echo "demo: the demo game is in build-demo/demo; running gxshpfix there"
echo
cd build-demo/demo
if [ -t 0 ]; then
  exec ../gxshpfix
fi
# Undelete ship 1; give Deneb a Merchant Cruiser, Mira an escape pod and
# Antares a Scout Maurader.
printf 'yy1y2y3' | ../gxshpfix
