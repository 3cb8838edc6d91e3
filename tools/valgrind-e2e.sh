#!/bin/sh
# Runs the end-to-end runs of the built binary under valgrind (memory errors
# and leaks), and then the whole runs in memory inside the test binary too.
# Any valgrind error fails the run: the binary then exits 1 instead of 0 and
# its test reports it. Not part of CI; it takes a few minutes.
#
#   tools/valgrind-e2e.sh            (needs valgrind: apt-get install valgrind)
set -eu
cd "$(dirname "$0")/.."

if ! command -v valgrind >/dev/null 2>&1; then
  echo "valgrind-e2e: valgrind is not installed (apt-get install valgrind)" >&2
  exit 1
fi
build=${BUILD_DIR:-build-valgrind}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" >/dev/null

valgrind="valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect,possible --quiet"

echo "valgrind-e2e: the built binary, run by the end-to-end tests"
KESTRAMO_TEST_WRAPPER="$valgrind" "$build/kestramo_tests" --gtest_filter='Binary.*:Faults.*' \
  --gtest_brief=1

# Not the number checks of the fuzz inputs: valgrind works the 80-bit long
# double at double precision, so their exact bounds do not hold under it.
echo "valgrind-e2e: whole runs in memory"
$valgrind "$build/kestramo_tests" --gtest_brief=1 \
  --gtest_filter='WorkedExample*:RunFailures.*:DayLogs.*:Faults.Refusals*'
echo "valgrind-e2e: clean"
