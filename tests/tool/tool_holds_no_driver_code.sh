#!/usr/bin/env bash
# The command-line tool decodes what it observed with the host's own tables: no function of the
# driver's sources is linked into it. Every function the loadable module defines is looked for
# among the functions the tool defines (the start-up and sanitizer functions the compiler adds to
# every program aside).
set -euo pipefail
tool=$1
module=$2
functions() { nm --defined-only -C "$1" | awk '$2 ~ /^[TtWw]$/ { $1 = ""; $2 = ""; print substr($0, 3) }' | sort -u; }
driver=$(functions "$module")
[[ $(wc -l <<<"$driver") -gt 100 ]] || { echo "too few functions read from $module"; exit 2; }
common=$(comm -12 <(echo "$driver") <(functions "$tool") | grep -vE '^(_init|_fini|__do_global_dtors_aux|deregister_tm_clones|register_tm_clones|frame_dummy|_sub_[ID]_[0-9_]+)$' || true)
if [[ -n $common ]]; then
  echo "functions of the driver linked into $tool:"
  echo "$common"
  exit 1
fi
echo "no driver function in $tool ($(wc -l <<<"$driver") driver functions looked for)"
