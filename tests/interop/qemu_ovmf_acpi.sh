#!/usr/bin/env bash
# The driver's ACPI work in OVMF. The platform adapter gives it the ACPI support protocol over
# OVMF's ACPI SDT protocol, the ACPI-ready notification, the hardware-signature trigger and a
# platform data protocol. A first run registers the adapter and the driver as driver options and
# loads the adapter once from the shell, which records what the FADTs say in "AcpiTableFacts"; the
# second run, after the boot manager loaded both, shows with dmpstore the "GNVS_PTR" the driver
# wrote and with dmem the FACS whose HardwareSignature the driver changed. The test computes the
# digest the driver must have added from what it knows of this machine and checks the signature.
# QEMU's DSDT has no EXBU region. With DSDT (the notebook's compiled DSDT) given, the first run
# stores it in the variable "TestDsdt" and the adapter writes it over QEMU's DSDT in place at every
# start; the check run then dumps it with dmem, and the test checks that its EXBU region names the
# address in "GNVS_PTR" and 0x1000, and that the table still sums to zero.
#
# Usage: qemu_ovmf_acpi.sh ADAPTER DRIVER OVMF_CODE OVMF_VARS [TIMEOUT_SECONDS] [DSDT]
# Environment: PD_QEMU (default qemu-system-x86_64); PD_KEEP_LOG=1 keeps the work directory.
set -uo pipefail
export LC_ALL=C

adapter=$1 driver=$2 ovmf_code=$3 ovmf_vars=$4 limit=${5:-240} dsdt=${6:-}
qemu=${PD_QEMU:-qemu-system-x86_64}

source "$(dirname "${BASH_SOURCE[0]}")/ovmf_driver_options.sh"
pd_check_inputs "$adapter" "$driver" "$ovmf_code" "$ovmf_vars" ${dsdt:+"$dsdt"}

pd_prepare_work acpi

adapter_guid=7A3C6E52-9B41-4D0F-A8E3-51C2D94B06F7
cat >"$work/register.nsh" <<NSH
@echo -off
fs0:
bcfg driver add 0 fs0:\\platform_adapter.efi "platform adapter"
bcfg driver add 1 fs0:\\platform_driver.efi "platform driver"
echo "pd-interop: registered"
${dsdt:+setvar TestDsdt -guid $adapter_guid -bs -rt -nv =$(od -An -v -tx1 "$dsdt" | tr -d ' \n')}
load fs0:\\platform_adapter.efi
dmpstore AcpiTableFacts -guid $adapter_guid
echo "pd-interop: facts ends"
reset
NSH
cat >"$work/check.nsh" <<'NSH'
@echo -off
dmpstore GNVS_PTR -guid 0A602C5B-05A0-40C4-9181-EDCD891D0013
dmpstore AcpiTableFacts -guid 7A3C6E52-9B41-4D0F-A8E3-51C2D94B06F7
NSH

run_qemu register
grep -q "pd-interop: registered" "$work/register.log" || fail "the driver options were not registered"

# var_bytes NAME LOG: the data of variable NAME as dmpstore printed it in LOG, as upper-case hex.
var_bytes() {
  awk -v name=":$1'" '
    index($0, name) { on = 1; next }
    on && /^ *[0-9A-Fa-f]+: / { sub(/^ *[0-9A-Fa-f]+: /, ""); print substr($0, 1, 48); next }
    on { exit }' "$2" | tr -d ' \n-' | tr a-f A-F
}
# le32 HEX N: the little-endian 32-bit word number N (from 0) of HEX, as a number.
le32() { echo $((16#${1:$(($2 * 8 + 6)):2}${1:$(($2 * 8 + 4)):2}${1:$(($2 * 8 + 2)):2}${1:$(($2 * 8)):2})); }

# The adapter, loaded from the shell in the first run, reported the FADTs it found; the FACS
# that the first FADT names is the one the check run dumps.
facts=$(var_bytes AcpiTableFacts "$work/register.log")
facs=0
if ((${#facts} >= 56)); then
  facs=$(le32 "$facts" 1)
  ((facs == 0)) && facs=$(le32 "$facts" 2)
fi
((facs != 0)) || fail "the adapter found no FADT naming a FACS (facts: ${facts:-none})"
dsdt_at=0
((${#facts} >= 56)) && dsdt_at=$(le32 "$facts" 6)
{
  echo 'echo "pd-interop: acpi begins"'
  printf 'dmem 0x%X 0x40\n' "$facs"
  echo 'echo "pd-interop: acpi ends"'
  if [[ -n $dsdt ]]; then
    printf 'dmem 0x%X 0x%X\n' "$dsdt_at" "$(stat -c %s "$dsdt")"
    echo 'echo "pd-interop: dsdt ends"'
  fi
  echo 'reset -s'
} >>"$work/check.nsh"
((failures == 0)) && run_qemu check
log=$work/check.log
section() { sed -n "/pd-interop: $1/,/pd-interop: $2/p" "$log"; }

# The configuration digest the driver builds in this machine: the identification strings, the
# two placeholders, no "Setup" and no "QVSetupData", '0' for the missing platform key, the
# adapter's 109 bytes of platform data, zeros to 1024 bytes. Its CRC-32 is the one gzip keeps.
digest() {
  printf 'K47 R8M52Wisp 1.3F.46DummySATAHDDInfoDummyThunderboltInfo0OVMF platform data'
  local i
  for ((i = 1; i <= 91; i++)); do printf "\\x$(printf %02x "$i")"; done
  head -c $((1024 - 21 - 36 - 1 - 109)) /dev/zero
}

if ((failures == 0)); then
  acpi=$(section "acpi begins" "acpi ends")
  gnvs=$(var_bytes GNVS_PTR "$log")
  if ((${#gnvs} == 8)); then
    echo "found GNVS_PTR: 4 bytes, the NVS area at $(printf '0x%08X' "$(le32 "$gnvs" 0)")"
  else
    fail "GNVS_PTR is not 4 bytes: '${gnvs:-missing}'"
  fi
  grep -q "GNVS_PTR' DataSize = 0x04" "$log" && grep -E "RT\+BS '0A602C5B-05A0-40C4-9181-EDCD891D0013:GNVS_PTR'" -q "$log" ||
    fail "GNVS_PTR is not a volatile boot-service and runtime variable"
  facs_dump=$(sed -n 's/^ *[0-9A-Fa-f]\{8\}: \(\([0-9A-Fa-f][0-9A-Fa-f][ -]\)\{16\}\).*/\1/p' <<<"$acpi" |
    tr -d ' \n-' | tr a-f A-F)
  [[ ${facs_dump:0:8} == 46414353 ]] || fail "no FACS at $(printf '0x%X' "$facs"): ${facs_dump:0:32}"
  after=$(le32 "$facs_dump" 2)
  # The signature before the driver ran, as the adapter saw it, and how many of the addresses the
  # driver's walk collects name this FACS: a 1.0b FADT (version mask 2) gives FIRMWARE_CTRL,
  # another FADT FIRMWARE_CTRL and X_FIRMWARE_CTRL; a later FADT of a kind replaces an earlier.
  facts=$(var_bytes AcpiTableFacts "$log")
  before=0 legacy=0 fc32=0 fc64=0
  for ((f = 0; f * 56 < ${#facts}; f++)); do
    fact=${facts:$((f * 56)):56}
    if (($(le32 "$fact" 0) == 2)); then
      legacy=$(le32 "$fact" 1)
    else
      fc32=$(le32 "$fact" 1) fc64=$((($(le32 "$fact" 3) << 32) | $(le32 "$fact" 2)))
    fi
    (($(le32 "$fact" 1) == facs)) && before=$(le32 "$fact" 4)
    (($(le32 "$fact" 1) != facs && fc64 == facs)) && before=$(le32 "$fact" 5)
  done
  times=$(((legacy == facs) + (fc32 == facs) + (fc64 == facs)))
  crc=$(digest | gzip -c | tail -c8 | head -c4 | od -An -tu4 | tr -d ' ')
  expected=$(((before + times * crc) & 0xFFFFFFFF))
  printf 'FACS at 0x%X: HardwareSignature 0x%08X before the driver, 0x%08X after; digest CRC 0x%08X added %d time(s)\n' \
    "$facs" "$before" "$after" "$crc" "$times"
  ((after == expected)) || fail "$(printf 'HardwareSignature 0x%08X, expected 0x%08X' "$after" "$expected")"
  ((after != before)) || fail "the HardwareSignature did not change"
fi

# The notebook's DSDT in place of QEMU's: its EXBU region after the driver's patch.
if ((failures == 0)) && [[ -n $dsdt ]]; then
  table=$(section "acpi ends" "dsdt ends" |
    sed -n 's/^ *[0-9A-Fa-f]\{8\}: \(\([0-9A-Fa-f][0-9A-Fa-f][ -]\)\{1,16\}\).*/\1/p' | tr -d ' \n-' |
    tr a-f A-F)
  length=$(stat -c %s "$dsdt")
  table=${table:0:$((length * 2))}
  sum=0
  for ((i = 0; i < length; i++)); do sum=$(((sum + 16#${table:$((i * 2)):2}) & 0xFF)); done
  # OperationRegion: 5B 80, the name EXBU (45 58 42 55), the space byte, 0C and the offset, 0B and
  # the length.
  rest=${table#*5B804558425500}
  if [[ $rest == "$table" || ${rest:0:2} != 0C || ${rest:10:2} != 0B ]]; then
    fail "no EXBU declaration with a DWordConst and a WordConst in the DSDT at $(printf '0x%X' "$dsdt_at")"
  else
    offset=$(le32 "${rest:2:8}" 0)
    region_length=$((16#${rest:14:2}${rest:12:2}))
    printf 'DSDT at 0x%X: OperationRegion (EXBU, SystemMemory, 0x%X, 0x%X), byte sum %d\n' \
      "$dsdt_at" "$offset" "$region_length" "$sum"
    ((offset == $(le32 "$gnvs" 0))) || fail "the region does not name the area in GNVS_PTR"
    ((region_length == 0x1000)) || fail "the region is not 0x1000 bytes"
    ((sum == 0)) || fail "the DSDT does not sum to zero"
  fi
fi

if ((failures > 0)); then
  echo "---- check run console (last 60 lines) ----"
  tail -n 60 "$log" 2>/dev/null
  exit 1
fi
echo "OK: in OVMF the driver published its NVS area${dsdt:+, patched the EXBU region of the DSDT} and changed the FACS HardwareSignature by its digest"
