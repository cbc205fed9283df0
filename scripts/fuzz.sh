#!/usr/bin/env bash
# Builds the fuzz targets (build-fuzz/, clang with libFuzzer, address and undefined-behaviour
# sanitizers) and runs every registered target for SECONDS (default 5), all at once, each on its
# seed corpora. Exits non-zero when the build fails or any target reports a crash, a hang, a leak
# or a sanitizer finding; the reproducer is left in build-fuzz/fuzz-artifacts/.
#   bash scripts/fuzz.sh [SECONDS]
# Environment: FUZZ_TARGETS="a b" runs only those; FUZZ_ARGS adds libFuzzer options.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-5}
build=$root/build-fuzz

mkdir -p "$build"
cmake -S "$root" -B "$build" -G Ninja -DPD_FUZZ=ON -DPD_BUILD_EFI=OFF \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >"$build/configure.log" 2>&1 || {
  cat "$build/configure.log"
  echo "fuzz: configuration failed"
  exit 1
}
ninja -C "$build" || {
  echo "fuzz: build failed"
  exit 1
}

manifest=$build/fuzz/targets.txt
artifacts=$build/fuzz-artifacts
logs=$build/fuzz-logs
mkdir -p "$artifacts" "$logs"

# Runs one target; its output goes to its log, its summary line to stdout.
run_target() {
  local name=$1 binary=$2
  shift 2
  local corpus=$build/fuzz-corpus/$name
  local log=$logs/$name.log
  mkdir -p "$corpus"
  local seeds=()
  for dir in "$@"; do
    [[ -d $dir ]] && seeds+=("$dir")
  done
  # The real SMBIOS tables beside the repository are read where they are, never copied in.
  if [[ $name == smbios_dump && -d $root/../shared/smbios-real ]]; then
    seeds+=("$root/../shared/smbios-real")
  fi
  # shellcheck disable=SC2086 # FUZZ_ARGS is a list of options
  "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name-" ${FUZZ_ARGS:-} "$corpus" "${seeds[@]}" >"$log" 2>&1
  local rc=$?
  local runs speed
  runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
  speed=$(grep -E '^stat::average_exec_per_sec' "$log" | awk '{print $2}')
  if ((rc == 0)); then
    echo "fuzz: $name: ${runs:-?} runs, ${speed:-?}/s, no findings"
  else
    echo "fuzz: $name: FINDING (exit $rc), see $log"
    grep -E 'ERROR|SUMMARY|Test unit written|deadly signal|timeout' "$log" | head -n 8 | sed 's/^/  /'
  fi
  return $rc
}

pids=()
names=()
while read -r name binary seeds; do
  [[ -z $name ]] && continue
  if [[ -n ${FUZZ_TARGETS:-} && " $FUZZ_TARGETS " != *" $name "* ]]; then
    continue
  fi
  # shellcheck disable=SC2086 # seeds is a list of folders
  run_target "$name" "$binary" $seeds &
  pids+=($!)
  names+=("$name")
done <"$manifest"

failed=()
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed+=("${names[$i]}")
done
if ((${#names[@]} == 0)); then
  echo "fuzz: no targets registered"
  exit 1
fi
if ((${#failed[@]} > 0)); then
  echo "fuzz: findings in ${failed[*]}"
  exit 1
fi
echo "fuzz: ${#names[@]} targets, no findings"
