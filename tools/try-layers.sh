#!/usr/bin/env bash
# Shows that the build keeps the layers of src/ whatever an include's
# spelling: in a copy of the sources, each wrong-way include below is added
# in turn and must fail the build of its layer's check, and a legal include
# with a comment after it must build.
#
#   tools/try-layers.sh
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$here" && git ls-files -z | xargs -0 cp --parents -t "$work") || exit 1
cmake -S "$work" -B "$work/build" -DGXSHPFIX_TESTS=OFF > /dev/null || exit 1
cmake --build "$work/build" --parallel "$(nproc)" --target gxtext_layers gxdata_layers > /dev/null || { echo "the copy does not build"; exit 1; }
failures=0
# FILE LINE EXPECTED(fails|builds)
try() {
  local file=$1 line=$2 expected=$3 target
  target=gx$(cut -d/ -f1 <<< "$file")_layers
  cp "$here/src/$file" "$work/src/$file"
  sed -i "0,/^#include/s||$(printf '%s' "$line" | sed 's/[&|\\]/\\&/g')\\n#include|" "$work/src/$file"
  local out
  out=$(cmake --build "$work/build" --target "$target" 2>&1)
  local status=$?
  cp "$here/src/$file" "$work/src/$file"
  if [ "$expected" = fails ] && { [ $status -eq 0 ] || ! grep -q "a layer above" <<< "$out"; }; then
    echo "not refused: $line in src/$file"
    failures=$((failures + 1))
  elif [ "$expected" = builds ] && [ $status -ne 0 ]; then
    echo "refused: $line in src/$file"; grep -m3 "layer\|error" <<< "$out"
    failures=$((failures + 1))
  else
    echo "$expected as it should: $line in src/$file$( [ "$expected" = fails ] && echo ": $(grep -m1 'a layer above' <<< "$out")")"
  fi
}
try text/names.cpp '#include "../repair/search.h"' fails
try text/names.cpp '#include <repair/search.h>' fails
try text/names.cpp '#  include "repair/search.h"' fails
try text/names.cpp '#include "options.h"' fails
try data/ship_record.cpp '#include "platform/../repair/search.h"' fails
try text/names.cpp '#include "text/keys.h"  // the decoder' builds
[ "$failures" -eq 0 ]
