#!/bin/sh
# The door on Windows under Wine against the native build, on the sample
# board's history: local mode with its streams redirected (DOOR.SYS with
# COM0:, ANSI and ASCII, DOOR32.SYS with comm type 0) driven through every
# screen, and the refusals a sysop meets (no drop file, a line that is not
# a number), each the same bytes on standard output, the same status and
# the same reason as the native door's; then local mode in a console:
# kestramo-door.exe in a tmux pane, where Wine gives it the pane as its
# console, driven key by key to a bulletin and out with Q, and its time
# left running out there; and the SOCKET a Windows board hands over in
# DOOR32.SYS (comm type 2): kestramo_door_listener.exe accepts a
# connection from socat on this machine, makes the socket inheritable and
# starts the door on it, which speaks telnet to socat, draws a bulletin
# and leaves on Q (Wine 8 gives the door the handle but no socket behind
# it, which the door refuses by its line, and this says so).
#
#   tests/wine_door_runs.sh WINE WINDOWS-BUILD-DIRECTORY NATIVE-BUILD-DIRECTORY WORK-DIRECTORY
#
# WINEPREFIX must be set.
set -eu
wine=$1
windows_build=$(cd "$2" && pwd)
native_build=$(cd "$3" && pwd)
mkdir -p "$4"
work=$(cd "$4" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
exe=$windows_build/kestramo-door.exe
native=$native_build/kestramo-door
runs=0
failures=0

fail() {
  printf 'windows: FAILED: door: %s\n' "$*"
  failures=$((failures + 1))
}

# The reason of a failure line, without the host path in parentheses, which
# names the file as each host does, and without the system's words for an
# error, which are each host's own ("File not found"); its number stays.
reason() { sed 's/ ([^()]*)//; s/: [^:]*\( (Critical Error [0-9]*)\)$/:\1/' "$1"; }

# drop_file NAME FIRST-LINE GRAPHICS SECONDS: a DOOR.SYS of 52 lines.
door_sys() {
  i=1
  while [ "$i" -le 52 ]; do
    case $i in
      1) printf '%s\r\n' "$1" ;;
      2) printf '38400\r\n' ;;
      10) printf 'Ray Holt\r\n' ;;
      18) printf '%s\r\n' "$3" ;;
      19) printf '%s\r\n' "$(($3 / 60))" ;;
      20) printf '%s\r\n' "$2" ;;
      21) printf '25\r\n' ;;
      *) printf '1\r\n' ;;
    esac
    i=$((i + 1))
  done
}

rm -rf "$work"
mkdir -p "$work"
board=$work/board
cp -R "$top/examples/board" "$board"
# The sample logs' own dates are recorded (a line on standard error says so).
(cd "$board" && "$native_build/kestramo" --history HISTORY.DB 6 > /dev/null 2>&1 < /dev/null)
door_sys COM0: GR 3600 > "$board/DOOR.SYS"
mkdir "$board/ASCII" "$board/NODE2" "$board/SHORT" "$board/BAD"
door_sys COM0: NG 3600 > "$board/ASCII/DOOR.SYS"
printf '0\r\n0\r\n0\r\nNight Owl Board\r\n7\r\nRay Holt\r\nRay\r\n100\r\n60\r\n1\r\n2\r\n' \
  > "$board/NODE2/DOOR32.SYS"
door_sys COM0: GR 3 > "$board/SHORT/DOOR.SYS"
door_sys COM0: GR 3600 | sed '19s/.*/x\r/' > "$board/BAD/DOOR.SYS"

# Every screen: the door bulletin over 30 days and its next page, the time
# bulletin over 365 days, the door list, a door's page and the next door's,
# back to the menu and out.
printf '2d\033[6~t3l\r\033[Cqq' > "$work/keys"

# same NAME DROP [INPUT]: the door on DROP, standard streams redirected, on
# both hosts; status, standard output and the reason on standard error.
same() {
  runs=$((runs + 1))
  input=${3:-$work/keys}
  native_status=0
  (cd "$board" && "$native" --history HISTORY.DB "$2" < "$input" > "$work/native.out" \
    2> "$work/native.errors") || native_status=$?
  wine_status=0
  (cd "$board" && "$wine" "$exe" --history HISTORY.DB "$2" < "$input" > "$work/wine.out" \
    2> "$work/wine.errors") || wine_status=$?
  [ "$native_status" = "$wine_status" ] ||
    fail "$1: exit status $wine_status under Wine, $native_status natively"
  cmp -s "$work/native.out" "$work/wine.out" ||
    fail "$1: standard output differs from the native door's ($(wc -c < "$work/wine.out") bytes," \
      "$(wc -c < "$work/native.out") natively)"
  [ "$(reason "$work/native.errors")" = "$(reason "$work/wine.errors" | tr -d '\r')" ] ||
    fail "$1: '$(cat "$work/wine.errors")' under Wine, '$(cat "$work/native.errors")' natively"
}

same "local, ANSI, every screen" DOOR.SYS
grep -q 'Thank you for looking in' "$work/wine.out" || fail "local, ANSI: no farewell"
[ "$wine_status" = 0 ] || fail "local, ANSI: exit status $wine_status"
same "local, ASCII, every screen" ASCII/DOOR.SYS
same "DOOR32.SYS comm type 0, every screen" NODE2/DOOR32.SYS
same "no drop file" NODE2/DOOR.SYS
[ "$wine_status" = 1 ] || fail "no drop file: exit status $wine_status"
same "a line that is not a number" BAD/DOOR.SYS
grep -q 'line 19' "$work/wine.errors" || fail "a bad line 19: '$(cat "$work/wine.errors")'"

# The console: Wine makes the tmux pane the program's console.
if command -v tmux > /dev/null 2>&1; then
  runs=$((runs + 1))
  socket="kestramo-wine-door-$$"
  pane() { env -u TMUX tmux -L "$socket" -f /dev/null "$@"; }
  # wait_for TEXT: the pane shows TEXT within a minute.
  wait_for() {
    tries=0
    while ! pane capture-pane -p -t door 2> /dev/null | grep -q -F -e "$1"; do
      tries=$((tries + 1))
      [ "$tries" -lt 600 ] || return 1
      sleep 0.1
    done
  }
  pane new-session -d -x 80 -y 25 -s door "cd '$board' && WINEDEBUG=-all '$wine' '$exe' \
    --history HISTORY.DB DOOR.SYS; echo \"door-status=\$?\"; sleep 600"
  # Wine's console on a terminal draws its own copy of the screen there,
  # and not always in place (rows broken where the door moved the cursor),
  # so only texts that come whole are looked for; the screens' bytes are
  # the redirected runs' above.
  if ! wait_for 'Leave, back to the board'; then
    fail "the console: no menu in the pane: $(pane capture-pane -p -t door | head -5)"
  else
    pane send-keys -t door d
    wait_for 'Created by KESTRAMO' ||
      fail "the console: D gave no bulletin: $(pane capture-pane -p -t door)"
    pane send-keys -t door q
    sleep 1
    pane send-keys -t door q
    wait_for 'door-status=0' ||
      fail "the console: Q did not end the door with status 0: $(pane capture-pane -p -t door | tail -3)"
  fi
  pane kill-server 2> /dev/null || true
  # The time left spent at the console: the warning, then the door ends by
  # itself. (Not on a redirected input: Wine's pipes answer no
  # PeekNamedPipe, which the door asks before it reads so that its timers
  # run, and it takes that for a dropped connection.)
  runs=$((runs + 1))
  pane new-session -d -x 80 -y 25 -s door "cd '$board' && WINEDEBUG=-all '$wine' '$exe' \
    --history HISTORY.DB SHORT/DOOR.SYS; echo \"door-status=\$?\"; sleep 600"
  wait_for 'door-status=0' ||
    fail "the time left spent: the door did not end by itself with status 0:" \
      "$(pane capture-pane -p -t door | tail -3)"
  pane kill-server 2> /dev/null || true
else
  echo "windows: door: no tmux, so the door in a Wine console is not driven"
fi

# The SOCKET handed over in DOOR32.SYS.
listener=$windows_build/kestramo_door_listener.exe
if [ -f "$listener" ] && command -v socat > /dev/null 2>&1; then
  runs=$((runs + 1))
  mkdir "$board/NODE3"
  rm -f "$board/PORT.TXT"
  windows_exe="Z:$(printf '%s' "$exe" | tr / '\\')"
  (cd "$board" && exec timeout 120 "$wine" "$listener" PORT.TXT 'NODE3\DOOR32.SYS' \
    "\"$windows_exe\" --history HISTORY.DB NODE3\\DOOR32.SYS" > "$work/listener.out" \
    2> "$work/listener.errors") &
  listening=$!
  tries=0
  while [ ! -s "$board/PORT.TXT" ] && [ "$tries" -lt 600 ]; do
    tries=$((tries + 1))
    sleep 0.1
  done
  if [ ! -s "$board/PORT.TXT" ]; then
    fail "the handed socket: the listener gave no port: $(cat "$work/listener.errors")"
  else
    port=$(tr -d '\r\n' < "$board/PORT.TXT")
    { printf 'd'; sleep 5; printf 'qq'; sleep 10; } |
      timeout 60 socat - "TCP:127.0.0.1:$port" > "$work/socket.out" 2> "$work/socat.errors" || true
  fi
  listener_status=0
  wait "$listening" || listener_status=$?
  if [ "$listener_status" = 1 ] &&
    grep -q '^kestramo-door: DOOR32.SYS: line 2: handle [0-9]* is not an open socket' \
      "$work/listener.errors"; then
    # Wine 8 gives the door the inherited handle but no socket behind it
    # (WSAENOTSOCK): the door refuses it as it must, by its line.
    echo "windows: door: Wine hands the door no socket through an inherited SOCKET handle;" \
      "the door refuses line 2 with status 1, and the telnet call is not tried here"
  else
    [ "$listener_status" = 0 ] ||
      fail "the handed socket: exit status $listener_status: $(cat "$work/listener.errors")"
    od -An -tu1 "$work/socket.out" | tr -s ' \n' ' ' | grep -q ' 255 251 1 ' ||
      fail "the handed socket: the door offered no telnet echo"
    grep -q 'Door Usage Statistics for' "$work/socket.out" ||
      fail "the handed socket: D gave no door bulletin ($(wc -c < "$work/socket.out") bytes)"
    grep -q 'Thank you for looking in' "$work/socket.out" ||
      fail "the handed socket: Q gave no farewell"
  fi
else
  echo "windows: door: no kestramo_door_listener.exe or no socat, so the handed socket is not tried"
fi

if [ "$failures" -gt 0 ]; then
  echo "windows: FAILED: door: $failures of $runs runs under Wine"
  exit 1
fi
echo "windows: door: $runs runs under Wine alike with the native door"
