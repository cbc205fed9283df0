#!/usr/bin/env bash
# Builds and tests everything: the dependencies, the normal build in build/ (host, firmware image,
# all tests including the firmware image check and the OVMF boot) and the sanitizer build in
# build-asan/ (host and tests under address and undefined-behaviour sanitizers), then the fuzz
# targets in build-fuzz/ for a few seconds each (scripts/fuzz.sh). Runs every step
# it can, prints each build's ctest summary at the end (with the compiler's error of a build that
# failed), and exits non-zero when anything failed. ninja shows each build's progress as it goes.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
failed=()
summaries=()

step() {
  local name=$1
  shift
  echo "==== $name"
  if ! "$@"; then
    echo "==== $name: FAILED"
    failed+=("$name")
    return 1
  fi
}

# The steps that failed in a ninja log: from each "FAILED:" line (the target, the command, what
# the compiler said) to the next step or ninja's stop, at most 80 lines.
failed_steps() {
  sed -n '/^FAILED: /,/^\[[0-9]*\/[0-9]*\] \|^ninja: build stopped/p' "$1" |
    grep -v '^\[[0-9]*/[0-9]*\] ' | head -n 80
}

# Configures, builds and tests one build directory; further arguments go to cmake.
run_build() {
  local dir=$1
  shift
  local log="$root/$dir/ctest.log"
  if ! step "$dir: configure" cmake -S "$root" -B "$root/$dir" -G Ninja "$@"; then
    summaries+=("$dir: tests not run, the configuration failed")
    return
  fi
  # ninja's progress as it goes, kept in build.log so that the failed steps (their command and
  # the compiler's error) can be shown again in the summary, where they are not buried.
  local build_log="$root/$dir/build.log"
  # shellcheck disable=SC2016 # expanded by the inner shell
  if ! step "$dir: build" bash -c 'set -o pipefail; ninja -C "$1" 2>&1 | tee "$0"' "$build_log" "$root/$dir"; then
    summaries+=("$dir: tests not run, the build failed:")
    summaries+=("$(failed_steps "$build_log")")
    return
  fi
  local ctest_args=(--test-dir "$root/$dir" --output-on-failure --no-tests=error -j"$jobs")
  # shellcheck disable=SC2016 # expanded by the inner shell
  step "$dir: test" bash -c 'set -o pipefail; ctest "$@" 2>&1 | tee "$0"' "$log" "${ctest_args[@]}"
  summaries+=("$dir: $(grep -E 'tests passed|tests failed' "$log" | tail -n1)")
  summaries+=("$dir: $(grep -E 'Total Test time' "$log" | tail -n1)")
  # ctest's "N% tests passed, F tests failed out of T" gives the totals of all builds.
  local counts
  counts=$(grep -E 'tests failed out of' "$log" | tail -n1 | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1 \2/')
  if [[ -n $counts ]]; then
    read -r f t <<<"$counts"
    total_failed=$((total_failed + f))
    total_passed=$((total_passed + t - f))
  fi
}
total_passed=0
total_failed=0

step "dependencies" bash "$root/scripts/install-deps.sh" || exit 1

run_build build
# The firmware image has no sanitizer build; the OVMF boot runs once, in the normal build.
run_build build-asan -DPD_SANITIZE=ON -DPD_BUILD_EFI=OFF
# Every fuzz target for a few seconds (the long runs are `bash scripts/fuzz.sh SECONDS`).
if step "build-fuzz: fuzz" bash "$root/scripts/fuzz.sh" 3; then
  summaries+=("build-fuzz: every fuzz target ran 3 s without findings")
else
  summaries+=("build-fuzz: fuzzing failed, see build-fuzz/fuzz-logs/")
fi

echo "==== summary"
for line in "${summaries[@]}"; do
  echo "$line"
done
echo "tests: $total_passed passed, $total_failed failed"
if ((${#failed[@]} > 0)); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all builds and tests passed"
