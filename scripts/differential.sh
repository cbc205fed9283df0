#!/usr/bin/env bash
# Boots each machine profile once in OVMF under QEMU (q35, TCG, the platform adapter and the
# driver as driver options) and once in the simulator, and prints one table per machine of every
# output OVMF can show: OVMF's value, the simulator's, and same / differs / expected.
#
# Usage: scripts/differential.sh [PROFILE...]   (default: profiles/ovmf-q35.toml; a bare name
#        such as ovmf-q35 means profiles/NAME.toml)
# Exit status: 0 all same or explained, 1 an unexplained difference, 2 trouble.
# Environment: PD_BUILD (default build), PD_QEMU, PD_OVMF_CODE, PD_OVMF_VARS, PD_LIMIT (seconds
# for one QEMU boot, default 120), PD_JOBS (machines at once, default 4), PD_KEEP=1 keeps the work
# folders. PD_DIFFERENTIAL_PLANT=FILE:OFFSET (for the command's own test only) changes one byte
# of one simulated output file (nvs.bin, smbios.bin, ...) before the comparison.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PD_BUILD:-$root/build}
ovmf_dir=/usr/share/OVMF
profiles=()
for p in "${@:-ovmf-q35}"; do
  [[ $p != */* && $p != *.toml ]] && p=$root/profiles/$p.toml
  profiles+=("$p")
done
args=(--sim "$build/tool/platform-sim" --facts "$build/scripts/differential/profile-facts"
  --adapter "$build/efi/platform_adapter.efi" --driver "$build/efi/platform_driver.efi"
  --ovmf-code "${PD_OVMF_CODE:-$ovmf_dir/OVMF_CODE_4M.fd}"
  --ovmf-vars "${PD_OVMF_VARS:-$ovmf_dir/OVMF_VARS_4M.fd}"
  --qemu "${PD_QEMU:-qemu-system-x86_64}" --limit "${PD_LIMIT:-120}" --jobs "${PD_JOBS:-4}")
[[ ${PD_KEEP:-0} == 1 ]] && args+=(--keep)
[[ -n ${PD_DIFFERENTIAL_PLANT:-} ]] && args+=(--plant "$PD_DIFFERENTIAL_PLANT")
for f in "${args[1]}" "${args[3]}" "${args[5]}" "${args[7]}"; do
  [[ -f $f ]] || { echo "differential: missing $f (build first)" >&2; exit 2; }
done
exec python3 "$root/scripts/differential/differential.py" "${args[@]}" "${profiles[@]}"
