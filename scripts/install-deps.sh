#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Run as root on a Debian machine.
# When everything is installed already it only asks dpkg and returns.
set -euo pipefail

packages=(
  cmake ninja-build g++
  clang lld llvm            # the firmware image: compiler, linker, llvm-readobj for its check
  libclang-rt-dev           # the fuzz build: libFuzzer and the sanitizer runtimes for clang
  libgtest-dev libgmock-dev libbenchmark-dev
  libtomlplusplus-dev nlohmann-json3-dev libcli11-dev zlib1g-dev
  rapidjson-dev             # the reports written straight from the boot record
  libexpat1-dev             # the timeline test parses the SVG picture
  chromium fonts-dejavu-core  # the boot chart test lays the picture out in a headless browser
  acpica-tools dmidecode    # interoperation tests: iasl and dmidecode
  qemu-system-x86 ovmf      # interoperation test: the image loaded by real firmware
  python3                   # the comparison with OVMF: QEMU inputs, the RAM image and variable store
  clang-format
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [[ $status == installed ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: all ${#packages[@]} packages are installed"
  exit 0
fi

if ((EUID != 0)); then
  echo "install-deps: missing ${missing[*]}; run this script as root to install them" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
