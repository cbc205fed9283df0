#!/usr/bin/env bash
# The driver's ready-to-boot work in OVMF: a USB device sits where the driver looks for the
# Bluetooth module (an xHCI controller at PCI device 0x12 function 0, the device at its port 3),
# the platform adapter and the driver are loaded as driver options before a real ready-to-boot,
# and the shell's dmpstore then shows "BTModuleID" with the device's idVendor and idProduct,
# "QVC_SUPPORT", "MSysCfg" and "OptVar".
#
# The first run loads the adapter from the shell so that "OEMDeviceStatus" (a name under the UEFI
# global variable GUID that OVMF refuses by itself) can be stored with the Bluetooth request,
# registers both images as driver options and resets; the second run checks.
#
# The FAT drive is a virtio disk and the machine has no default drives (-nodefaults: no CD-ROM
# on the chipset's AHCI port): OVMF's AHCI and IDE disks carry disk information instances whose
# private data is OVMF's own, not the firmware core's record that the hardware-identity hook
# reads, so the test machine has no such disk and that read never happens.
#
# Usage: qemu_ovmf_ready_to_boot.sh ADAPTER DRIVER OVMF_CODE OVMF_VARS [TIMEOUT_SECONDS]
# Environment: PD_QEMU (default qemu-system-x86_64); PD_KEEP_LOG=1 keeps the work directory.
set -uo pipefail
export LC_ALL=C

adapter=$1 driver=$2 ovmf_code=$3 ovmf_vars=$4 limit=${5:-240}
qemu=${PD_QEMU:-qemu-system-x86_64}

source "$(dirname "${BASH_SOURCE[0]}")/ovmf_driver_options.sh"
pd_check_inputs "$adapter" "$driver" "$ovmf_code" "$ovmf_vars"

pd_prepare_work rtb

# QEMU's USB keyboard: idVendor 0x0627, idProduct 0x0001. The controller has four USB 2 root
# ports and no USB 3 ones (which QEMU would number after them and offer the keyboard first).
# QEMU counts the ports from 1, the firmware's device path from 0: QEMU's port 4 is USB(3,0).
usb_vendor=0627 usb_product=0001
usb_args=(-device qemu-xhci,id=xhci,bus=pcie.0,addr=0x12.0,p2=4,p3=0
  -device usb-kbd,bus=xhci.0,port=4)

cat >"$work/register.nsh" <<'NSH'
@echo -off
fs0:
load fs0:\platform_adapter.efi
setvar OEMDeviceStatus -guid 8BE4DF61-93CA-11D2-AA0D-00E098032B8C -nv -bs -rt =0000000000010000
dmpstore OEMDeviceStatus -guid 6A1B7C2D-3E4F-4A5B-8C9D-0E1F2A3B4C5D
bcfg driver add 0 fs0:\platform_adapter.efi "platform adapter"
bcfg driver add 1 fs0:\platform_driver.efi "platform driver"
echo "pd-interop: registered"
reset
NSH
cat >"$work/check.nsh" <<'NSH'
@echo -off
echo "pd-interop: variables begin"
dmpstore BTModuleID -guid 6A1B7C2D-3E4F-4A5B-8C9D-0E1F2A3B4C5D
dmpstore QVC_SUPPORT -guid 8208C5E9-1834-47AA-8C83-EB0B62DAB642
dmpstore MSysCfg -guid 53FD8004-5C72-47DF-B38F-B1E23965A809
dmpstore OptVar -guid 1BAD711C-D451-4241-B1F3-8531815E0C7A
echo "pd-interop: variables end"
dh -d -p UsbIo
echo "pd-interop: devices end"
reset -s
NSH

run_qemu register "${usb_args[@]}"
grep -q "pd-interop: registered" "$work/register.log" || fail "the driver options were not registered"
grep -q "Variable NV+RT+BS.*OEMDeviceStatus" "$work/register.log" ||
  fail "OEMDeviceStatus was not stored through the adapter"
((failures == 0)) && run_qemu check "${usb_args[@]}"
log=$work/check.log
vars=$(sed -n '/pd-interop: variables begin/,/pd-interop: variables end/p' "$log")

# The data bytes of one variable's dump: the hex pairs of the lines after its header.
data_of() {
  awk -v name="$1" '
    /^Variable / { on = index($0, ":" name "'"'"'") > 0; next }
    on && /^ *[0-9A-Fa-f]+: / { sub(/^ *[0-9A-Fa-f]+: */, ""); sub(/ +\*.*$/, ""); printf "%s", $0 }
  ' <<<"$vars" | tr -d ' -' | tr a-f A-F
}

if ((failures == 0)); then
  bt=$(data_of BTModuleID)
  expected_bt=${usb_vendor:2:2}${usb_vendor:0:2}${usb_product:2:2}${usb_product:0:2}
  expected_bt=${expected_bt^^}
  if [[ $bt == "$expected_bt" ]]; then
    echo "found BTModuleID = $bt (idVendor 0x$usb_vendor, idProduct 0x$usb_product)"
  else
    fail "BTModuleID holds '$bt', expected $expected_bt"
  fi
  qvc=$(data_of QVC_SUPPORT)
  [[ $qvc == "E9C508823418AA478C83EB0B62DAB642" ]] && echo "found QVC_SUPPORT = $qvc" ||
    fail "QVC_SUPPORT holds '$qvc'"
  msyscfg=$(data_of MSysCfg)
  ((${#msyscfg} == 200)) && echo "found MSysCfg, 100 bytes: $msyscfg" ||
    fail "MSysCfg holds ${#msyscfg} hex digits, expected 200"
  optvar=$(data_of OptVar)
  [[ $optvar == "000000000000" ]] && echo "found OptVar = $optvar" || fail "OptVar holds '$optvar'"
  grep -q "NV+RT+BS.*BTModuleID\|BTModuleID.*NV+RT+BS" <<<"$vars" ||
    grep -B1 -A1 "BTModuleID" <<<"$vars" | grep -q "NV+RT+BS" || fail "BTModuleID is not NV+RT+BS"
fi

if ((failures > 0)); then
  echo "---- check run console (last 80 lines) ----"
  tail -n 80 "$log" 2>/dev/null
  exit 1
fi
echo "OK: in OVMF the driver found the USB device at its place and wrote the ready-to-boot variables"
