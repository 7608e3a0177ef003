# Sourced: comparisons of two runs that leave out what the clock decides,
# the maker (drawn from the clock) and the creation stamp of each new ship,
# and nothing else. The records' widths and offsets are read from the
# program's own headers.

clock_free_src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../src" && pwd)
# The number a header gives NAME: "NAME = 156;" or "NAME, 29>".
header_number() {
  sed -nE "s/.*\b$1( = |, )([0-9]+)[;>].*/\2/p" "$clock_free_src/$2" | head -n 1
}
ship_length=$(header_number kShipRecordLength data/ship_record.h)
player_length=$(header_number kPlayerRecordLength data/player_record.h)
ship_name=$(header_number kName data/ship_record.h)
ship_maker=$(header_number kMakerCode data/ship_record.h)
player_ship_number=$(header_number kShipNumber data/player_record.h)
# The stamp: a count byte, then the text, which the clock decides.
ship_stamp=$(header_number kBuiltStamp data/ship_record.h)
stamp_size=$(header_number 'std::uint8_t' text/stamp.h)
stamp_first=$((ship_stamp + 1))
stamp_last=$((ship_stamp + stamp_size - 1))

# A transcript without the makers of new ships.
steady() { sed -E "s/^(Created ship '[^']*' \\().*(\\) in record)/\\1...\\2/" "$1"; }

# The numbers of the ships a run created, from its transcript, on one line.
created_ships() {
  sed -nE "s/^Created ship '.*' \\(.*\\) in record ([0-9]+) ?\\r?$/\\1/p" "$1" | sort -un | tr '\n' ' '
}

# Whether two copies of a data file differ only in the creation stamp's text
# and the maker byte of the ships given
# by number after the two files: any other byte, of any other record, and any
# byte of a file given no ships, counts.
same_but_clock() {
  local a=$1 b=$2
  shift 2
  cmp -s "$a" "$b" && return 0
  [ "$(stat -c %s "$a")" = "$(stat -c %s "$b")" ] || return 1
  { cmp -l "$a" "$b" || true; } |
    awk -v ships=" $* " -v length_="$ship_length" -v first="$stamp_first" -v last="$stamp_last" -v maker="$ship_maker" '
    { n = int(($1 - 1) / length_); o = ($1 - 1) % length_
      if (!(index(ships, " " n " ") && ((o >= first && o <= last) || o == maker))) bad = 1 }
    END { exit bad }'
}

# The data files of game folder B that differ from A's, one name a line:
# the corporation and player files at any byte, the ship file but for the
# clock's bytes of the ships given by number after the two folders.
differing_files() {
  local a=$1 b=$2 file
  shift 2
  for file in GXCORP.DAT GXUSER.DAT; do cmp -s "$a/$file" "$b/$file" || echo "$file"; done
  same_but_clock "$a/GXSHIP.DAT" "$b/GXSHIP.DAT" "$@" || echo GXSHIP.DAT
}
