#!/usr/bin/env bash
# 200 repairs (new ships, each answered Y and 1, on the benchmark's repaired
# set) by the Windows program under wine beside the Linux program: each
# program's time for the repairs is its run less its check (-n) of the same
# files, so that wine's own start is left out; medians of RUNS, interleaved.
# A repair writes through the open file, with no look-up by name: LIMIT
# fails the ratio above it.
#
#   tools/wine-repairs-bench.sh WINE EXE LINUX_PROGRAM GXBENCH [LIMIT] [RUNS]
set -uo pipefail
wine=$1 exe=$(realpath "$2") linux=$(realpath "$3") gxbench=$4 limit=${5:-0} runs=${6:-7}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$gxbench" --runs 1 --keep --dir "$data" repaired > /dev/null 2>&1 ||
  { echo "wine-repairs-bench: $gxbench could not write the data set"; exit 2; }
set=$data/repaired-half
head -c 400 "$set/keys" > "$data/keys"  # 200 repairs; the input then ends
# Milliseconds of one run on a fresh copy of the set, from a pipe into a pipe.
timed() {
  local work=$data/run
  rm -rf "$work" && mkdir "$work" && cp "$set"/pristine/*.DAT "$work"/ || return 1
  local start end
  start=$(date +%s%N)
  (cd "$work" && "$@" < "$data/keys" 2> /dev/null | cat > /dev/null)
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
timed "$wine" "$exe" -n > /dev/null  # wine's first start in this prefix
wr=() wc=() lr=() lc=()
for ((r = 0; r < runs; r++)); do
  wr+=("$(timed "$wine" "$exe")") && wc+=("$(timed "$wine" "$exe" -n)") &&
    lr+=("$(timed "$linux")") && lc+=("$(timed "$linux" -n)") || exit 2
done
m() { printf '%s\n' "$@" | median; }
windows=$(($(m "${wr[@]}") - $(m "${wc[@]}")))
posix=$(($(m "${lr[@]}") - $(m "${lc[@]}")))
[ "$posix" -gt 0 ] || posix=1
ratio=$(awk -v w="$windows" -v p="$posix" 'BEGIN { printf "%.2f", w / p }')
echo "200 repairs, medians of $runs less each program's check: under wine $((windows / 1000)) ms, on Linux $((posix / 1000)) ms, wine/Linux $ratio"
if awk -v r="$ratio" -v l="$limit" 'BEGIN { exit !(l > 0 && r > l) }'; then
  echo "wine-repairs-bench: the repairs take $ratio times Linux's under wine, over the limit of $limit"
  exit 1
fi
