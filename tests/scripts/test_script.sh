#!/usr/bin/env bash
# ./test, the script that builds and runs every test, run on a copy of
# itself whose tools are stand-ins (no build, no test is run): a build or
# configure step that fails stops it with its own words and a non-zero exit
# status, a build that passes lets it go on, the build's progress lines
# reach its output while the build still runs, and a test stage that finds no
# test fails.
#   test_script.sh PATH/TO/test
# The stand-in cmake does what the file $work/case says; ctest (but in the
# case "no-tests", where the real ctest finds no test in the empty build
# folders) and the scripts it calls succeed without doing anything.
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
cases=0

mkdir -p "$work/tree/scripts" "$work/bin" "$work/ctest"
cp "$script" "$work/tree/test"
for stub in install-deps with-xvfb; do
  printf '#!/bin/sh\nexit 0\n' >"$work/tree/scripts/$stub"
  chmod +x "$work/tree/scripts/$stub"
done
printf '#!/bin/sh\nexit 0\n' >"$work/ctest/ctest"
mkfifo "$work/ack"
# cmake -S . -B DIR ...: configures (or fails to); cmake --build DIR ...:
# prints ninja's status lines and compiler messages and passes or fails. In
# the case "streams" the build of build/ stops after its fourth of 40 steps
# until the line saying so has been seen (at most a minute), and notes in
# $work/seen that it was.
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
    if [ "\$2" = build ]; then
      exec 3<>"$work/ack"
      read -r -t 60 -u 3 answer && echo "\$answer" >"$work/seen"
    fi
    echo "[40/40] Linking CXX executable tool"
    exit 0 ;;
  *)
    for step in \$(seq 1 40); do echo "[\$step/40] Building CXX object \$step.o"; done
    exit 0 ;;
esac
STUB
chmod +x "$work/ctest/ctest" "$work/bin/cmake"
# Held open both ways, so that an answer written after the stand-in gave up
# waiting never blocks.
exec 5<>"$work/ack"

# run MODE: runs ./test in the copy; $out gets what it printed and $status
# its exit status. Each line is read as it comes; in the case "streams" the
# line that says the build is 4 of 40 steps on is answered through the FIFO
# (only then: an answer left in it would let the next wait end at once).
run() {
  local line path="$work/bin:$work/ctest:$PATH"
  [ "$1" = no-tests ] && path="$work/bin:$PATH"
  echo "$1" >"$work/case"
  rm -rf "$work/seen" "$work/tree"/build*
  out="" status=""
  while IFS= read -r line; do
    if [[ $line == "exit status "* ]]; then status=${line#exit status }; continue; fi
    out+="$line"$'\n'
    [ "$1" = streams ] && [ "$line" = "   build: 4 of 40 steps" ] && echo seen >&5
  done < <(cd "$work/tree" && PATH="$path" bash test 2>&1; echo "exit status $?")
}

# check MODE NAME WANTED-STATUS (0 or "non-zero") WANTED-LINES... [-- UNWANTED-LINES...]
check() {
  local mode=$1 name=$2 wanted_status=$3 wrong=""; shift 3
  local unwanted=false line
  cases=$((cases + 1))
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
  if [ -n "$wrong" ]; then
    echo "FAIL $name: $wrong output:"
    sed 's/^/  | /' <<<"$out"
    failures=$((failures + 1))
  else
    echo "ok   $name (exit $status)"
  fi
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

# The progress line came while the build waited for it.
cases=$((cases + 1))
run streams
if [ "$status" = 0 ] && [ -f "$work/seen" ]; then
  echo "ok   the build's progress lines come as they happen"
else
  echo "FAIL the build's progress lines come as they happen: the line \"   build: 4 of 40 steps\"" \
    "did not come while the build ran (exit ${status:-unknown}), output:"
  sed 's/^/  | /' <<<"$out"
  failures=$((failures + 1))
fi

echo "$((cases - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
