#!/usr/bin/env bash
# run-all.sh BUILD_DIR SECONDS: runs every fuzz target for SECONDS, starting from
# its seed corpus in fuzz/corpus/<target> when there is one, and from the seeds
# that a <name>_seeds program of the build writes. Targets run side by side, a
# few at a time (TOVRANE_FUZZ_JOBS, at most four by default), so that adding a
# target costs its seconds only once per batch.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
top=$(cd "$(dirname "$0")/.." && pwd)
cpus=$(nproc)
jobs=${TOVRANE_FUZZ_JOBS:-$(( cpus < 4 ? cpus : 4 ))}
shopt -s nullglob

fuzz_one() {
  local bin=$1 name work seeds
  name=$(basename "$bin")
  work=$(mktemp -d)
  [ -d "$top/fuzz/corpus/$name" ] && cp -r "$top/fuzz/corpus/$name/." "$work/"
  seeds="$build/fuzz/${name%_fuzz}_seeds"
  if [ -x "$seeds" ]; then "$seeds" "$work"; fi
  if (cd "$work" && "$bin" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 \
        "$work" >"$work.log" 2>&1); then
    echo "fuzzed $name for ${seconds}s"
    rm -rf "$work" "$work.log"
  else
    echo "fuzz target $name failed:"
    tail -50 "$work.log"
    rm -rf "$work" "$work.log"
    return 1
  fi
}

failed=0
running=0
for bin in "$build"/fuzz/*_fuzz; do
  fuzz_one "$bin" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
