#!/bin/sh
# Builds the Debian package from a configured build directory, unpacks it into
# a scratch root (dpkg -x, nothing is installed on the machine) and checks the
# installed files: the package metadata, the C++ runtime the programs link
# and the Depends that names it, kestramo --version, a run of the
# installed binary on a copy of the installed sample board, the nightly
# examples' own command lines, the manual pages rendering without warnings,
# and, where lintian is installed, no lintian error or warning.
#
#   tests/package_test.sh BUILD-DIR
#
# Exit status: 0 passed, 1 failed, 77 skipped (cpack or dpkg-deb missing).
set -eu

build=${1:?usage: tests/package_test.sh BUILD-DIR}
for tool in cpack dpkg-deb; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "package_test: $tool not found; skipped"
    exit 77
  fi
done

fail() {
  echo "package_test: FAILED: $*" >&2
  exit 1
}

build=$(cd "$build" && pwd)
[ -f "$build/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in $build (configure the build first)"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestramo-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM

# The package, built into the scratch directory so the build tree stays clean.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB"; }
set -- "$scratch"/package/*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then fail "expected one .deb, found: $*"; fi
deb=$1
echo "package_test: built $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kestramo ] || fail "Package is '$(field Package)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ "$(field Maintainer)" = "KESTRAMO developers <maintainer@kestramo.invalid>" ] ||
  fail "Maintainer is '$(field Maintainer)'"
[ -n "$(field Version)" ] || fail "no Version"
[ -n "$(field Depends)" ] || fail "no Depends"
case $(field Depends) in *libc6*) ;; *) fail "Depends lacks libc6: $(field Depends)" ;; esac
# kestramo --history records into a database through the system's SQLite.
case $(field Depends) in *libsqlite3-0*) ;; *) fail "Depends lacks libsqlite3-0: $(field Depends)" ;; esac
# kestramo --import reads gzip and ZIP files through the system's libarchive.
case $(field Depends) in *libarchive13*) ;; *) fail "Depends lacks libarchive13: $(field Depends)" ;; esac

root=$scratch/root
dpkg-deb -x "$deb" "$root"
doc=$root/usr/share/doc/kestramo
for file in usr/bin/kestramo usr/share/man/man1/kestramo.1.gz \
            usr/bin/kestramo-history usr/share/man/man1/kestramo-history.1.gz \
            usr/bin/kestramo-door usr/share/man/man1/kestramo-door.1.gz \
            usr/share/doc/kestramo/kestramo-history.schema.json \
            usr/share/doc/kestramo/KESTRAMO.DOC usr/share/doc/kestramo/README.md \
            usr/share/doc/kestramo/HISTORY.md \
            usr/share/doc/kestramo/LICENSE usr/share/doc/kestramo/copyright \
            usr/share/doc/kestramo/changelog.gz \
            usr/share/doc/kestramo/kestramo-run.schema.json \
            usr/share/doc/kestramo/kestramo-run.example.json \
            usr/share/doc/kestramo/examples/board/KESTRAMO.DAT \
            usr/share/doc/kestramo/examples/board/BULLETIN/README.TXT \
            usr/share/doc/kestramo/examples/board/LOGS/SYSOP.LOG \
            usr/share/doc/kestramo/examples/kestramo.service \
            usr/share/doc/kestramo/examples/kestramo.timer \
            usr/share/doc/kestramo/examples/kestramo.cron; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
if [ -f "$root/usr/bin/kestramo-view" ]; then
  [ -f "$root/usr/share/man/man1/kestramo-view.1.gz" ] || fail "kestramo-view without its manual page"
fi
# The changelog's newest entry is this version.
case $(gzip -dc "$doc/changelog.gz" | head -n 1) in
  "kestramo ($(field Version)) "*) ;;
  *) fail "changelog.gz does not start with version $(field Version)" ;;
esac
# The sample board must keep its CR LF line ends.
awk '!/\r$/ { bad = 1 } END { exit bad }' "$doc/examples/board/KESTRAMO.DAT" ||
  fail "the installed KESTRAMO.DAT lost its CR LF line ends"

# The C++ runtime is the distribution's shared one, so that its updates
# reach the installed programs, unless the build was configured to link it
# in (-DKESTRAMO_STATIC_RUNTIME=ON, which the sanitizer builds ignore); the
# Depends field says which.
setting() { sed -n "s/^$1:BOOL=//p" "$build/CMakeCache.txt"; }
linked_in=no
case $(setting KESTRAMO_STATIC_RUNTIME) in ON | on | TRUE | true | 1) linked_in=yes ;; esac
for sanitizer in KESTRAMO_SANITIZE KESTRAMO_THREAD_SANITIZE KESTRAMO_FUZZ; do
  case $(setting $sanitizer) in ON | on | TRUE | true | 1) linked_in=no ;; esac
done
if command -v readelf >/dev/null 2>&1; then
  for program in "$root"/usr/bin/*; do
    needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | tr '\n' ' ')
    case " $needed" in
      *" libstdc++.so.6 "*) shared=yes ;;
      *) shared=no ;;
    esac
    if [ "$linked_in" = yes ] && [ "$shared" = yes ]; then
      fail "$(basename "$program") needs the shared C++ runtime in a build that links it in"
    elif [ "$linked_in" = no ] && [ "$shared" = no ]; then
      fail "$(basename "$program") carries its own C++ runtime (it needs: $needed)"
    fi
  done
  echo "package_test: the programs link the C++ runtime $([ "$linked_in" = yes ] && echo in || echo shared)"
else
  echo "package_test: readelf not found; the programs' C++ runtime is not checked"
fi
case $linked_in,$(field Depends) in
  no,*libstdc++6*) ;;
  no,*) fail "the programs need the shared C++ runtime, but Depends lacks libstdc++6: $(field Depends)" ;;
  yes,*libstdc++6*) fail "the C++ runtime is linked in, but Depends names libstdc++6: $(field Depends)" ;;
esac

kestramo=$root/usr/bin/kestramo
version=$("$kestramo" --version) || fail "kestramo --version failed"
case $version in
  "kestramo $(field Version)"*) echo "package_test: $version" ;;
  *) fail "kestramo --version printed '$version', the package is $(field Version)" ;;
esac

# A run of the installed binary on a copy of the installed sample board.
board=$scratch/board
cp -R "$doc/examples/board" "$board"
chmod -R u+w "$board"
(cd "$board" && "$kestramo" 6 >"$scratch/run.txt" 2>&1) || fail "the run of the sample board exited non-zero"
for bulletin in TIMES.ANS DOORS.ANS; do
  [ -s "$board/BULLETIN/$bulletin" ] || {
    cat "$scratch/run.txt" >&2
    fail "the run wrote no BULLETIN/$bulletin"
  }
done
grep -q -a "Creating Door Usage Bulletin: " "$scratch/run.txt" ||
  { cat "$scratch/run.txt" >&2; fail "the run's output lacks 'Creating Door Usage Bulletin: '"; }
echo "package_test: the installed binary wrote both bulletins of the sample board"

# The installed kestramo-history, on the system's SQLite, over a history of
# the sample board's doors made by the project's generator.
history=$root/usr/bin/kestramo-history
"$history" --version | grep -q "^kestramo-history $(field Version)\$" ||
  fail "kestramo-history --version does not give $(field Version)"
if command -v python3 >/dev/null 2>&1; then
  top=$(cd "$(dirname "$0")/.." && pwd)
  python3 "$top/tools/make-history.py" --out "$scratch/years" --days 60 --doors 8 >/dev/null ||
    fail "tools/make-history.py"
  (cd "$scratch/years" && "$history" history.db --days 30 --door-bulletin MONTH.ANS &&
    "$history" history.db --html > history.html) || fail "the installed kestramo-history failed"
  grep -q -a "Last 30 Days as of 02-18-2000" "$scratch/years/MONTH.ANS" ||
    fail "the installed kestramo-history's bulletin lacks its period line"
  grep -q "<svg" "$scratch/years/history.html" || fail "the installed kestramo-history's page has no chart"
  echo "package_test: the installed kestramo-history wrote a bulletin and the page"
  # The installed door over the same history, for the sysop at the console
  # (DOOR32.SYS comm type 0) who presses Q at once.
  door=$root/usr/bin/kestramo-door
  "$door" --version | grep -q "^kestramo-door $(field Version)\$" ||
    fail "kestramo-door --version does not give $(field Version)"
  printf '0\r\n0\r\n0\r\nBoard\r\n1\r\nSysop\r\nSysop\r\n100\r\n30\r\n1\r\n1\r\n' \
    > "$scratch/years/DOOR32.SYS"
  (cd "$scratch/years" && printf Q | "$door" --history history.db DOOR32.SYS > door.out) ||
    fail "the installed kestramo-door failed"
  [ -s "$scratch/years/door.out" ] || fail "the installed kestramo-door showed nothing"
  echo "package_test: the installed kestramo-door showed its menu and left on Q"
fi

# The nightly examples' own command lines, run on the copy of the board with
# the installed programs: the screen text lands in KESTRAMO.OUT, the history
# publishes the door of the month and the page, and a failed run (a board
# without KESTRAMO.DAT) tells itself by its exit status and by its one line
# on standard error, which cron mails and systemd journals, and publishes
# nothing; a good night says nothing there. systemd starts an
# ExecStartPost= only after the commands before it ended well, as && does.
examples=$doc/examples
# The sample's lines carry March 1996, which a history records, and tells
# the sysop of, as logs that are not this week's: the copy's logs are dated
# as the board writes them on a good night, SYSOPk.LOG k days back.
for k in 0 1 2 3 4 5 6; do
  log=$board/LOGS/SYSOP$k.LOG
  [ "$k" = 0 ] && log=$board/LOGS/SYSOP.LOG
  [ -f "$log" ] || continue
  day=$(LC_ALL=C date -d "-$k days" +%m-%d-%Y)
  weekday=$(LC_ALL=C date -d "-$k days" +%A)
  sed -i -E "s/[0-9]{2}-[0-9]{2}-1996/$day/g; s/log for [A-Za-z]+ $day/log for $weekday $day/" "$log"
done
service_command=$(sed -n 's/^ExecStart=//p; s/^ExecStartPost=/\&\& /p' "$examples/kestramo.service" | paste -s -d ' ')
cron_command=$(sed -n 's/^[0-9*][^ ]* [^ ]* [^ ]* [^ ]* [^ ]*  *cd [^ ]* && //p' "$examples/kestramo.cron")
[ -n "$service_command" ] || fail "kestramo.service has no ExecStart="
[ -n "$cron_command" ] || fail "kestramo.cron has no command line"
grep -q '^OnCalendar=' "$examples/kestramo.timer" || fail "kestramo.timer has no OnCalendar="
grep -q '^StandardError=journal$' "$examples/kestramo.service" ||
  fail "kestramo.service does not leave standard error to the journal"
empty=$scratch/empty
www=$scratch/www
mkdir "$empty" "$www"
for name in service cron; do
  eval "command=\$${name}_command"
  # shellcheck disable=SC2154
  command=$(printf '%s\n' "$command" |
    sed "s|/usr/bin/kestramo|kestramo|g; s|kestramo-history |$history |g; s|kestramo |$kestramo |g; s|/var/www/bbs/|$www/|g")
  rm -f "$board/KESTRAMO.OUT" "$board/history.db" "$board/BULLETIN/MONTH.ANS" "$www/history.html"
  (cd "$board" && eval "$command") >"$scratch/$name.txt" 2>&1 || fail "the $name example's run failed"
  [ -s "$scratch/$name.txt" ] && fail "the $name example's good night printed: $(cat "$scratch/$name.txt")"
  grep -q -a "Creating Door Usage Bulletin: " "$board/KESTRAMO.OUT" ||
    fail "the $name example left no screen text in KESTRAMO.OUT"
  # Both examples keep the history beside KESTRAMO.DAT and publish from it.
  [ -s "$board/history.db" ] || fail "the $name example kept no history in history.db"
  grep -q -a "Last 30 Days as of " "$board/BULLETIN/MONTH.ANS" ||
    fail "the $name example wrote no door of the month in BULLETIN/MONTH.ANS"
  grep -q "<svg" "$www/history.html" || fail "the $name example published no statistics page"
  # A page that cannot be written fails the night, with its line.
  rm -r "$www"
  (cd "$board" && eval "$command") >"$scratch/$name-page.txt" 2>&1 &&
    fail "the $name example's night without its page exited 0"
  [ -s "$scratch/$name-page.txt" ] || fail "the $name example's night without its page said nothing"
  mkdir "$www"
  (cd "$empty" && eval "$command") >"$scratch/$name-failed.txt" 2>&1 &&
    fail "the $name example's failed run exited 0"
  grep -q "^kestramo: reading the configuration: KESTRAMO.DAT (.*(Critical Error 53)$" \
    "$scratch/$name-failed.txt" ||
    fail "the $name example's failed run did not give its line: $(cat "$scratch/$name-failed.txt")"
  # That line alone: nothing after the failed run starts and adds its own.
  [ "$(wc -l <"$scratch/$name-failed.txt")" -eq 1 ] ||
    fail "the $name example's failed run went on: $(cat "$scratch/$name-failed.txt")"
  grep -q -a "Critical Error: KESTRAMO.DAT Not Found" "$empty/KESTRAMO.OUT" ||
    fail "the $name example's failed run left no message in KESTRAMO.OUT"
  [ -e "$empty/history.db" ] && fail "the $name example's failed run made a history"
  [ -e "$empty/BULLETIN/MONTH.ANS" ] || [ -e "$www/history.html" ] &&
    fail "the $name example's failed run published from the history"
  rm -f "$empty/KESTRAMO.OUT"
done
echo "package_test: the service and cron examples run the board, publish from its history and tell a failed night"
if command -v systemd-analyze >/dev/null 2>&1; then
  # verify looks for the programs the service starts; they are the installed ones.
  units=$scratch/units
  mkdir "$units"
  sed "s|/usr/bin/|$root/usr/bin/|g" "$examples/kestramo.service" >"$units/kestramo.service"
  cp "$examples/kestramo.timer" "$units/"
  MANPATH=$root/usr/share/man systemd-analyze verify "$units/kestramo.service" \
    "$units/kestramo.timer" >"$scratch/verify.txt" 2>&1 ||
    { cat "$scratch/verify.txt" >&2; fail "systemd-analyze verify"; }
  [ -s "$scratch/verify.txt" ] && cat "$scratch/verify.txt"
  echo "package_test: systemd-analyze verify accepts the service and the timer"
fi

# The installed manual pages render, without warnings.
if command -v man >/dev/null 2>&1; then
  for page in "$root"/usr/share/man/man1/*.1.gz; do
    MANWIDTH=80 man -l --warnings "$page" >"$scratch/man.txt" 2>"$scratch/man.err" ||
      fail "man -l $(basename "$page")"
    [ -s "$scratch/man.txt" ] || fail "man -l $(basename "$page") rendered nothing"
    if [ -s "$scratch/man.err" ]; then
      cat "$scratch/man.err" >&2
      fail "man -l $(basename "$page") warned"
    fi
    echo "package_test: man -l $(basename "$page") renders"
  done
else
  echo "package_test: man not found; the manual page check is left out"
fi
if command -v lintian >/dev/null 2>&1; then
  # Errors and warnings fail the test; the rest is shown.
  lintian --fail-on error,warning "$deb" >"$scratch/lintian.txt" 2>&1 ||
    { cat "$scratch/lintian.txt" >&2; fail "lintian reports errors or warnings"; }
  grep -v 'running with root privileges' "$scratch/lintian.txt" || true
  echo "package_test: lintian reports no errors or warnings"
else
  echo "package_test: lintian not found; the package is not linted"
fi
echo "package_test: passed"
