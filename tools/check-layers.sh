#!/usr/bin/env bash
# The folders of src/ are layers, from the bottom: text (pure: no I/O),
# platform (the operating system), data (the game's files), repair (the run),
# program (the command line and main). A file includes only the headers of
# its own layer and of the layers below it, and nothing of the project's
# outside them (a test's or a tool's header, a header loose in src/). This
# reads what the compiler really included, from the dependency files it
# wrote beside the objects of one layer (OBJECT.d): its sources, and each of
# its headers compiled on its own, so no spelling of an include gets past it
# and no header goes unchecked. Prints every header that runs the wrong way,
# and exits 1 when there is one; the build runs this before it makes the
# layer's library, and again until it passes.
#
#   tools/check-layers.sh SRC LAYER OBJECT...
set -uo pipefail
src=$(cd "${1:?usage: check-layers.sh SRC LAYER OBJECT...}" && pwd -P) || exit 1
layer=${2:?usage: check-layers.sh SRC LAYER OBJECT...}
shift 2
root=$(dirname "$src")
rank() {
  case $1 in
    text) echo 0 ;;
    platform) echo 1 ;;
    data) echo 2 ;;
    repair) echo 3 ;;
    program) echo 4 ;;
    *) echo 5 ;;  # in no layer
  esac
}
own=$(rank "$layer")
[ "$own" -lt 5 ] || { echo "$layer is not a layer"; exit 1; }
wrong=0
for object in "$@"; do
  depfile=$object.d
  [ -f "$depfile" ] || { echo "no dependency file $depfile: the compiler wrote none"; exit 1; }
  # The rule's words: the object, then the source, then every file included.
  words=$(sed -e 's/\\$//' "$depfile" | tr -s ' \t' '\n\n' | sed -e '/^$/d' -e '/:$/d')
  source=$(head -n 1 <<< "$words")
  case $source in /*) ;; *) source=$(dirname "$depfile")/$source ;; esac
  # A header's unit names its header.
  if [ "$(sed -n 1p "$source" 2> /dev/null)" = "// $(sed -n 's/^#include "\(.*\)"$/\1/p' "$source" 2> /dev/null), compiled on its own." ]; then
    what="$(sed -n 's/^#include "\(.*\)"$/\1/p' "$source") (compiled on its own)"
  else
    what=${source#"$src"/}
  fi
  while IFS= read -r path; do
    case $path in /*) ;; *) path=$(dirname "$depfile")/$path ;; esac
    real=$(realpath -m "$path")
    case $real in
      "$src"/*) ;;
      "$root"/tests/* | "$root"/bench/* | "$root"/fuzz/* | "$root"/tools/*)
        echo "$what includes ${real#"$root"/}, which is outside the layers of src/"
        wrong=1
        continue ;;
      *) continue ;;
    esac
    relative=${real#"$src"/}
    theirs=${relative%%/*}
    [ "$theirs" = "$relative" ] && theirs=loose
    if [ "$(rank "$theirs")" -eq 5 ]; then
      echo "$what includes ${relative}, a header in no layer of src/"
      wrong=1
    elif [ "$(rank "$theirs")" -gt "$own" ]; then
      echo "$what includes ${relative}, a header of $theirs, a layer above $layer"
      wrong=1
    fi
  done < <(tail -n +2 <<< "$words")
done
exit "$wrong"
