#!/usr/bin/env bash
# Sets up a fresh Debian machine (as root), builds the host platform and boots the built-in
# default machine through the driver. Extra arguments go to `platform-sim boot`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build platform-sim platform_driver >/dev/null
ln -sf build/compile_commands.json compile_commands.json
exec build/tool/platform-sim boot "$@"
