#!/bin/sh
# Checks the sysop's documents: KESTRAMO.DOC is plain ASCII with CR LF line
# ends and at most 80 columns, names every message the program shows, and
# KESTRAMO.DOC and the manual page each list every failure number; the
# sample board's files have CR LF line ends; the manual pages render without
# warnings.
#
#   tests/docs_test.sh [REPOSITORY-ROOT]
#
# Exit status: 0 passed, 1 failed.
set -eu

top=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
status=0
fail() {
  echo "docs_test: FAILED: $*" >&2
  status=1
}

doc=$top/KESTRAMO.DOC
LC_ALL=C awk '
  !/\r$/ { printf "line %d lacks CR LF\n", NR; bad = 1 }
  { sub(/\r$/, "") }
  length > 80 { printf "line %d has %d columns\n", NR, length; bad = 1 }
  /[^\t -~]/ { printf "line %d is not plain ASCII\n", NR; bad = 1 }
  END { exit bad }' "$doc" || fail "KESTRAMO.DOC must be ASCII, CR LF, at most 80 columns"

for message in \
  "Critical Error: KESTRAMO.DAT Not Found...Aborting" \
  "Critical Error: KESTRAMO.DAT Invalid...Consult KESTRAMO.DOC...Aborting" \
  "This File Cannot Be Created...Check Paths...Aborting" \
  "has occurred...Aborting" \
  "Not Found... Resuming" \
  "Critical Error: No Data Found to Process...Aborting" \
  "Processing: " \
  "... Processing Completed ..." \
  "Total Number of Doors: " \
  "Creating Time Usage Bulletin: " \
  "Creating Door Usage Bulletin: "; do
  grep -q -F -e "$message" "$doc" || fail "KESTRAMO.DOC does not name '$message'"
done

# The table of failures in section 8.2 has a row for every number of
# src/text/failure.h and none for a number the program does not know.
known=$(sed -n 's/^ *k[A-Za-z]* = \([0-9]*\),$/\1/p' "$top/src/text/failure.h" | sort -n)
listed=$(tr -d '\r' <"$doc" | awk '
  /^  No\. Msg / { table = 1; next }
  table && /^$/ { exit }
  table && /^  [0-9]/ { gsub(/,/, " "); for (i = 1; i <= NF && $i ~ /^[0-9]+$/; i++) print $i }' |
  sort -n)
[ -n "$known" ] || fail "no failure numbers found in src/text/failure.h"
[ "$known" = "$listed" ] ||
  fail "KESTRAMO.DOC's table of failures lists $(echo "$listed" | tr '\n' ' ')instead of" \
    "$(echo "$known" | tr '\n' ' ')"
for number in $known; do
  grep -q "^\.B $number\$" "$top/man/kestramo.1" ||
    fail "man/kestramo.1 has no entry for failure $number"
done

find "$top/examples/board" -type f | while read -r file; do
  LC_ALL=C awk '!/\r$/ { bad = 1 } END { exit bad }' "$file" ||
    echo "$file"
done >"${TMPDIR:-/tmp}/docs_test.$$"
if [ -s "${TMPDIR:-/tmp}/docs_test.$$" ]; then
  fail "sample board files without CR LF line ends: $(cat "${TMPDIR:-/tmp}/docs_test.$$")"
fi
rm -f "${TMPDIR:-/tmp}/docs_test.$$"

if command -v groff >/dev/null 2>&1; then
  for page in "$top"/man/*.1; do
    warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1) || fail "groff failed on $page"
    [ -z "$warnings" ] || fail "groff warns on $page: $warnings"
  done
else
  echo "docs_test: groff not found; the manual pages are not checked"
fi

[ "$status" = 0 ] && echo "docs_test: passed"
exit "$status"
