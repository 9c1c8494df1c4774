#!/usr/bin/env bash
# run-all.sh BUILD_DIR SECONDS: runs every fuzz target for SECONDS, starting from
# its seed corpus in fuzz/corpus/<target> when there is one, and from the seeds
# that a <name>_seeds program of the build writes.
set -euo pipefail
build=$1
seconds=$2
top=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
for bin in "$build"/fuzz/*_fuzz; do
  name=$(basename "$bin")
  work=$(mktemp -d)
  [ -d "$top/fuzz/corpus/$name" ] && cp -r "$top/fuzz/corpus/$name/." "$work/"
  seeds="$build/fuzz/${name%_fuzz}_seeds"
  if [ -x "$seeds" ]; then "$seeds" "$work"; fi
  echo "fuzzing $name for ${seconds}s"
  (cd "$work" && "$bin" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 \
     "$work" >"$work.log" 2>&1) || { tail -50 "$work.log"; rm -rf "$work" "$work.log"; exit 1; }
  rm -rf "$work" "$work.log"
done
