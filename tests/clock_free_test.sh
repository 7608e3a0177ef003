#!/usr/bin/env bash
# The comparison of two runs leaves out what the clock decides, the stamp and
# maker of the ships a run created, and nothing else: given files that differ
# elsewhere, it says they differ.
set -u
. "$(dirname "$0")/../tools/clock-free.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
check() {  # WHAT EXPECTED(same|differ) COMMAND...
  local what=$1 expected=$2 got=differ
  shift 2
  "$@" && got=same
  if [ "$got" = "$expected" ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what: $got"; fi
}
# Copy of file $1 as $2 with byte $3 set to $4 (octal).
poked() { [ "$1" = "$2" ] || cp "$1" "$2"; printf "\\$4" | dd of="$2" bs=1 seek="$3" conv=notrunc status=none; }
head -c $((4 * ship_length)) /dev/zero > "$work/ships"
poked "$work/ships" "$work/stamp2" $((2 * ship_length + stamp_first + 3)) 101
poked "$work/ships" "$work/maker2" $((2 * ship_length + ship_maker)) 3
poked "$work/ships" "$work/name2" $((2 * ship_length + ship_name + 5)) 101
poked "$work/ships" "$work/stamp1" $((1 * ship_length + stamp_first + 3)) 101
poked "$work/ships" "$work/count2" $((2 * ship_length + ship_stamp)) 101
check "ship 2's stamp, ship 2 created" same same_but_clock "$work/ships" "$work/stamp2" 2
check "ship 2's maker, ships 1 and 2 created" same same_but_clock "$work/ships" "$work/maker2" 1 2
check "ship 2's stamp, no ship created" differ same_but_clock "$work/ships" "$work/stamp2"
check "ship 2's name, ship 2 created" differ same_but_clock "$work/ships" "$work/name2" 2
check "ship 1's stamp, ship 2 created" differ same_but_clock "$work/ships" "$work/stamp1" 2
check "ship 1's stamp, ship 12 created" differ same_but_clock "$work/ships" "$work/stamp1" 12
check "ship 2's stamp's count, ship 2 created" differ same_but_clock "$work/ships" "$work/count2" 2
# Player files that differ only in player 2's ship number (2 against 263).
head -c $((3 * player_length)) /dev/zero > "$work/players"
poked "$work/players" "$work/on2" $((2 * player_length + player_ship_number)) 2
poked "$work/on2" "$work/on263" $((2 * player_length + player_ship_number + 1)) 1
poked "$work/on263" "$work/on263" $((2 * player_length + player_ship_number)) 7
check "a player's ship number" differ same_but_clock "$work/on2" "$work/on263"
printf "Created ship 'GX Bug Fix #1' (Bofors Merchant Cruiser) in record 4 \r\nCreated ship 'GX Bug Fix #2' (X Scout) in record 12 \r\n" > "$work/out"
check "the ships a transcript names" same test "$(created_ships "$work/out")" = "4 12 "
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
