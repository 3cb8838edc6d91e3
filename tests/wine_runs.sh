#!/bin/sh
# The Windows program under Wine against the native build, end to end: the
# sample board, the worked example on Wine's C: with C:\BBS\... names, the
# generated boards of the aarch64 comparison, and the failures a sysop
# meets (a missing file, a missing directory, a read-only bulletin, a
# bulletin another program holds open), two runs on one pair, Ctrl-C in a
# console, the viewer and the zip's nightly.cmd, with its history when the
# zip has it. Console transcript (but for the banner's host lines), exit
# status and every file of the board must be the same bytes as the native
# run's; the diagnostic line must be too, except where it names host paths.
#
#   tests/wine_runs.sh WINE WINDOWS-BUILD-DIRECTORY NATIVE-KESTRAMO WORK-DIRECTORY [ZIP]
#
# With the Windows zip, its nightly.cmd runs the sample board it holds from
# where the zip was unpacked, through Wine's cmd.
# WINEPREFIX must be set; Wine's C: is $WINEPREFIX/drive_c.
set -eu
wine=$1
windows_build=$(cd "$2" && pwd)
exe=$windows_build/kestramo.exe
holding=$windows_build/kestramo_holding.exe
native=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
mkdir -p "$4"
work=$(cd "$4" && pwd)
zip=${5:-}
top=$(cd "$(dirname "$0")/.." && pwd)
drive_c=$WINEPREFIX/drive_c
runs=0
failures=0

fail() {
  echo "windows: FAILED: $*"
  failures=$((failures + 1))
}

. "$top/tests/wine_banner.sh"

# compare NAME ERRORS: the two boards after their runs; ERRORS is "same"
# when the diagnostic lines must match too.
compare() {
  runs=$((runs + 1))
  linux_banner "$wine_board/transcript" "$wine_board/KESTRAMO.OUT"
  [ "$native_status" = "$wine_status" ] ||
    fail "$1: exit status $wine_status under Wine, $native_status natively"
  if ! diff -r "$native_board" "$wine_board" > "$work/diff" 2>&1; then
    fail "$1: the boards differ: $(head -c 300 "$work/diff")"
  fi
  if [ "$2" = same ] && ! cmp -s "$work/native.errors" "$work/wine.errors"; then
    fail "$1: standard error differs: '$(cat "$work/wine.errors")' under Wine," \
      "'$(cat "$work/native.errors")' natively"
  fi
}

run_native() {
  native_status=0
  (cd "$native_board" && "$native" "$@" > transcript 2> "$work/native.errors" < /dev/null) ||
    native_status=$?
}

run_wine() {
  wine_status=0
  (cd "$wine_board" && "$wine" "$exe" "$@" > transcript 2> "$work/wine.errors" < /dev/null) ||
    wine_status=$?
}

# same_run NAME BOARD ERRORS [ARGUMENTS...]: the board copied twice, run in
# each copy's directory.
same_run() {
  name=$1
  board=$2
  errors=$3
  shift 3
  native_board=$work/native
  wine_board=$work/wine
  rm -rf "$native_board" "$wine_board"
  mkdir -p "$native_board" "$wine_board"
  cp -R "$board/." "$native_board/"
  cp -R "$board/." "$wine_board/"
  run_native "$@"
  run_wine "$@"
  compare "$name" "$errors"
}

expect_errors() {
  grep -qF -- "$2" "$work/wine.errors" ||
    fail "$1: the diagnostic line under Wine lacks '$2': $(cat "$work/wine.errors")"
}

rm -rf "$work"
mkdir -p "$work"

same_run "the sample board" "$top/examples/board" same 6
same_run "the sample board with its JSON counts" "$top/examples/board" same \
  --json COUNTS.JSN --quiet 6

# The viewer on the sample board's bulletins: the ANSI file, the web page
# and the plain text (drawn in ASCII look-alikes, as a redirected Windows
# console stream and the C locale both have it), and a file it cannot show.
view=$windows_build/kestramo-view.exe
for form in --ansi --html --plain; do
  runs=$((runs + 1))
  native_status=0
  (cd "$native_board/BULLETIN" && LC_ALL=C "$(dirname "$native")/kestramo-view" $form \
    DOORS.ANS TIMES.ANS > "$work/native.view" 2>&1) || native_status=$?
  wine_status=0
  (cd "$wine_board/BULLETIN" && "$wine" "$view" $form DOORS.ANS TIMES.ANS \
    > "$work/wine.view" 2>&1 < /dev/null) || wine_status=$?
  [ "$native_status" = "$wine_status" ] ||
    fail "kestramo-view $form: exit status $wine_status under Wine, $native_status natively"
  cmp -s "$work/native.view" "$work/wine.view" ||
    fail "kestramo-view $form: the output differs from the native build's"
done
runs=$((runs + 1))
wine_status=0
(cd "$wine_board" && "$wine" "$view" NOSUCH.ANS > /dev/null 2> "$work/wine.errors" \
  < /dev/null) || wine_status=$?
[ "$wine_status" = 1 ] || fail "kestramo-view on a missing file: exit status $wine_status"
expect_errors "kestramo-view on a missing file" "NOSUCH.ANS"

# The worked example's board on Wine's C:, named as the sysop names it
# there; natively, C: is mapped to a directory of the same shape.
example=$work/example
mkdir -p "$example/BBS/LOGS" "$example/BBS/DISPLAY"
printf '%s\r\n' "Night Owl Board" "Door Report" 'C:\BBS\LOGS' 'C:\BBS\DISPLAY\DOORS.ANS' \
  'C:\BBS\DISPLAY\TIMES.ANS' "11 ; first title" "10 ; second title" "15 ; period line" \
  "9 ; labels" "8 ; brackets" "15 ; counts" "12 ; bars" "STARMRCH,Star Merchant" \
  "DICE.EXE,Tavern Dice" 'C:\GAMES\WORDHUNT,Galactic Word Hunt Championship' \
  > "$example/BBS/KESTRAMO.DAT"
printf '%s\r\n' "Logon: Rita Moreno on 03-13-1996 at 12:01 am" \
  '   Opened door C:\DOORS\STARMRCH.BAT 1 on 03-13-1996 at 12:05 am' \
  '   Opened door C:\DOORS\DICE.EXE 1 on 03-13-1996 at 12:40 am' \
  "   Read messages in area 1" \
  '   Opened door C:\DOORS\STARMRCH.BAT 1 on 03-13-1996 at 01:10 am' \
  '   Opened door C:\DOORS\CHESS.BAT 1 on 03-13-1996 at 01:20 pm' \
  '   Opened door C:\DOORS\CHESS.BAT 1 on 03-13-1996 at 08:40 pm' \
  "Logoff: Rita Moreno on 03-13-1996 at 08:59 pm" > "$example/BBS/LOGS/SYSOP.LOG"
native_board=$work/native-c/BBS
wine_board=$drive_c/BBS
rm -rf "$work/native-c" "$wine_board"
mkdir -p "$work/native-c"
cp -R "$example/BBS" "$work/native-c/"
cp -R "$example/BBS" "$drive_c/"
native_status=0
# Its JSON counts named as on Windows, a path of the system's own.
(cd "$native_board" && KESTRAMO_DRIVE_C="$work/native-c" "$native" \
  --json "$native_board/COUNTS.JSN" > transcript 2> "$work/native.errors" < /dev/null) ||
  native_status=$?
run_wine --json 'C:\BBS\COUNTS.JSN'
compare "the worked example at C:\\BBS" same
[ -s "$wine_board/DISPLAY/DOORS.ANS" ] || fail "the worked example at C:\\BBS: no DOORS.ANS"
[ -s "$wine_board/COUNTS.JSN" ] || fail "the worked example at C:\\BBS: no COUNTS.JSN"
rm -rf "$wine_board"

for shape in "--doors 99 --megabytes 50" "--doors 20 --megabytes 20 --seed 2" \
  "--megabytes 5 --shape lone-cr" "--megabytes 20 --shape zeros"; do
  rm -rf "$work/generated"
  # shellcheck disable=SC2086
  python3 "$top/tools/make-board.py" --out "$work/generated" $shape > /dev/null
  same_run "the generated board $shape" "$work/generated" same 6
done
rm -rf "$work/generated"

# Failures: the same console, status and files as natively; the diagnostic
# line names the file as Windows does.
mkdir -p "$work/empty"
same_run "a missing KESTRAMO.DAT" "$work/empty" different 6
expect_errors "a missing KESTRAMO.DAT" 'KESTRAMO.DAT (Z:\'
expect_errors "a missing KESTRAMO.DAT" "(Critical Error 53)"

cp -R "$top/examples/board" "$work/no-bulletins"
rm -rf "$work/no-bulletins/BULLETIN"
same_run "a missing bulletin directory" "$work/no-bulletins" different 6
expect_errors "a missing bulletin directory" 'BULLETIN\TIMES.ANS (Z:\'
expect_errors "a missing bulletin directory" "(Critical Error 76)"

cp -R "$top/examples/board" "$work/read-only"
printf 'last night\r\n' > "$work/read-only/BULLETIN/DOORS.ANS"
chmod 444 "$work/read-only/BULLETIN/DOORS.ANS"
same_run "a read-only bulletin" "$work/read-only" different 6
expect_errors "a read-only bulletin" "read-only"
expect_errors "a read-only bulletin" "(Critical Error 75)"
chmod -R u+w "$work"

# Held open by the board while a caller reads it: no native counterpart,
# as Linux has no sharing modes; the run fails with 70 after its wait and
# the bulletin is last night's.
wine_board=$work/held
rm -rf "$wine_board"
cp -R "$top/examples/board" "$wine_board"
printf 'last night\r\n' > "$wine_board/BULLETIN/DOORS.ANS"
wine_status=0
(cd "$wine_board" && "$wine" "$holding" 'BULLETIN\DOORS.ANS' "$(winepath -w "$exe" 2> /dev/null)" 6 \
  > transcript 2> "$work/wine.errors" < /dev/null) || wine_status=$?
runs=$((runs + 1))
[ "$wine_status" = 1 ] || fail "a bulletin held open: exit status $wine_status"
expect_errors "a bulletin held open" "held open by another program"
expect_errors "a bulletin held open" "(Critical Error 70)"
[ "$(cat "$wine_board/BULLETIN/DOORS.ANS")" = "$(printf 'last night\r\n')" ] ||
  fail "a bulletin held open: it was replaced"
ls -A "$wine_board/BULLETIN" | grep -q '^\.' && fail "a bulletin held open: a temporary file is left"

# Two runs on one pair: the first run's lock (its file in the bulletins'
# directory, held shared with nobody, as a run holds it) is held while the
# second runs; the second writes nothing while it waits, and the pair once
# the lock is let go. Then its board is the native run's, lock file gone.
native_board=$work/turns-native
wine_board=$work/turns
rm -rf "$native_board" "$wine_board"
cp -R "$top/examples/board" "$native_board"
cp -R "$top/examples/board" "$wine_board"
run_native 6
printf 'last night\r\n' > "$wine_board/BULLETIN/DOORS.ANS"
: > "$wine_board/BULLETIN/.kestramo.lock"
(status=0
  cd "$wine_board" && "$wine" "$holding" --alone --until RELEASE 'BULLETIN\.kestramo.lock' \
    "$(winepath -w "$exe" 2> /dev/null)" 6 > transcript 2> "$work/wine.errors" < /dev/null ||
    status=$?
  echo "$status" > "$work/turns.status") &
logs=$(grep -c 'Processing Completed' "$native_board/transcript")
for _ in $(seq 300); do
  [ "$(grep -c 'Processing Completed' "$wine_board/transcript" 2> /dev/null)" = "$logs" ] && break
  sleep 0.1
done
# A run that did not wait would be done well within this.
sleep 2
runs=$((runs + 1))
[ ! -e "$work/turns.status" ] || fail "two runs on one pair: the second did not wait for the lock"
[ "$(cat "$wine_board/BULLETIN/DOORS.ANS")" = "$(printf 'last night\r\n')" ] &&
  [ ! -e "$wine_board/BULLETIN/TIMES.ANS" ] ||
  fail "two runs on one pair: the second wrote while the first held the lock"
: > "$wine_board/RELEASE"
wait
rm "$wine_board/RELEASE"
wine_status=$(cat "$work/turns.status")
rm "$work/turns.status"
compare "two runs on one pair take turns" same

# Ctrl-C in a console (a tmux pane, which Wine's console draws in) while
# the run waits for a day log the board holds: the run ends with Windows'
# status for Ctrl-C, of which the shell sees the low byte (0x3A), leaves no
# file behind and the bulletins as they were.
if command -v tmux > /dev/null 2>&1; then
  wine_board=$work/interrupted
  rm -rf "$wine_board"
  cp -R "$top/examples/board" "$wine_board"
  printf 'last night\r\n' > "$wine_board/BULLETIN/DOORS.ANS"
  socket=kestramo-wine-$$
  tmux -L "$socket" new-session -d -x 80 -y 25 -c "$wine_board" \
    "'$wine' '$holding' --alone 'LOGS\\SYSOP.LOG' '$(winepath -w "$exe" 2> /dev/null)' 6 \
      < /dev/null; echo \$? > status; sleep 60"
  sent=no
  for _ in $(seq 100); do
    # Wine's console draws into the pane with line breaks of its own, so
    # only the end of the door total's words is looked for.
    if tmux -L "$socket" capture-pane -p | grep -q 'Doors:'; then
      tmux -L "$socket" send-keys C-c
      sent=yes
      break
    fi
    sleep 0.1
  done
  for _ in $(seq 100); do
    [ -s "$wine_board/status" ] && break
    sleep 0.1
  done
  tmux -L "$socket" kill-server 2> /dev/null || true
  runs=$((runs + 1))
  if [ "$sent" = no ]; then
    fail "Ctrl-C: the run never showed its number of doors"
  else
    [ "$(cat "$wine_board/status" 2> /dev/null)" = 58 ] ||
      fail "Ctrl-C: exit status $(cat "$wine_board/status" 2> /dev/null), not 58 (0xC000013A)"
    [ "$(ls -A "$wine_board/BULLETIN" | tr '\n' ' ')" = "DOORS.ANS README.TXT " ] ||
      fail "Ctrl-C: the bulletin directory holds $(ls -A "$wine_board/BULLETIN" | tr '\n' ' ')"
    [ "$(cat "$wine_board/BULLETIN/DOORS.ANS")" = "$(printf 'last night\r\n')" ] ||
      fail "Ctrl-C: the bulletin was replaced"
  fi
else
  echo "windows: no tmux: Ctrl-C in a console is left out"
fi

if [ -n "$zip" ]; then
  unpacked=$work/KESTRAMO
  rm -rf "$unpacked"
  python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
    "$zip" "$unpacked"
  native_board=$work/native
  wine_board=$work/nightly
  rm -rf "$native_board" "$wine_board"
  cp -R "$unpacked/SAMPLE" "$native_board"
  cp -R "$unpacked/SAMPLE" "$wine_board"
  nightly() {
    wine_status=0
    "$wine" cmd /c "$(winepath -w "$unpacked/nightly.cmd")" "$(winepath -w "$wine_board")" 6 \
      < /dev/null > /dev/null 2>&1 || wine_status=$?
  }
  # nightly.cmd keeps the screen text as KESTRAMO.OUT and standard error as
  # KESTRAMO.ERR, empty after a good night; with history it keeps the days
  # in HISTORY.DB and publishes the month's door bulletin and the page, as
  # the Linux units do.
  history_native=$(dirname "$native")/kestramo-history
  if [ -f "$unpacked/kestramo-history.exe" ] && [ -x "$history_native" ]; then
    native_status=0
    (cd "$native_board" && "$native" --history HISTORY.DB 6 > KESTRAMO.OUT 2> KESTRAMO.ERR &&
      "$history_native" HISTORY.DB --door-bulletin 'BULLETIN\MONTH.ANS' --days 30 &&
      "$history_native" HISTORY.DB --html history.html) < /dev/null || native_status=$?
    nightly
    for side in "$native_board" "$wine_board"; do
      "$history_native" "$side/HISTORY.DB" --csv > "$side.csv" 2>&1 || true
      mv "$side/HISTORY.DB" "$side.db"
    done
    compare "nightly.cmd from the zip on its sample board, with its history" different
    runs=$((runs + 1))
    [ -s "$wine_board/BULLETIN/MONTH.ANS" ] && [ -s "$wine_board/history.html" ] ||
      fail "nightly.cmd: no BULLETIN\\MONTH.ANS or no history.html"
    cmp -s "$native_board.csv" "$wine_board.csv" ||
      fail "nightly.cmd: the days kept differ from the native run's: $(head -c 300 "$wine_board.csv")"
    # The next night, with the store held by another program: the night
    # fails with its line, and the month's bulletin and the page stay as
    # they were.
    mv "$wine_board.db" "$wine_board/HISTORY.DB"
    cp "$wine_board/history.html" "$work/yesterday.html"
    cp "$wine_board/BULLETIN/MONTH.ANS" "$work/yesterday.ans"
    wine_status=0
    "$wine" "$holding" --alone "$(winepath -w "$wine_board/HISTORY.DB")" cmd /c \
      "$(winepath -w "$unpacked/nightly.cmd")" "$(winepath -w "$wine_board")" 6 \
      < /dev/null > /dev/null 2>&1 || wine_status=$?
    runs=$((runs + 1))
    [ "$wine_status" = 1 ] || fail "nightly.cmd on a held store: exit status $wine_status"
    [ "$(wc -l < "$wine_board/KESTRAMO.ERR")" = 1 ] &&
      grep -q '^kestramo: recording the history: HISTORY.DB (' "$wine_board/KESTRAMO.ERR" ||
      fail "nightly.cmd on a held store: KESTRAMO.ERR holds '$(cat "$wine_board/KESTRAMO.ERR")'"
    cmp -s "$work/yesterday.html" "$wine_board/history.html" &&
      cmp -s "$work/yesterday.ans" "$wine_board/BULLETIN/MONTH.ANS" ||
      fail "nightly.cmd on a held store: the page or the month's bulletin changed"
    [ ! -e "$wine_board/history.html.new" ] || fail "nightly.cmd on a held store: a page is left aside"
  else
    run_native 6
    nightly
    mv "$native_board/transcript" "$native_board/KESTRAMO.OUT"
    : > "$native_board/KESTRAMO.ERR"
    compare "nightly.cmd from the zip on its sample board" different
  fi
fi

echo "windows: end to end: $runs runs, $failures failed"
[ "$failures" = 0 ]
