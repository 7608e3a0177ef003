#!/usr/bin/env bash
# Builds gxshpfix, writes the demo game into build-demo/demo and runs the
# repair there. On a terminal you answer the questions yourself; otherwise a
# fixed set of answers is typed for you.
set -euo pipefail
cd "$(dirname "$0")"
cmake -S . -B build-demo -DGXSHPFIX_TESTS=OFF -DGXSHPFIX_TOOLS=ON >/dev/null
cmake --build build-demo --target gxshpfix gxdemo >/dev/null
rm -rf build-demo/demo
mkdir build-demo/demo
build-demo/gxdemo build-demo/demo
cd build-demo/demo
if [ -t 0 ]; then
  exec ../gxshpfix
fi
# Undelete ship 1; give Deneb a Merchant Cruiser, Mira an escape pod and
# Antares a Scout Maurader.
printf 'yy1y2y3' | ../gxshpfix
