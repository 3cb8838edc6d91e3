#!/bin/sh
# The history on Windows under Wine against the native build: the sample
# board recorded by kestramo.exe --history (a relative name, then C:\...
# on Wine's C:) holds, row for row, what the native run records, and a
# second run of the same night leaves it so; kestramo-history.exe writes the
# same bulletins, tables and page from it as the native program from its
# own, also to the names a Windows sysop types (C:\BBS\BULLETIN\MONTH.ANS,
# ..\BBS\BULLETIN\MONTH.ANS); and the failures a sysop meets (a file that
# is no history, a missing database, a directory) give the same status, the
# same reason and leave the file as it was.
#
#   tests/wine_history_runs.sh WINE WINDOWS-BUILD-DIRECTORY NATIVE-BUILD-DIRECTORY WORK-DIRECTORY
#
# WINEPREFIX must be set; Wine's C: is $WINEPREFIX/drive_c.
set -eu
wine=$1
windows_build=$(cd "$2" && pwd)
native_build=$(cd "$3" && pwd)
mkdir -p "$4"
work=$(cd "$4" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
drive_c=$WINEPREFIX/drive_c
runs=0
failures=0

fail() {
  echo "windows: FAILED: history: $*"
  failures=$((failures + 1))
}

# check NAME WANTED GOT: one case, its statuses or its files.
check() {
  runs=$((runs + 1))
  [ "$2" = "$3" ] || fail "$1: '$3' under Wine, '$2' natively"
}

# same_file NAME FILE FILE
same_file() {
  runs=$((runs + 1))
  cmp -s "$2" "$3" || fail "$1: $(basename "$3") differs from the native one"
}

. "$top/tests/wine_banner.sh"

# The reason of a failure line, without the host path in parentheses, which
# names the file as each host does.
reason() { sed 's/ ([^()]*)//' "$1"; }

rm -rf "$work"
mkdir -p "$work"
native=$work/native
windows=$work/windows
cp -R "$top/examples/board" "$native"
cp -R "$top/examples/board" "$windows"

(cd "$native" && "$native_build/kestramo" --history HISTORY.DB 6 > transcript < /dev/null)
(cd "$windows" && "$wine" "$windows_build/kestramo.exe" --history HISTORY.DB 6 > transcript \
  < /dev/null) || fail "recording the sample board: exit status $?"
runs=$((runs + 1))
linux_banner "$windows/transcript"
diff -r -x HISTORY.DB "$native" "$windows" > "$work/diff" 2>&1 ||
  fail "the sample board recorded: the boards differ: $(head -c 300 "$work/diff")"
"$native_build/kestramo-history" "$native/HISTORY.DB" --csv > "$work/native.csv"
"$native_build/kestramo-history" "$windows/HISTORY.DB" --csv > "$work/windows.csv"
same_file "the days recorded under Wine, read natively" "$work/native.csv" "$work/windows.csv"
[ "$(wc -l < "$work/native.csv")" -gt 7 ] || fail "the days recorded: no rows in $work/native.csv"

for aside in "$windows"/HISTORY.DB.kestramo-*; do
  [ ! -e "$aside" ] || fail "the new database's file made aside is left: $aside"
done

# The same night again: nothing is counted twice.
(cd "$windows" && "$wine" "$windows_build/kestramo.exe" --history HISTORY.DB 6 > transcript \
  < /dev/null) || fail "the same night again: exit status $?"
"$native_build/kestramo-history" "$windows/HISTORY.DB" --csv > "$work/again.csv"
same_file "the same night recorded twice" "$work/native.csv" "$work/again.csv"

for report in "--door-bulletin DOORS30.ANS --days 30" "--time-bulletin TIMES30.ANS --days 30"; do
  # shellcheck disable=SC2086
  (cd "$native" && "$native_build/kestramo-history" HISTORY.DB $report)
  # shellcheck disable=SC2086
  (cd "$windows" && "$wine" "$windows_build/kestramo-history.exe" HISTORY.DB $report < /dev/null) ||
    fail "kestramo-history.exe $report: exit status $?"
done
same_file "the 30-day door bulletin" "$native/DOORS30.ANS" "$windows/DOORS30.ANS"
same_file "the 30-day time bulletin" "$native/TIMES30.ANS" "$windows/TIMES30.ANS"
for table in csv json html; do
  "$native_build/kestramo-history" "$native/HISTORY.DB" --$table > "$work/native.$table"
  (cd "$windows" && "$wine" "$windows_build/kestramo-history.exe" HISTORY.DB --$table \
    < /dev/null > "$work/windows.$table") || fail "kestramo-history.exe --$table: exit status $?"
  # The board's log directory is the full name each host gave the board
  # (C:\ and Z:\ here): the one field that may differ.
  for side in native windows; do
    sed -i 's/"log_directory":"[^"]*"/"log_directory":""/' "$work/$side.$table"
  done
  same_file "kestramo-history.exe --$table" "$work/native.$table" "$work/windows.$table"
done

# A sysop's own name for it on Wine's C:.
rm -rf "$drive_c/BBS"
cp -R "$top/examples/board" "$drive_c/BBS"
(cd "$drive_c/BBS" && "$wine" "$windows_build/kestramo.exe" --history 'C:\BBS\HISTORY.DB' 6 \
  > transcript < /dev/null) || fail "recording into C:\\BBS\\HISTORY.DB: exit status $?"
"$native_build/kestramo-history" "$drive_c/BBS/HISTORY.DB" --csv > "$work/drive.csv" 2>&1 || true
same_file "the days recorded into C:\\BBS\\HISTORY.DB" "$work/native.csv" "$work/drive.csv"
"$wine" "$windows_build/kestramo-history.exe" 'C:\BBS\HISTORY.DB' --csv < /dev/null \
  > "$work/drive-read.csv" 2>&1 || true
same_file "kestramo-history.exe C:\\BBS\\HISTORY.DB --csv" "$work/native.csv" "$work/drive-read.csv"

# The month's bulletin named as a Windows sysop types it, from C:\BBS: each
# name lands in C:\BBS\BULLETIN, the same bytes as the native program's
# from a board at a directory mapped as C:.
native_c=$work/native-c
rm -rf "$native_c"
mkdir -p "$native_c"
cp -R "$top/examples/board" "$native_c/BBS"
cp "$native/HISTORY.DB" "$native_c/BBS/HISTORY.DB"
for name in 'BULLETIN\MONTH.ANS' 'C:\BBS\BULLETIN\MONTH.ANS' 'C:/BBS/BULLETIN/MONTH.ANS' \
  '..\BBS\BULLETIN\MONTH.ANS'; do
  rm -f "$native_c/BBS/BULLETIN/MONTH.ANS" "$drive_c/BBS/BULLETIN/MONTH.ANS"
  (cd "$native_c/BBS" && KESTRAMO_DRIVE_C="$native_c" "$native_build/kestramo-history" \
    HISTORY.DB --door-bulletin "$name" --days 30 < /dev/null) ||
    fail "kestramo-history --door-bulletin $name: exit status $? natively"
  (cd "$drive_c/BBS" && "$wine" "$windows_build/kestramo-history.exe" HISTORY.DB \
    --door-bulletin "$name" --days 30 < /dev/null 2> "$work/wine.errors") ||
    fail "kestramo-history.exe --door-bulletin $name: exit status $?: $(cat "$work/wine.errors")"
  same_file "kestramo-history.exe --door-bulletin $name" "$native_c/BBS/BULLETIN/MONTH.ANS" \
    "$drive_c/BBS/BULLETIN/MONTH.ANS"
done
# The page and a table to files named as on Windows, paths of the system's
# own.
(cd "$drive_c/BBS" && "$wine" "$windows_build/kestramo-history.exe" HISTORY.DB \
  --html 'C:\BBS\PAGE.HTM' --csv '..\BBS\DAYS.CSV' < /dev/null 2> "$work/wine.errors") ||
  fail "kestramo-history.exe --html C:\\BBS\\PAGE.HTM: exit status $?: $(cat "$work/wine.errors")"
same_file "kestramo-history.exe --html C:\\BBS\\PAGE.HTM" "$work/native.html" "$drive_c/BBS/PAGE.HTM"
same_file "kestramo-history.exe --csv ..\\BBS\\DAYS.CSV" "$work/native.csv" "$drive_c/BBS/DAYS.CSV"
rm -rf "$drive_c/BBS"

# failure NAME FILE-CONTENT WORDS PROGRAM ARGUMENTS...: the same status
# under Wine as natively, the file the same bytes after (or still missing),
# and the same line on standard error, host path aside, where WORDS is
# "same"; where the host gives the reason in its own words, "host", the same
# line up to them.
failure() {
  name=$1
  content=$2
  words=$3
  program=$4
  shift 4
  for side in native windows; do
    rm -rf "$work/$side/THE.DB"
    case $content in
      missing) ;;
      directory) mkdir "$work/$side/THE.DB" ;;
      *) printf '%s' "$content" > "$work/$side/THE.DB" ;;
    esac
  done
  native_status=0
  (cd "$native" && "$native_build/$program" "$@" > /dev/null 2> "$work/native.errors" \
    < /dev/null) || native_status=$?
  wine_status=0
  (cd "$windows" && "$wine" "$windows_build/$program.exe" "$@" > /dev/null \
    2> "$work/wine.errors" < /dev/null) || wine_status=$?
  check "$name: the exit status" "$native_status" "$wine_status"
  if [ "$words" = same ]; then
    check "$name: the reason" "$(reason "$work/native.errors")" "$(reason "$work/wine.errors")"
  else
    check "$name: the line's start" "$(cut -d: -f1-2 "$work/native.errors")" \
      "$(cut -d: -f1-2 "$work/wine.errors")"
  fi
  case $content in
    missing) runs=$((runs + 1)); [ ! -e "$windows/THE.DB" ] || fail "$name: the file was created" ;;
    directory) ;;
    *) same_file "$name: the file after" "$native/THE.DB" "$windows/THE.DB" ;;
  esac
}
failure "recording into a file that is no database" "these bytes are no database" same \
  kestramo --history THE.DB 6
failure "recording into a directory" directory same kestramo --history THE.DB 6
failure "a report from a file that is no database" "these bytes are no database" same \
  kestramo-history THE.DB --csv
failure "a report from a missing database" missing host kestramo-history THE.DB --csv
failure "a report from a directory" directory host kestramo-history THE.DB --csv

echo "windows: history under Wine: $runs checks, $failures failed"
[ "$failures" = 0 ]
