#!/usr/bin/env bash
# Shows that the build keeps the layers of src/ for every target, whatever an
# include's spelling: in a copy of the sources, each wrong-way line below is
# added in turn and must fail the build of the target named (a layer's
# check, or the program alone), with the words expected; a legal include
# with a comment after it must build.
#
#   tools/try-layers.sh
set -uo pipefail
. "$(dirname "$0")/scratch-copy.sh"
failures=0
# FILE LINE EXPECTED(fails|builds) [TARGET [WORDS]]: LINE goes before the
# file's first include; TARGET is the file's layer's check unless named.
try() {
  local file=$1 line=$2 expected=$3
  local target=${4:-gx$(cut -d/ -f1 <<< "$file")_layers} words=${5:-a layer above}
  cp "$here/src/$file" "$work/src/$file"
  sed -i "0,/^#include/s||$(printf '%s' "$line" | sed 's/[&|\\]/\\&/g')\\n#include|" "$work/src/$file"
  local out
  out=$(cmake --build "$work/build" --parallel "$(nproc)" --target "$target" 2>&1)
  local status=$?
  cp "$here/src/$file" "$work/src/$file"
  if [ "$expected" = fails ] && { [ $status -eq 0 ] || ! grep -q -- "$words" <<< "$out"; }; then
    echo "not refused: $line in src/$file (building $target)"
    failures=$((failures + 1))
  elif [ "$expected" = builds ] && [ $status -ne 0 ]; then
    echo "refused: $line in src/$file"; grep -m3 "layer\|error" <<< "$out"
    failures=$((failures + 1))
  else
    echo "$expected as it should: $line in src/$file (building $target)$( [ "$expected" = fails ] && echo ": $(grep -m1 -- "$words" <<< "$out" | sed 's|.*/src/||')")"
  fi
}
try text/names.cpp '#include "../repair/search.h"' fails
try text/names.cpp '#include <repair/search.h>' fails
try text/names.cpp '#  include "repair/search.h"' fails
try text/names.cpp '#include "program/options.h"' fails
try data/ship_record.cpp '#include "platform/../repair/search.h"' fails
# Headers only upper layers include are checked on their own.
try text/run_failure.h '#include "platform/clock.h"' fails
try data/owner_code.h '#include "repair/scan.h"' fails
# A header that lacks an include of its own.
try text/run_failure.h 'inline std::vector<int> gxNothing;' fails gxtext_layers "run_failure.h:[0-9]*:[0-9]*: error"
# A call into a layer above, declared by hand: the layer alone does not link.
try text/names.cpp 'namespace gx { class Console; void sendConsole(Console&); void (*gxTaken)(Console&) = &sendConsole; }' \
  fails gxtext_layers "undefined reference to .gx::sendConsole"
# The program alone, built by its own target, runs the checks it needs.
try text/names.cpp '#include "repair/search.h"' fails gxshpfix
# The top layer's check can fail: nothing of the tests or the tools is part of the program.
try program/options.cpp '#include "../../tests/support/tmpfs.h"' fails gxprogram_layers "outside the layers"
try text/names.cpp '#include "text/keys.h"  // the decoder' builds
[ "$failures" -eq 0 ]
