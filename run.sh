#!/usr/bin/env bash
# ./run.sh ARGS...: installs what is missing, builds, and runs tovrane ARGS...
# against the simulated controllers.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/tools/ensure-deps.sh"
"$top/tools/configure.sh" "$top/build"
cmake --build "$top/build" --target tovrane >/dev/null
exec "$top/build/tovrane" "$@"
