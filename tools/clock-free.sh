# Sourced: comparisons of two runs that leave out what the clock decides,
# the maker (drawn from the clock) and the creation stamp of each new ship,
# and nothing else.

# A transcript without the makers of new ships.
steady() { sed -E "s/^(Created ship '[^']*' \\().*(\\) in record)/\\1...\\2/" "$1"; }

# The numbers of the ships a run created, from its transcript, on one line.
created_ships() {
  sed -nE "s/^Created ship '.*' \\(.*\\) in record ([0-9]+) ?\\r?$/\\1/p" "$1" | sort -un | tr '\n' ' '
}

# Whether two copies of a data file differ only in the creation stamp
# (bytes 47-74 of a 156-byte ship) and maker (byte 113) of the ships given
# by number after the two files: any other byte, of any other record, and any
# byte of a file given no ships, counts.
same_but_clock() {
  local a=$1 b=$2
  shift 2
  cmp -s "$a" "$b" && return 0
  [ "$(stat -c %s "$a")" = "$(stat -c %s "$b")" ] || return 1
  { cmp -l "$a" "$b" || true; } | awk -v ships=" $* " '
    { n = int(($1 - 1) / 156); o = ($1 - 1) % 156
      if (!(index(ships, " " n " ") && ((o >= 47 && o <= 74) || o == 113))) bad = 1 }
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
