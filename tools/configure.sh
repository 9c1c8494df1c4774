#!/usr/bin/env bash
# configure.sh DIR [cmake options...]: configures DIR once with Ninja; later runs
# leave an existing configuration alone so that builds stay incremental.
set -euo pipefail
dir=$1; shift
top=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
fi
