#!/bin/sh
# The benchmark boards of tools/make-board.py: the same arguments give the
# same bytes (figures from two machines compare the same logs), another seed
# gives others, and the program reads every shape to its end, 0 and 99 doors
# and the logs of zero bytes and of lone carriage returns among them, and
# writes both bulletins. The histories of tools/make-history.py: the same
# arguments give the same rows, and kestramo-history reads them as a board's
# years (its doors listed, the newest days missing the idle doors' launches).
#
#   tests/make_board_test.sh REPOSITORY-ROOT KESTRAMO-BINARY KESTRAMO-HISTORY-BINARY
#
# Exit status: 0 passed, 1 failed, 77 skipped (no python3).
set -eu
export LC_ALL=C

top=$1
binary=$2
history=$3
command -v python3 >/dev/null 2>&1 || { echo "skipped: python3 is not installed"; exit 77; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestramo-board-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
fail() {
  echo "make_board_test: FAILED: $*" >&2
  status=1
}
board() {  # board NAME OPTIONS...: writes the board NAME
  name=$1
  shift
  python3 "$top/tools/make-board.py" --out "$scratch/$name" "$@" > /dev/null
}
digest() { (cd "$scratch/$1" && cat KESTRAMO.DAT LOGS/* | cksum); }

board first --megabytes 2 --doors 99
board again --megabytes 2 --doors 99
board other --megabytes 2 --doors 99 --seed 2
[ "$(digest first)" = "$(digest again)" ] || fail "the same arguments gave different boards"
[ "$(digest first)" != "$(digest other)" ] || fail "another seed gave the same board"
[ "$(ls "$scratch/first/LOGS" | tr '\n' ' ')" = \
  "SYSOP.LOG SYSOP1.LOG SYSOP2.LOG SYSOP3.LOG SYSOP4.LOG SYSOP5.LOG SYSOP6.LOG " ] ||
  fail "the day logs are not SYSOP.LOG to SYSOP6.LOG"
size=$(cat "$scratch/first/LOGS/"* | wc -c)
[ "$size" -ge 1950000 ] && [ "$size" -le 2050000 ] || fail "2 MB of logs came out as $size bytes"

board none --megabytes 0.05 --doors 0 --days 1
board zeros --megabytes 0.05 --shape zeros
board lone-cr --megabytes 0.05 --shape lone-cr
[ "$(cat "$scratch/zeros/LOGS/"* | tr -d '\000' | wc -c)" = 0 ] || fail "--shape zeros wrote other bytes"
[ "$(cat "$scratch/lone-cr/LOGS/"* | tr -d '\r' | wc -c)" = 0 ] || fail "--shape lone-cr wrote other bytes"

for name in first none zeros lone-cr; do
  run=0
  (cd "$scratch/$name" && "$binary" 6 > transcript) || run=$?
  [ "$run" = 0 ] || fail "$name: the run ended with status $run"
  printf 'Creating Door Usage Bulletin: DOORS.ANS\r\n' > "$scratch/end"
  tail -c 41 "$scratch/$name/transcript" | cmp -s - "$scratch/end" ||
    fail "$name: the run did not end by writing the door bulletin"
  [ -s "$scratch/$name/TIMES.ANS" ] && [ -s "$scratch/$name/DOORS.ANS" ] || fail "$name: a bulletin is missing"
done
# Every one of the 99 doors is launched somewhere in 2 MB of logs.
credited=$(grep -c -a '|8(|15[1-9][0-9]*|8)' "$scratch/first/DOORS.ANS" || true)
[ "$credited" = 99 ] || fail "$credited of the 99 doors were credited"

years() {  # years NAME OPTIONS...: writes the board NAME with its history
  name=$1
  shift
  python3 "$top/tools/make-history.py" --out "$scratch/$name" "$@" > /dev/null
}
years history --days 400 --doors 12
years history-again --days 400 --doors 12
years history-other --days 400 --doors 12 --seed 2
for name in history history-again history-other; do
  (cd "$scratch/$name" && "$history" history.db --csv > rows.csv && "$history" history.db --html > page.html &&
    "$history" history.db --door-bulletin DOORS.ANS --days 365) || fail "$name: kestramo-history failed"
done
cmp -s "$scratch/history/rows.csv" "$scratch/history-again/rows.csv" ||
  fail "the same arguments gave different histories"
cmp -s "$scratch/history/rows.csv" "$scratch/history-other/rows.csv" &&
  fail "another seed gave the same history"
days=$(grep -c ',hour,,,0,' "$scratch/history/rows.csv" || true)
[ "$days" -ge 380 ] && [ "$days" -lt 400 ] || fail "400 days with a few missing came out as $days"
# The last three doors are idle for the last 40 days; every listed door is
# in the history, so the bulletin credits the other nine.
idle=$(grep -c '^<li>' "$scratch/history/page.html" || true)
[ "$idle" = 3 ] || fail "$idle idle doors on the page, not the last 3"
credited=$(grep -c -a '|8(|15[1-9][0-9]*|8)' "$scratch/history/DOORS.ANS" || true)
[ "$credited" = 12 ] || fail "$credited of the 12 doors were credited over 365 days"

[ "$status" = 0 ] && echo "make_board_test: passed"
exit "$status"
