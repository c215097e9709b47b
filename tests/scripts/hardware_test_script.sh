#!/usr/bin/env bash
# scripts/hardware-test reports what the hardware test did: "passed" and exit
# 0, "skipped" and exit 0, or "FAILED" and the test's own non-zero status.
# The script runs from a copy of the tree's layout in which install-deps,
# cmake and the test program are stand-ins, so nothing is built and no box is
# needed; the stand-in program prints what a gtest program prints and exits
# with the status the case gives.
#   hardware_test_script.sh PATH/TO/scripts/hardware-test
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

mkdir -p "$work/tree/scripts" "$work/bin"
cp "$script" "$work/tree/scripts/hardware-test"
printf '#!/bin/sh\nexit 0\n' >"$work/tree/scripts/install-deps"
# cmake: configuring succeeds; building "makes" the test program, which runs
# the case written to $work/case.
cat >"$work/bin/cmake" <<STUB
#!/bin/sh
if [ "\$1" = "--build" ]; then
  mkdir -p "\$2/tests/platform"
  cp "$work/case" "\$2/tests/platform/platform_box_hardware"
  chmod +x "\$2/tests/platform/platform_box_hardware"
fi
exit 0
STUB
chmod +x "$work/tree/scripts/install-deps" "$work/bin/cmake"

# check NAME EXIT-STATUS-OF-THE-PROGRAM GTEST-LINE WANTED-LINE WANTED-STATUS
check() {
  local name=$1 program_status=$2 line=$3 wanted=$4 wanted_status=$5 out status
  printf '#!/bin/sh\necho "%s"\nexit %d\n' "$line" "$program_status" >"$work/case"
  rm -rf "$work/tree/build-hardware"
  out=$(cd "$work/tree" && PATH="$work/bin:$PATH" bash scripts/hardware-test 2>&1)
  status=$?
  if [ "$status" -ne "$wanted_status" ] || ! grep -qx "$wanted" <<<"$out"; then
    echo "FAIL $name: exit $status (wanted $wanted_status), output:"
    sed 's/^/  | /' <<<"$out"
    failures=$((failures + 1))
  else
    echo "ok   $name: $wanted (exit $status)"
  fi
}

check "a passing test" 0 "[       OK ] BoxHardware.ListsOpensPingsAndReadsVersions (12 ms)" \
  "hardware test: passed" 0
check "no box attached" 0 "[  SKIPPED ] BoxHardware.ListsOpensPingsAndReadsVersions (0 ms)" \
  "hardware test: skipped, no box reached (the reason is above)" 0
check "a failing test" 1 "[  FAILED  ] BoxHardware.ListsOpensPingsAndReadsVersions (1003 ms)" \
  "hardware test: FAILED" 1
check "a test that crashed" 134 "[ RUN      ] BoxHardware.ListsOpensPingsAndReadsVersions" \
  "hardware test: FAILED" 134

passed=$((4 - failures))
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
