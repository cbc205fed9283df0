# Sourced by the OVMF tests that register the platform adapter and the driver as driver options:
# the checks of the inputs, the work folder with the FAT drive, failure counting, and one QEMU
# run of the shell with a startup script. The caller sets adapter, driver, ovmf_code, ovmf_vars,
# limit and qemu first.

# pd_check_inputs FILE...: every file must exist, and QEMU must be there.
pd_check_inputs() {
  local f
  for f in "$@"; do
    [[ -f $f ]] || { echo "FAIL: missing $f"; exit 1; }
  done
  command -v "$qemu" >/dev/null || { echo "FAIL: $qemu not found"; exit 1; }
}

# pd_prepare_work TAG: $work with the FAT drive holding both images, and a copy of the variable
# store in $work/vars.fd. PD_KEEP_LOG=1 keeps the folder.
pd_prepare_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/pd-qemu-$1.XXXXXX")
  if [[ ${PD_KEEP_LOG:-0} == 1 ]]; then
    echo "work directory kept: $work"
  else
    trap 'rm -rf "$work"' EXIT
  fi
  mkdir "$work/fat"
  cp "$adapter" "$work/fat/platform_adapter.efi"
  cp "$driver" "$work/fat/platform_driver.efi"
  cp "$ovmf_vars" "$work/vars.fd"
}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run_qemu NAME [QEMU ARGUMENTS...]: boots with the startup.nsh of that name, until the shell
# resets or powers off. No AHCI or IDE disk (a virtio disk, no default CD-ROM): the driver's
# ready-to-boot work reads the firmware core's private record behind every disk information
# instance, and OVMF's instances have other data there.
run_qemu() {
  local name=$1
  shift
  cp "$work/$name.nsh" "$work/fat/startup.nsh"
  local start=$EPOCHREALTIME
  timeout --kill-after=10 "$limit" "$qemu" -machine q35,accel=tcg -m 256 -nographic -nodefaults \
    -monitor none -serial stdio -nic none -no-reboot \
    -drive if=pflash,format=raw,unit=0,readonly=on,file="$ovmf_code" \
    -drive if=pflash,format=raw,unit=1,file="$work/vars.fd" \
    -drive if=none,id=fat,format=raw,file=fat:rw:"$work/fat" \
    -device virtio-blk-pci,drive=fat "$@" </dev/null 2>"$work/$name.err" |
    sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' >"$work/$name.log"
  local status=${PIPESTATUS[0]}
  printf 'QEMU run "%s" took %.1f s\n' "$name" \
    "$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')"
  if grep -q "!!!! X64 Exception" "$work/$name.log"; then
    fail "$name: a CPU exception was raised in firmware"
    grep -A12 "!!!! X64 Exception" "$work/$name.log" | head -20
  elif ((status == 124 || status == 137)); then
    fail "$name: QEMU did not finish within $limit s"
  elif ((status != 0)); then
    fail "$name: QEMU exited with status $status: $(head -c 300 "$work/$name.err")"
  fi
}
