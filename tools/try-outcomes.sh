#!/usr/bin/env bash
# Shows that an outcome added without its words fails the build: in a copy of
# the sources, a value is added in turn to each outcome of a write, a new
# ship and a take-back, and the program must then fail to build, naming the
# switch that lacks it; and so for each kind of a file's fault, whose words
# are the run's, each outcome of a repair's step, and each repair a problem
# may offer.
#
#   tools/try-outcomes.sh
set -uo pipefail
. "$(dirname "$0")/scratch-copy.sh"
failures=0
# HEADER ENUM-LINE: a value is added after the line that opens the enum.
try() {
  local header=$1 opening=$2
  cp "$here/src/$header" "$work/src/$header"
  grep -qF "$opening" "$work/src/$header" || { echo "no $opening in src/$header"; failures=$((failures + 1)); return; }
  sed -i "s|$(printf '%s' "$opening" | sed 's/[][\\.*^$|]/\\&/g')|&\\n    kUnworded,|" "$work/src/$header"
  local out status
  out=$(cmake --build "$work/build" --parallel "$(nproc)" --target gxshpfix 2>&1)
  status=$?
  cp "$here/src/$header" "$work/src/$header"
  if [ $status -eq 0 ] || ! grep -qE "kUnworded.{1,3} not handled in switch" <<< "$out"; then
    echo "built with an outcome without words: $opening in src/$header"
    failures=$((failures + 1))
  else
    echo "fails as it should: $opening in src/$header: $(grep -m1 "not handled in switch" <<< "$out" | sed 's|.*/src/||')"
  fi
}
tried=0
for t in \
  "data/data_file.h|enum class [[nodiscard]] Written : std::uint8_t {" \
  "data/data_file.h|enum class [[nodiscard]] TakenBack : std::uint8_t {" \
  "data/data_file.h|enum class CutBack : std::uint8_t {" \
  "data/new_ship_write.h|enum class ShipWritten : std::uint8_t {" \
  "data/new_ship_write.h|enum class Moved : std::uint8_t {" \
  "data/new_ship_write.h|enum class ShipTakenBack : std::uint8_t {" \
  "data/file_fault.h|enum class Kind : std::uint8_t {" \
  "data/file_fault.h|enum class FileAction : std::uint8_t {" \
  "data/file_fault.h|enum class JournalDamage : std::uint8_t {" \
  "data/file_fault.h|enum class PutBack : std::uint8_t {" \
  "repair/new_ship.h|enum class Kind : std::uint8_t {" \
  "repair/new_ship.h|enum class After : std::uint8_t {" \
  "repair/undelete.h|enum class Undeleted : std::uint8_t {" \
  "repair/judgement.h|enum class Repair : std::uint8_t {"; do
  try "${t%%|*}" "${t#*|}"
  tried=$((tried + 1))
done
cmake --build "$work/build" --parallel "$(nproc)" --target gxshpfix > /dev/null || { echo "the copy no longer builds"; exit 1; }
echo "$((tried - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
