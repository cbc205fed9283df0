#!/usr/bin/env bash
# Runs the driver in OVMF the way firmware would: the platform adapter and the driver are
# registered as driver options (bcfg driver add) in a first run, which then resets; in the second
# run the firmware's boot manager loads both before the shell boots, so the shell comes after a
# real ready-to-boot. The shell then shows the SMBIOS structures the driver edited (smbiosview)
# and the legacy identification bytes at 0xFFFC0 (dmem), and the test checks them.
#
# Usage: qemu_ovmf_adapter.sh ADAPTER DRIVER OVMF_CODE OVMF_VARS [TIMEOUT_SECONDS] [PRODUCT_DATA]
# PRODUCT_DATA, when given, is the 8 KiB of the two product-data blocks (0xFFC41000 and
# 0xFFC42000). The flash maps the variable-store image at 0xFFC00000, so the blocks are at its
# offsets 0x41000 and 0x42000: the first is OVMF's fault-tolerant-write working block, which OVMF
# checks at every start (a product-data block there makes it fault), the second is the start of
# the spare area, which OVMF reads only to finish an interrupted write. The test's copy of the
# image carries the second block; the first block's fields (build identifier, feature-byte text)
# read as absent.
# Environment: PD_QEMU (default qemu-system-x86_64); PD_KEEP_LOG=1 keeps the work directory.
set -uo pipefail
export LC_ALL=C

adapter=$1 driver=$2 ovmf_code=$3 ovmf_vars=$4 limit=${5:-240} product_data=${6:-}
qemu=${PD_QEMU:-qemu-system-x86_64}

source "$(dirname "${BASH_SOURCE[0]}")/ovmf_driver_options.sh"
pd_check_inputs "$adapter" "$driver" "$ovmf_code" "$ovmf_vars" ${product_data:+"$product_data"}

pd_prepare_work adapter
if [[ -n $product_data ]]; then
  vars_size=$(stat -c %s "$work/vars.fd")
  if ((vars_size < 0x43000)); then
    echo "FAIL: $ovmf_vars is too small to carry the product data ($vars_size bytes)"
    exit 1
  fi
  dd if="$product_data" of="$work/vars.fd" bs=4096 skip=1 seek=$((0x42)) count=1 conv=notrunc \
    status=none
fi

# OVMF takes QEMU's SMBIOS table; these give it the strings the driver replaces (the driver
# replaces strings and never adds one).
smbios_args=(
  -smbios type=1,manufacturer=QEMU,product=Machine,version=V0,serial=S0,sku=K0,family=F0
  -smbios type=2,manufacturer=Board,product=B0,version=BV0,serial=BS0,asset=BA0
  -smbios type=3,manufacturer=Chassis,version=CV0,serial=CS0,asset=CA0
  -smbios type=11,value=OEM1,value=OEM2,value=OEM3,value=OEM4,value=OEM5,value=OEM6,value=OEM7
)

cat >"$work/register.nsh" <<'NSH'
@echo -off
fs0:
bcfg driver add 0 fs0:\platform_adapter.efi "platform adapter"
bcfg driver add 1 fs0:\platform_driver.efi "platform driver"
bcfg driver dump
echo "pd-interop: registered"
reset
NSH
cat >"$work/check.nsh" <<'NSH'
@echo -off
echo "pd-interop: smbios begins"
smbiosview -t 0
smbiosview -t 1
smbiosview -t 2
smbiosview -t 3
smbiosview -t 11
smbiosview -t 22
echo "pd-interop: smbios ends"
dmem 0xFFFC0 0x40
echo "pd-interop: dmem ends"
mm 0xFFFC0 0x58 -w 1 -MEM -n
dmem 0xFFFC0 0x10
echo "pd-interop: write ends"
reset -s
NSH

run_qemu register "${smbios_args[@]}"
grep -q "pd-interop: registered" "$work/register.log" || fail "the driver options were not registered"
((failures == 0)) && run_qemu check "${smbios_args[@]}"
log=$work/check.log

section() { sed -n "/pd-interop: $1/,/pd-interop: $2/p" "$log"; }
smbios=$(section "smbios begins" "smbios ends")
legacy=$(section "smbios ends" "dmem ends")

# expect_in TEXT PATTERN WHAT
expect_in() {
  if grep -qE -- "$2" <<<"$1"; then
    echo "found $3: $(grep -m1 -E -- "$2" <<<"$1" | sed 's/^ *//')"
  else
    fail "$3 not found (pattern $2)"
  fi
}

if ((failures == 0)); then
  # Type 0: the release numbers the driver writes, 15.70.
  expect_in "$smbios" "SystemBiosMajorRelease: *(0x)?0*F\b|SystemBiosMajorRelease: *15\b" "BIOS major release 0x0F"
  expect_in "$smbios" "SystemBiosMinorRelease: *(0x)?0*46\b|SystemBiosMinorRelease: *70\b" "BIOS minor release 0x46"
  # Type 1: the family string of the driver's identification.
  expect_in "$smbios" "Family: 7E51_8142QD G=N L=CON B=QV S=(QOR|VEL)" "system family"
  # Without an EC every EC read gives 0: EC release 0.0 and the baseboard version "00.00".
  expect_in "$smbios" "Version: 00\.00" "baseboard version from the EC"
  if [[ -n $product_data ]]; then
    # The identity from the default profile's product data.
    expect_in "$smbios" "ProductName: Notebook 14 G2" "product name"
    expect_in "$smbios" "SerialNumber: QN26A01234" "system serial number"
    expect_in "$smbios" "SKUNumber: NB14G2US1" "SKU number"
    expect_in "$smbios" "SerialNumber: PQ26B0000123456" "baseboard serial number"
    expect_in "$smbios" "AssetTag: ASSET-000123" "enclosure asset tag"
    expect_in "$smbios" "FBYTE#;BUILDID#;" "OEM string 4"
    expect_in "$smbios" "6F 1A 2B 3C 4D 5E 11 F0-8A 9B 0C 1D 2E 3F 4A 5B" "UUID bytes"
  fi
  # The identification bytes: the family string, then "Wisp 1.3F.46", the date "04/18/18".
  dump_bytes=$(sed -n 's/^ *[0-9A-Fa-f]\{8\}: \(\([0-9A-Fa-f][0-9A-Fa-f][ -]\)\{16\}\).*/\1/p' <<<"$legacy" |
    tr -d ' \n-' | tr a-f A-F)
  expected_id=$(printf 'K47 R8M52\0' | od -An -tx1 | tr -d ' \n' | tr a-f A-F)
  expected_platform=$(printf 'Wisp 1.3F.46\0' | od -An -tx1 | tr -d ' \n' | tr a-f A-F)
  expected_date=$(printf '04/18/18' | od -An -tx1 | tr -d ' \n' | tr a-f A-F)
  [[ ${dump_bytes:0:20} == "$expected_id" ]] || fail "0xFFFC0 holds ${dump_bytes:0:20}, expected $expected_id"
  [[ ${dump_bytes:32:26} == "$expected_platform" ]] || fail "0xFFFD0 holds ${dump_bytes:32:26}, expected $expected_platform"
  [[ ${dump_bytes:106:16} == "$expected_date" ]] || fail "0xFFFF5 holds ${dump_bytes:106:16}, expected $expected_date"
  # The range is left write-protected: the shell's write to 0xFFFC0 does not land.
  after_write=$(section "dmem ends" "write ends" | sed -n 's/^ *000FFFC0: \([0-9A-Fa-f][0-9A-Fa-f]\).*/\1/p')
  if [[ ${after_write^^} == 4B ]]; then
    echo "found the identification area write-protected: 0xFFFC0 still holds 4B after a write of 58"
  else
    fail "0xFFFC0 holds ${after_write:-nothing} after the shell wrote 58 to it: the area is not locked"
  fi
fi

if ((failures > 0)); then
  echo "---- check run console (last 80 lines) ----"
  tail -n 80 "$log" 2>/dev/null
  exit 1
fi
echo "OK: with the adapter, OVMF ran the driver's SMBIOS update and its ready-to-boot hooks"
