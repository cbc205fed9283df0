#!/usr/bin/env bash
# The comparison with OVMF must catch a simulator that gets one byte wrong: the simulated NVS
# area has one byte changed after the simulated boot (PD_DIFFERENTIAL_PLANT, read only by the
# command's harness), and the command must exit 1 and name that output as differing, while the
# outputs the change does not touch stay the same.
# Usage: differential_planted.sh COMMAND PROFILE
set -uo pipefail
command=$1 profile=$2
output=$(PD_DIFFERENTIAL_PLANT=nvs.bin:0x10 "$command" "$profile" 2>&1)
status=$?
echo "$output"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
((status == 1)) || fail "the command exited $status on a planted difference, expected 1"
grep -qE '^NVS area \(at the EXBU region\) .* differs$' <<<"$output" ||
  fail "the NVS area is not reported as differing"
(($(grep -cE ' differs$' <<<"$output") == 1)) || fail "other outputs than the NVS area differ"
grep -qE '^FACS HardwareSignature .* same$' <<<"$output" || fail "an untouched output is not the same"
((failures == 0)) && echo "OK: the planted difference in the NVS area was caught"
((failures == 0))
