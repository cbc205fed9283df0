#!/usr/bin/env bash
# Boots OVMF under QEMU (TCG) with a FAT drive holding the firmware image and a startup.nsh,
# lets the UEFI shell load the driver on a machine without "Setup" and dump the variable store,
# then create a "Setup" variable and load a second instance, and checks on the serial console
# that both entry points returned success and what the driver wrote; expect_variable checks a
# variable of a dump by GUID, attributes, size and content.
#
# OVMF's SMBIOS protocol has no access operations where the driver calls them, so the platform
# adapter is loaded first when it is given (the driver's SMBIOS update runs inside its entry).
#
# Usage: qemu_ovmf_load.sh IMAGE OVMF_CODE OVMF_VARS [TIMEOUT_SECONDS] [ADAPTER_IMAGE]
# Environment: PD_QEMU (default qemu-system-x86_64); PD_KEEP_LOG=1 keeps the work directory.
set -uo pipefail
export LC_ALL=C

image=$1 ovmf_code=$2 ovmf_vars=$3 limit=${4:-240} adapter=${5:-}
qemu=${PD_QEMU:-qemu-system-x86_64}
global_guid=8BE4DF61-93CA-11D2-AA0D-00E098032B8C

for f in "$image" "$ovmf_code" "$ovmf_vars" ${adapter:+"$adapter"}; do
  [[ -f $f ]] || { echo "FAIL: missing $f"; exit 1; }
done
command -v "$qemu" >/dev/null || { echo "FAIL: $qemu not found"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pd-qemu.XXXXXX")
if [[ ${PD_KEEP_LOG:-0} == 1 ]]; then
  echo "work directory kept: $work"
else
  trap 'rm -rf "$work"' EXIT
fi
mkdir "$work/fat"
cp "$image" "$work/fat/platform_driver.efi"
load_adapter=""
if [[ -n $adapter ]]; then
  cp "$adapter" "$work/fat/platform_adapter.efi"
  load_adapter='load fs0:\platform_adapter.efi'
fi
cp "$ovmf_vars" "$work/vars.fd"

# The markers bracket each step so the log can be cut into what each command printed.
# The shell finds the FAT drive as the first file system, fs0.
# The second part gives the machine a "Setup" variable (415 bytes, byte 93 = 0x03) and loads a
# second instance of the driver, which then derives "NetworkStackVar" from it.
setup_hex=$(printf '00%.0s' $(seq 1 93))03$(printf '00%.0s' $(seq 1 321))
cat >"$work/fat/startup.nsh" <<NSH
@echo -off
fs0:
$load_adapter
echo "pd-interop: load begins"
load fs0:\\platform_driver.efi
echo "pd-interop: load ends"
dmpstore -all
echo "pd-interop: dmpstore ends"
setvar CMOSErrorFlag -bs =00000000
echo "pd-interop: probe ends"
setvar Setup -guid EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 -nv -bs -rt =$setup_hex
echo "pd-interop: second load begins"
load fs0:\\platform_driver.efi
echo "pd-interop: second load ends"
dmpstore -all
echo "pd-interop: second dmpstore ends"
reset -s
NSH

# Every console line is stamped with the time it arrived, so the time of the load can be told.
# A CPU exception in firmware leaves the machine hanging in its exception handler: QEMU is then
# stopped a moment after the handler's dump instead of at the time limit.
mkfifo "$work/console"
start=$EPOCHREALTIME
timeout --kill-after=10 "$limit" "$qemu" -machine q35,accel=tcg -m 256 -nographic \
  -monitor none -serial stdio -nic none -no-reboot \
  -drive if=pflash,format=raw,unit=0,readonly=on,file="$ovmf_code" \
  -drive if=pflash,format=raw,unit=1,file="$work/vars.fd" \
  -drive file=fat:rw:"$work/fat",format=raw </dev/null >"$work/console" 2>"$work/qemu.err" &
qemu_pid=$!
while IFS= read -r line; do
  printf '%s %s\n' "$EPOCHREALTIME" "$line"
  if [[ $line == *'!!!! X64 Exception'* ]]; then
    (sleep 3 && kill "$qemu_pid" 2>/dev/null) >/dev/null &
  fi
done <"$work/console" | sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' >"$work/serial.log"
wait "$qemu_pid"
qemu_status=$?
end=$EPOCHREALTIME

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Console text without the time stamps.
text() { cut -d' ' -f2- "$work/serial.log"; }
# Time stamp of the first line matching a pattern.
stamp() { grep -m1 -E "^[0-9.]+ .*$1" "$work/serial.log" | cut -d' ' -f1; }
# Lines between two markers.
section() { text | sed -n "/pd-interop: $1/,/pd-interop: $2/p"; }
# Seconds between two time stamps.
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }

printf 'QEMU ran %.1f s (boot, load, dump, power-off)\n' "$(elapsed "$start" "$end")"
if grep -q "!!!! X64 Exception" "$work/serial.log"; then
  fail "a CPU exception was raised in firmware (dump below)"
elif ((qemu_status == 124 || qemu_status == 137)); then
  fail "QEMU did not power off within $limit s and was killed"
elif ((qemu_status != 0)); then
  fail "QEMU exited with status $qemu_status: $(head -c 500 "$work/qemu.err")"
fi

load_output=$(section "load begins" "load ends")
load_line=$(grep -m1 "Image '.*platform_driver.efi'" <<<"$load_output")
if [[ -z $load_line ]]; then
  fail "the shell never reported loading platform_driver.efi"
elif [[ $load_line =~ loaded\ at\ [0-9A-Fa-f]+\ -\ Success ]]; then
  echo "load result: $load_line"
  begin_stamp=$(stamp "pd-interop: load begins")
  end_stamp=$(stamp "pd-interop: load ends")
  printf 'load took %.2f s (console time stamps)\n' "$(elapsed "$begin_stamp" "$end_stamp")"
else
  fail "load did not succeed: $load_line"
fi

# The shell prints the GUIDs it knows by name, the UEFI global variable GUID among them.
shell_guid_label() {
  if [[ ${1^^} == "$global_guid" ]]; then echo EFIGlobalVariable; else echo "${1^^}"; fi
}

# One variable's record in a dmpstore output: the header line and its hex dump lines.
# The header reads: Variable ATTRS 'GUID:Name' DataSize = 0xN
dump_from="load ends" dump_to="dmpstore ends"
variable_record() {
  section "$dump_from" "$dump_to" |
    awk -v key="'$(shell_guid_label "$2"):$1'" '
      index($0, "Variable ") == 1 { printing = (index($0, key) > 0) }
      printing { print }'
}

# The data bytes of a record as upper-case hex without separators.
record_bytes() {
  tail -n +2 <<<"$1" | sed -n "s/^ *[0-9A-Fa-f]\{8\}: \([^*]*\)\*.*/\1/p" | tr -d " \n-" | tr a-f A-F
}

# expect_variable NAME GUID ATTRIBUTES SIZE [HEX-DATA]
# ATTRIBUTES as the shell prints them (e.g. BS, NV+RT+BS), SIZE in bytes.
expect_variable() {
  local name=$1 guid=$2 attrs=$3 size=$4 data=${5:-}
  local record header
  record=$(variable_record "$name" "$guid")
  header=$(head -n1 <<<"$record")
  if [[ -z $header ]]; then
    fail "variable $guid:$name not in the store"
    return
  fi
  echo "found: $header"
  local got_attrs got_size
  got_attrs=$(awk '{ print $2 }' <<<"$header")
  got_size=$(sed -n 's/.*DataSize = \(0x[0-9A-Fa-f]*\).*/\1/p' <<<"$header")
  [[ $got_attrs == "$attrs" ]] || fail "$name has attributes $got_attrs, expected $attrs"
  [[ -n $got_size && $((got_size)) -eq $size ]] || fail "$name has size ${got_size:-?}, expected $size"
  if [[ -n $data ]]; then
    local got_data
    got_data=$(record_bytes "$record")
    [[ $got_data == "$data" ]] || fail "$name holds $got_data, expected $data"
  fi
}

dump=$(section "load ends" "dmpstore ends")
if ! grep -q "^Variable " <<<"$dump"; then
  fail "dmpstore printed no variables"
fi

network_guid=D1405D16-7AFC-4695-BB12-41459D3695A2

# A machine without "Setup": the driver derives nothing from it, so no "NetworkStackVar".
if [[ -n $(variable_record NetworkStackVar "$network_guid") ]]; then
  fail "NetworkStackVar was written although the machine has no Setup variable"
fi

# "CMOSErrorFlag" (global variable GUID, BS, 4 bytes) cannot reach OVMF's store: its variable
# service refuses every name under the global variable GUID that UEFI does not define, and the
# driver ignores the status of that write. The shell's own attempt at the same name shows the
# refusal; should OVMF ever take the name, the driver's variable must be there with its form.
if [[ -n $(variable_record CMOSErrorFlag "$global_guid") ]]; then
  expect_variable CMOSErrorFlag "$global_guid" BS 4 00000000
else
  probe=$(section "dmpstore ends" "probe ends")
  if grep -qi "unable\|invalid\|error" <<<"$probe"; then
    echo "OVMF refuses CMOSErrorFlag under the global variable GUID: $(sed -n 2p <<<"$probe")"
  else
    fail "CMOSErrorFlag is missing although OVMF accepts that name: $probe"
  fi
fi

# With "Setup" in place the second instance of the driver writes "NetworkStackVar" from byte
# 93 (0x03): 1, bit 0, bit 1, then three zero bytes, stored for boot and run time.
second_load=$(section "second load begins" "second load ends")
grep -q "platform_driver.efi' loaded at [0-9A-Fa-f]* - Success" <<<"$second_load" ||
  fail "the second load did not succeed: $second_load"
dump_from="second load ends" dump_to="second dmpstore ends"
expect_variable NetworkStackVar "$network_guid" NV+RT+BS 6 010101000000

if ((failures > 0)); then
  echo "---- serial console up to the end of the load ----"
  text | sed "/pd-interop: load ends/q" | tail -n 40
  exit 1
fi
echo "OK: OVMF loaded the driver and its entry point returned success"
