#!/usr/bin/env bash
# The Windows program under wine on the benchmark's clean and reported sets
# (half size: 2,500 questions answered from a pipe), timed in one run, the
# two interleaved; prints the medians and their ratio. The reported set's
# questions cost what they cost on Linux beside wine's start only while each
# question, its echo and its line are one write and nothing asks the console
# (through wine's server) at every write: LIMIT fails the ratio above it.
#
#   tools/wine-bench.sh WINE EXE GXBENCH [LIMIT] [RUNS]
set -uo pipefail
wine=$1 exe=$(realpath "$2") gxbench=$3 limit=${4:-0} runs=${5:-7}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$gxbench" --runs 1 --keep --dir "$data" clean reported > /dev/null 2>&1 ||
  { echo "wine-bench: $gxbench could not write the data sets"; exit 2; }
# Seconds of one run of the program on set, from a pipe into a pipe.
timed() {
  local set=$data/$1-half work=$data/run keys=/dev/null
  rm -rf "$work" && mkdir "$work" && cp "$set"/pristine/*.DAT "$work"/ || return 1
  [ -f "$set/keys" ] && keys=$set/keys
  local start end
  start=$(date +%s%N)
  (cd "$work" && cat "$keys" | "$wine" "$exe" 2> /dev/null | cat > /dev/null) ||
    { echo "wine-bench: the program failed on the $1 set" >&2; return 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
timed clean > /dev/null  # wine's first start in this prefix
clean=() reported=()
for ((r = 0; r < runs; r++)); do
  clean+=("$(timed clean)") && reported+=("$(timed reported)") || exit 2
done
c=$(printf '%s\n' "${clean[@]}" | median)
q=$(printf '%s\n' "${reported[@]}" | median)
ratio=$(awk -v q="$q" -v c="$c" 'BEGIN { printf "%.2f", q / c }')
echo "under wine, medians of $runs: clean $((c / 1000)) ms, reported $((q / 1000)) ms, reported/clean $ratio"
if awk -v r="$ratio" -v l="$limit" 'BEGIN { exit !(l > 0 && r > l) }'; then
  echo "wine-bench: the reported set takes $ratio times the clean set under wine, over the limit of $limit"
  exit 1
fi
