# Sourced: comparisons of two runs that leave out what the clock decides,
# the maker (drawn from the clock) and the creation stamp of each new ship.

# A transcript without the makers of new ships.
steady() { sed -E "s/^(Created ship '[^']*' \\().*(\\) in record)/\\1...\\2/" "$1"; }

# Whether two data files differ only in the stamp and maker of new ships.
same_but_clock() {
  cmp -s "$1" "$2" && return 0
  [ "$(stat -c %s "$1")" = "$(stat -c %s "$2")" ] || return 1
  { cmp -l "$1" "$2" || true; } | awk '{ o = ($1 - 1) % 156; if (!((o >= 47 && o <= 74) || o == 113)) bad = 1 } END { exit bad }'
}
