#!/usr/bin/env bash
# The folders of src/ are layers, from the bottom: text (pure: no I/O),
# platform (the operating system), data (the game's files), repair (the run),
# then the program (src/*.cpp). A file includes only the headers of its own
# layer and of the layers below it. Prints every include that runs the wrong
# way, and exits 1 when there is one: the build runs this first.
#
#   tools/check-layers.sh SRC
set -uo pipefail
src=${1:?usage: check-layers.sh SRC}
rank() {
  case $1 in
    text) echo 0 ;;
    platform) echo 1 ;;
    data) echo 2 ;;
    repair) echo 3 ;;
    *) echo 4 ;;
  esac
}
wrong=0
while IFS= read -r file; do
  relative=${file#"$src"/}
  layer=${relative%%/*}
  [ "$layer" = "$relative" ] && layer=program
  own=$(rank "$layer")
  while IFS= read -r included; do
    [ -n "$included" ] || continue
    if [ "$(rank "$included")" -gt "$own" ]; then
      echo "$relative includes a header of $included, a layer above $layer"
      wrong=1
    fi
  done < <(sed -n 's/^#include "\([a-z]*\)\/.*"/\1/p' "$file")
done < <(find "$src" -name '*.h' -o -name '*.cpp' | sort)
exit "$wrong"
