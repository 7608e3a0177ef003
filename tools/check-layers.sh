#!/usr/bin/env bash
# The folders of src/ are layers, from the bottom: text (pure: no I/O),
# platform (the operating system), data (the game's files), repair (the run),
# then the program (src/*.cpp and src/*.h). A file includes only the headers
# of its own layer and of the layers below it. This reads what the compiler
# really included, from the dependency files it wrote beside the objects of
# one layer's library (OBJECT.d), so no spelling of an include gets past it.
# Prints every header that runs the wrong way, and exits 1 when there is
# one; the build runs this once the layer's objects are compiled, and again
# until it passes.
#
#   tools/check-layers.sh SRC LAYER OBJECT...
set -uo pipefail
src=$(cd "${1:?usage: check-layers.sh SRC LAYER OBJECT...}" && pwd -P) || exit 1
layer=${2:?usage: check-layers.sh SRC LAYER OBJECT...}
shift 2
rank() {
  case $1 in
    text) echo 0 ;;
    platform) echo 1 ;;
    data) echo 2 ;;
    repair) echo 3 ;;
    *) echo 4 ;;
  esac
}
own=$(rank "$layer")
wrong=0
for object in "$@"; do
  depfile=$object.d
  [ -f "$depfile" ] || { echo "no dependency file $depfile: the compiler wrote none"; exit 1; }
  # The rule's words: the object, then the source, then every file included.
  words=$(sed -e 's/\\$//' "$depfile" | tr -s ' \t' '\n\n' | sed -e '/^$/d' -e '/:$/d')
  source=$(head -n 1 <<< "$words")
  while IFS= read -r path; do
    case $path in /*) ;; *) path=$(dirname "$depfile")/$path ;; esac
    real=$(realpath -m "$path")
    case $real in "$src"/*) ;; *) continue ;; esac
    relative=${real#"$src"/}
    theirs=${relative%%/*}
    [ "$theirs" = "$relative" ] && theirs=program
    if [ "$(rank "$theirs")" -gt "$own" ]; then
      echo "${source#"$src"/} includes ${relative}, a header of $theirs, a layer above $layer"
      wrong=1
    fi
  done < <(tail -n +2 <<< "$words")
done
exit "$wrong"
