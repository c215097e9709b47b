#!/usr/bin/env bash
# ./test, the script that builds and runs every test, run on a copy of
# itself whose tools are stand-ins (no build, no test is run): a build or
# configure step that fails stops it with its own words and a non-zero exit
# status, a build that passes lets it go on, a test stage that finds no test
# fails, and what it reports (the build's progress, a GUI shard's end)
# reaches its output when it happens, not later.
#   test_script.sh PATH/TO/test
# The stand-ins do what the file $work/case says. ctest and the scripts it
# calls succeed without doing anything, but in the case "no-tests" the real
# ctest finds no test in the empty build folders.
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
cases=0

mkdir -p "$work/tree/scripts" "$work/bin" "$work/ctest"
cp "$script" "$work/tree/test"
printf '#!/bin/sh\nexit 0\n' >"$work/tree/scripts/install-deps"
mkfifo "$work/ack"

# cmake -S . -B DIR ...: configures (or fails to); cmake --build DIR ...:
# prints ninja's status lines and compiler messages and passes or fails. In
# the case "streams" the build of build/ stops after its fourth of 40 steps
# until the line saying so has been seen.
cat >"$work/bin/cmake" <<STUB
#!/bin/bash
mode=\$(cat "$work/case")
if [ "\$1" != "--build" ]; then
  [ "\$mode" = configure-fails ] && { echo "CMake Error: stand-in configure failure"; exit 1; }
  mkdir -p "\$4"
  exit 0
fi
case "\$mode" in
  build-fails)
    printf '[1/40] Building CXX object a.o\n[4/40] Building CXX object b.o\n'
    echo "b.cpp:3:1: error: stand-in compiler message"
    printf 'ninja: build stopped: subcommand failed.\n'
    exit 1 ;;
  streams)
    echo "[4/40] Building CXX object a.o"
    [ "\$2" = build ] && "$work/await"
    echo "[40/40] Linking CXX executable tool"
    exit 0 ;;
  *)
    for step in \$(seq 1 40); do echo "[\$step/40] Building CXX object \$step.o"; done
    exit 0 ;;
esac
STUB
# ctest: in the case "shards" it lists GUI tests, so that the GUI stage runs.
cat >"$work/ctest/ctest" <<STUB
#!/bin/sh
if [ "\$(cat "$work/case")" = shards ]; then
  for arg; do [ "\$arg" = -N ] && echo "Total Tests: 4"; done
fi
exit 0
STUB
# scripts/with-xvfb ctest --test-dir DIR -L gui -I K,,N ...: GUI shard K of
# N passes; in the case "shards" shard 1 of build/ ends only after the end of
# shard 2 has been seen.
cat >"$work/tree/scripts/with-xvfb" <<STUB
#!/bin/bash
shard=\${7%%,*}
[ "\$(cat "$work/case")" = shards ] && [ "\$3" = build ] && [ "\$shard" = 1 ] && "$work/await"
echo "100% tests passed, 0 tests failed out of 1"
echo "Total Test time (real) =   0.01 sec"
exit 0
STUB
# await: waits (at most a minute) for the watcher's answer through the FIFO
# and notes in $work/seen that it came.
cat >"$work/await" <<STUB
#!/bin/bash
exec 3<>"$work/ack"
read -r -t 60 -u 3 answer && echo "\$answer" >"$work/seen"
exit 0
STUB
chmod +x "$work/bin/cmake" "$work/ctest/ctest" "$work/tree/scripts/with-xvfb" "$work/tree/scripts/install-deps" \
  "$work/await"
# Held open both ways, so that an answer written after a stand-in gave up
# waiting never blocks.
exec 5<>"$work/ack"

# run MODE [PATTERN]: runs ./test in the copy; $out gets what it printed and
# $status its exit status. Each line is read as it comes; the first that
# matches PATTERN (a bash pattern) is answered through the FIFO.
run() {
  local mode=$1 pattern=${2:-} line path="$work/bin:$work/ctest:$PATH"
  [ "$mode" = no-tests ] && path="$work/bin:$PATH"
  echo "$mode" >"$work/case"
  rm -rf "$work/seen" "$work/tree"/build*
  # An answer that came too late for an earlier run must not end this one's
  # wait at once.
  while read -r -t 0.01 -u 5 line; do :; done
  out="" status=""
  while IFS= read -r line; do
    if [[ $line == "exit status "* ]]; then status=${line#exit status }; continue; fi
    out+="$line"$'\n'
    if [ -n "$pattern" ] && [[ $line == $pattern ]]; then
      echo seen >&5
      pattern=""
    fi
  done < <(cd "$work/tree" && PATH="$path" bash test 2>&1; echo "exit status $?")
}

report() {  # report NAME WHAT-WAS-WRONG
  cases=$((cases + 1))
  if [ -n "$2" ]; then
    echo "FAIL $1: $2 output:"
    sed 's/^/  | /' <<<"$out"
    failures=$((failures + 1))
  else
    echo "ok   $1 (exit $status)"
  fi
}

# check MODE NAME WANTED-STATUS (0 or "non-zero") WANTED-LINES... [-- UNWANTED-LINES...]
check() {
  local mode=$1 name=$2 wanted_status=$3 wrong="" unwanted=false line; shift 3
  run "$mode"
  if [ "$wanted_status" = 0 ] && [ "$status" != 0 ]; then wrong+="exit $status (wanted 0); "; fi
  if [ "$wanted_status" != 0 ] && { [ -z "$status" ] || [ "$status" = 0 ]; }; then
    wrong+="exit ${status:-unknown} (wanted non-zero); "
  fi
  for line in "$@"; do
    if [ "$line" = "--" ]; then unwanted=true; continue; fi
    if grep -qxF -- "$line" <<<"$out"; then
      $unwanted && wrong+="printed \"$line\"; "
    else
      $unwanted || wrong+="did not print \"$line\"; "
    fi
  done
  report "$name" "$wrong"
}

# check_comes_early MODE NAME PATTERN: the line matching PATTERN came while
# the stand-in that waits for it still ran, and ./test passed.
check_comes_early() {
  local wrong=""
  run "$1" "$3"
  [ "$status" = 0 ] || wrong+="exit ${status:-unknown} (wanted 0); "
  [ -f "$work/seen" ] || wrong+="no line \"$3\" came while the stand-in waited for it; "
  report "$2" "$wrong"
}

check build-fails "a failed build stops ./test" non-zero \
  "== build build: the tool, the tests and the benchmarks" \
  "b.cpp:3:1: error: stand-in compiler message" \
  "== build of build failed" \
  -- "== tests in build" "== all tests passed"
check configure-fails "a failed configure stops ./test" non-zero \
  "CMake Error: stand-in configure failure" \
  -- "== tests in build" "== all tests passed"
check build-passes "builds that pass let ./test go on" 0 \
  "   build: 4 of 40 steps" "   build: 40 of 40 steps" \
  "== tests in build" "== link tests under ThreadSanitizer" "== all tests passed" \
  -- "[4/40] Building CXX object 4.o" "== build of build failed"
check no-tests "a test stage that finds no test stops ./test" non-zero \
  "== tests in build" "No tests were found!!!" \
  -- "== build build-asan: the tests with AddressSanitizer and UndefinedBehaviorSanitizer" \
  "== all tests passed"
check_comes_early streams "the build's progress lines come as they happen" "   build: 4 of 40 steps"
check_comes_early shards "a GUI shard is reported when it ends" "-- shard 2 of [0-9]"
if ! grep -qx -- "-- shard 1 of [0-9]" <<<"$out" || ! grep -qx "100% tests passed, 0 tests failed out of 1" <<<"$out"; then
  report "every GUI shard is reported with its summary" "a shard or its summary is missing;"
else
  report "every GUI shard is reported with its summary" ""
fi

echo "$((cases - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
