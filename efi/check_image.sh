#!/usr/bin/env bash
# Checks that the firmware image is what a UEFI driver dispatcher accepts and can place anywhere:
# a PE32+ x64 image of subsystem 11 (boot-service driver) with base relocations, no imports
# (nothing outside the image is bound at load time), and its entry point on the driver's entry
# function as the linker map names it.
# Usage: check_image.sh READOBJ IMAGE MAP ENTRY_SYMBOL
set -euo pipefail

readobj=$1 image=$2 map=$3 entry_symbol=$4
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

command -v "$readobj" >/dev/null || { echo "FAIL: $readobj not found (package llvm)"; exit 1; }
[[ -f $image ]] || { echo "FAIL: no image at $image"; exit 1; }
[[ -f $map ]] || { echo "FAIL: no linker map at $map"; exit 1; }

headers=$("$readobj" --file-headers "$image")

# The value of one "Name: value" line of the header dump (first word of the value).
field() {
  awk -v name="$1" '$1 == name ":" { print $2; exit }' <<<"$headers"
}

hex() { printf '%d' "$1"; }

magic=$(field Magic)
machine=$(awk '$1 == "Machine:" { print $NF; exit }' <<<"$headers" | tr -d '()')
subsystem=$(awk '$1 == "Subsystem:" { print $NF; exit }' <<<"$headers" | tr -d '()')
reloc_rva=$(field BaseRelocationTableRVA)
reloc_size=$(field BaseRelocationTableSize)
import_rva=$(field ImportTableRVA)
import_size=$(field ImportTableSize)
iat_size=$(field IATSize)
entry_rva=$(field AddressOfEntryPoint)
image_base=$(field ImageBase)

[[ ${magic:-} == 0x20B ]] || fail "optional header magic is '${magic:-none}', not 0x20B (PE32+)"
[[ ${machine:-} == 0x8664 ]] || fail "machine is '${machine:-none}', not 0x8664 (x64)"
[[ -n ${subsystem:-} && $(hex "$subsystem") -eq 11 ]] ||
  fail "subsystem is '${subsystem:-none}', not 11 (EFI boot-service driver)"
[[ -n ${reloc_rva:-} && $(hex "$reloc_rva") -ne 0 && $(hex "$reloc_size") -ne 0 ]] ||
  fail "no base relocation table (RVA ${reloc_rva:-none}, size ${reloc_size:-none})"
[[ -n ${import_rva:-} && $(hex "$import_rva") -eq 0 && $(hex "$import_size") -eq 0 ]] ||
  fail "image has an import table (RVA ${import_rva:-none}, size ${import_size:-none})"
[[ -n ${iat_size:-} && $(hex "$iat_size") -eq 0 ]] ||
  fail "image has an import address table (size ${iat_size:-none})"

# The map lists each public symbol with its address at the preferred base.
symbol_va=$(awk -v sym="$entry_symbol" '$2 == sym { print $3; exit }' "$map")
if [[ -z $symbol_va ]]; then
  fail "symbol $entry_symbol not in the linker map"
elif [[ -z ${entry_rva:-} || -z ${image_base:-} ]]; then
  fail "no entry point or image base in the headers"
else
  expected=$(($(hex "0x$symbol_va") - $(hex "$image_base")))
  [[ $(hex "$entry_rva") -eq $expected ]] ||
    fail "entry point RVA $entry_rva is not $entry_symbol (RVA $(printf '0x%X' "$expected"))"
fi

if ((failures > 0)); then
  exit 1
fi
echo "OK: $image is a relocatable PE32+ EFI boot-service driver without imports," \
  "entry $entry_symbol at RVA $entry_rva"
