#!/usr/bin/env bash
# Sets up a fresh Debian machine (as root), builds the host platform and boots the built-in
# default machine through the driver. Extra arguments go to `platform-sim boot`.
# Only the report goes to standard output; what the setup and the build say goes to standard
# error: ninja's progress, and on a failure the compiler's error as ninja shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >&2
mkdir -p build
echo "boot.sh: configuring build/ (cmake)" >&2
if ! cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >build/configure.log 2>&1; then
  cat build/configure.log >&2
  echo "boot.sh: the configuration failed (build/configure.log)" >&2
  exit 1
fi
echo "boot.sh: building platform-sim and the driver module (a minute or two the first time)" >&2
if ! ninja -C build platform-sim platform_driver >&2; then
  echo "boot.sh: the build failed; the compiler's error is above, after FAILED:" >&2
  exit 1
fi
ln -sf build/compile_commands.json compile_commands.json
exec build/tool/platform-sim boot "$@"
