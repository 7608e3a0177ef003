#!/usr/bin/env bash
# Runs the POSIX program and the Windows one (under wine) from a pipe on the
# same data sets (the demo game and the game of every case of tests/cases)
# with the same keys, and compares what they print, their exit statuses and
# the files they leave, then undoes each run from its journal and compares
# the files with the originals, and what the undo printed and its status. A
# case with its own command line (args) and undo (undo) is run with them. The makers and the creation stamps of new
# ships come from the clock and are left out of the comparison, and so are
# the CRs that end the Windows program's message lines.
#
#   tools/compare-windows.sh BUILD BUILD_WINDOWS
set -uo pipefail
build=$(cd "${1:?usage: compare-windows.sh BUILD BUILD_WINDOWS}" && pwd) || exit 1
windows=$(cd "${2:?usage: compare-windows.sh BUILD BUILD_WINDOWS}" && pwd) || exit 1
here=$(cd "$(dirname "$0")/.." && pwd)
# The wine loader of the program's own width, from its PE header's machine
# field: the 64-bit one (wine64, outside PATH on Debian 12) for x86-64, the
# 32-bit one (wine32's wine) for i386; GXSHPFIX_WINE overrides.
machine=$(od -An -tu2 -j "$(( $(od -An -tu4 -j 60 -N4 "$windows/gxshpfix.exe") + 4 ))" -N2 "$windows/gxshpfix.exe" | tr -d ' ')
if [ -n "${GXSHPFIX_WINE:-}" ]; then
  wine=$GXSHPFIX_WINE
elif [ "$machine" = 332 ]; then  # 0x14c, i386
  wine=$(ls /usr/lib/wine/wine 2> /dev/null || command -v wine)
  export WINEARCH=win32 WINEPREFIX=${WINEPREFIX:-$windows/wineprefix}
else
  wine=$(ls /usr/lib/wine/wine64 2> /dev/null || command -v wine64)
fi
[ -n "$wine" ] || { echo "no wine loader for $windows/gxshpfix.exe"; exit 1; }
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
compared=0

# steady and same_but_clock.
. "$here/tools/clock-free.sh"

# One comparison of a data set, in dir; says what differs in $problem. A
# case's own command line (args) and undo's (undo) are run as the case runs
# them; a data set without them runs with a journal, which is then undone.
compare_once() {
  local dir=$1 keys=$2 game=$3 args=$4 undo=$5
  # Each side's game in a folder of its own, its journal beside it under the
  # same name, so that the two print alike.
  local posix="$dir/posix/game" win="$dir/windows/game"
  rm -rf "$dir" && mkdir -p "$posix" "$win"
  for data in "$posix" "$win"; do "$build/gxdemo" "$data" $game || return 1; done
  cp -r "$posix" "$dir/original"
  local own=""
  [ -z "$args" ] && [ -z "$undo" ] && own=yes
  if [ -n "$own" ]; then args="--undo-file ../fix.undo" undo="--undo ../fix.undo"; fi
  # shellcheck disable=SC2086 # the case's words, as the case runner splits them
  (cd "$posix" && "$build/gxshpfix" $args < "$keys" > "$dir/posix.out" 2> "$dir/posix.err"; echo $? > "$dir/posix.status")
  # shellcheck disable=SC2086
  (cd "$win" && "$wine" "$windows/gxshpfix.exe" $args < "$keys" > "$dir/windows.out" 2> "$dir/windows.err"
   echo $? > "$dir/windows.status")
  problem=""
  cmp -s "$dir/posix.status" "$dir/windows.status" || problem+=" exit status"
  diff <(steady "$dir/posix.out") <(steady "$dir/windows.out") > /dev/null || problem+=" standard output"
  cmp -s "$dir/posix.err" <(sed 's/\r$//' "$dir/windows.err") || problem+=" standard error"
  # Only the new ships' stamps and makers may differ, as both runs name them.
  local created
  created=$(created_ships "$dir/posix.out")
  [ "$created" = "$(created_ships "$dir/windows.out")" ] || problem+=" the ships created"
  local file
  # shellcheck disable=SC2086 # the numbers, one word each
  for file in $(differing_files "$posix" "$win" $created); do problem+=" $file"; done
  [ -n "$undo" ] || { [ -z "$problem" ]; return; }
  # shellcheck disable=SC2086
  (cd "$posix" && "$build/gxshpfix" $undo > "$dir/posix-undo.out" 2> "$dir/posix-undo.err"
   echo $? > "$dir/posix-undo.status")
  # shellcheck disable=SC2086
  (cd "$win" && "$wine" "$windows/gxshpfix.exe" $undo > "$dir/undo.out" 2> "$dir/undo.err"; echo $? > "$dir/undo.status")
  cmp -s "$dir/posix-undo.status" "$dir/undo.status" || problem+=" the undo's exit status"
  cmp -s "$dir/posix-undo.out" <(sed 's/\r$//' "$dir/undo.out") || problem+=" the undo's standard output"
  cmp -s "$dir/posix-undo.err" <(sed 's/\r$//' "$dir/undo.err") || problem+=" the undo's standard error"
  # shellcheck disable=SC2086
  for file in $(differing_files "$posix" "$win" $created); do problem+=" $file after the undo"; done
  if [ -n "$own" ]; then
    for file in $(differing_files "$dir/original" "$win"); do problem+=" $file not put back"; done
  fi
  [ -z "$problem" ]
}

# A data set compared, and when it differs, what differed shown and the
# comparison made once more: wine on a busy machine has failed a run now and
# then that passes at once when run again. It fails only when it differs
# twice.
compare() {
  local name=$1 keys=$2 game=$3 args=${4:-} undo=${5:-}
  compared=$((compared + 1))
  compare_once "$work/$name" "$keys" "$game" "$args" "$undo" && return 0
  echo "differs, first try: $name:$problem"
  diff <(steady "$work/$name/posix.out") <(steady "$work/$name/windows.out") | head -20
  sed 's/^/  the Windows undo said: /' "$work/$name/undo.err" "$work/$name/undo.out" | head -10
  compare_once "$work/$name-again" "$keys" "$game" "$args" "$undo" && return 0
  failures=$((failures + 1))
  echo "differs again: $name:$problem"
  diff <(steady "$work/$name-again/posix.out") <(steady "$work/$name-again/windows.out") | head -20
}

cp "$here/tools/demo.keys" "$work/demo.keys"
compare demo "$work/demo.keys" ""
for case in "$here"/tests/cases/*/; do
  name=$(basename "$case")
  keys="$case/keys"
  [ -f "$keys" ] || keys=/dev/null
  args=$(cat "$case/args" 2> /dev/null || true)
  undo=$(cat "$case/undo" 2> /dev/null || true)
  compare "$name" "$keys" "$case/game" "$args" "$undo"
done
echo "compared $compared data sets: $((compared - failures)) alike, $failures differ"
[ "$failures" -eq 0 ]
