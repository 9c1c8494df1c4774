#!/usr/bin/env bash
# bench/run.sh [--size tiny|ref] [--pairs N] [--scale-pairs N] [--only REGEX]
#              [--json FILE] [--build DIR] [--keep]
#
# Times each command of bench/commands.txt on a large simulated host against
# the floor (the bare client: init, controller list, controller information,
# exit) and against the replay of the command's own transcript, in rounds of
# tool, floor and replay (the order turned round every other round), and
# prints per command the median of the per-round ratios, the firmware requests
# of one run, the reads of a record already read, the requests the replay
# does not send (they changed the host or carried data to it), the peak
# resident memory and how the time grows when every controller has twice the
# drives. Uses the build at build/ (./run.sh makes it), which must be a
# Release or RelWithDebInfo build without sanitizers.
#
# The commands of bench/commands-it.txt (shown with "[it] " before them) run
# on a host of IT adapters alone (the HBA platform's, no RAID controller):
# their replay also sends the HBA platform calls of the run
# (hvk-transcript.jsonl) again. Those of bench/commands-ir.txt ("[ir] ") run
# the same way on a host of integrated-RAID adapters with volumes.
#
# The transcript keeps sizes, never data: requests that hand the firmware
# data are left out of the replay, and reads that also carry input to it are
# sent with a zeroed input ("withoutData" in the JSON). Rounds (--pairs) by
# default: 3 at tiny size, 7 at ref; with the doubled drives (--scale-pairs)
# as many, at most 3.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

size=ref
pairs=""
scale_pairs=""
only=""
json_out=""
build="$top/build"
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=${2:?}; shift 2 ;;
    --pairs) pairs=${2:?}; shift 2 ;;
    --scale-pairs) scale_pairs=${2:?}; shift 2 ;;
    --only) only=${2:?}; shift 2 ;;
    --json) json_out=${2:?}; shift 2 ;;
    --build) build=${2:?}; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    *) echo "bench/run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

# RAID hosts: controllers, drives, VDs; IT hosts: adapters, drives.
case "$size" in
  tiny) hosts=("2 24 4" "2 48 4"); it_hosts=("3 24" "3 48"); ir_hosts=("4 12" "4 24"); : "${pairs:=3}" ;;
  ref) hosts=("8 240 64" "8 480 64"); it_hosts=("8 240" "8 480"); ir_hosts=("8 24" "8 48"); : "${pairs:=7}" ;;
  *) echo "bench/run.sh: --size is tiny or ref" >&2; exit 2 ;;
esac
: "${scale_pairs:=$(( pairs < 3 ? pairs : 3 ))}"
for n in "$pairs" "$scale_pairs"; do
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "bench/run.sh: a pair count is a positive number" >&2; exit 2; }
done

# The runs start in a work folder of their own, so the build is named from the root.
[[ "$build" = /* ]] || build="$PWD/$build"
cache="$build/CMakeCache.txt"
if [ ! -f "$cache" ]; then
  echo "bench/run.sh: no build at $build; run ./run.sh first" >&2
  exit 2
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$cache")
sanitize=$(sed -n 's/^TOVRANE_SANITIZE:BOOL=//p' "$cache")
case "$build_type" in
  Release|RelWithDebInfo|"") ;;  # an empty type is RelWithDebInfo (CMakeLists.txt)
  *) echo "bench/run.sh: $build is a $build_type build; measure a Release or RelWithDebInfo one" >&2; exit 2 ;;
esac
if [ "$sanitize" = ON ]; then
  echo "bench/run.sh: $build is built with sanitizers; measure a build without" >&2
  exit 2
fi
tool="$build/tovrane"
lib="$build/libcorbelix.so"
bare="$build/bench/tovrane-bareclient"
runner="$build/bench/tovrane-benchrun"

work=$(mktemp -d "${TMPDIR:-/tmp}/tovrane-bench.XXXXXX")
if [ "$keep" = 0 ]; then
  trap 'rm -rf "$work"' EXIT
else
  echo "work folder: $work" >&2
fi
if ! cmake --build "$build" --target tovrane corbelix tovrane-bareclient tovrane-benchrun \
     >"$work/build.log" 2>&1; then
  echo "bench/run.sh: building in $build failed:" >&2
  tail -20 "$work/build.log" >&2
  exit 1
fi
unset TOVRANE_SIM_SCENARIO
raw="$work/raw.txt"
: >"$raw"

# The hosts: the size measured and the same with twice the drives. Each
# starts from a state made once, copied afresh for every run.
make_host() {  # make_host NAME GENHOST-ARGS...: the host's scenario and state
  local name=$1
  shift
  mkdir -p "$work/host$name/state"
  python3 "$top/bench/genhost.py" "$@" -o "$work/host$name/scenario.json"
  TOVRANE_SIM_DIR="$work/host$name/state" TOVRANE_SIM_SCENARIO="$work/host$name/scenario.json" \
    "$bare" floor --lib "$lib" >/dev/null
  TOVRANE_SIM_DIR="$work/host$name/state" TOVRANE_SIM_SCENARIO="$work/host$name/scenario.json" \
    "$bare" settle
  rm -f "$work/host$name/state/transcript.jsonl" "$work/host$name/state/hvk-transcript.jsonl"
}
for h in 0 1; do
  read -r c d v <<<"${hosts[$h]}"
  make_host "$h" --controllers "$c" --drives "$d" --vds "$v"
done
made=""  # the kinds of HBA host made so far

fresh() {  # fresh HOST: a run folder holding a copy of the host's state
  rm -rf "$work/run"
  mkdir -m 0700 "$work/run"
  cp "$work/host$1/state/state.json" "$work/run/state.json"
  if [ -f "$work/host$1/state/hvk-state.json" ]; then
    cp "$work/host$1/state/hvk-state.json" "$work/run/hvk-state.json"
  fi
}

timed() {  # timed HOST LABEL PROGRAM ARGS...: one run, appended to the raw figures
  local host=$1 label=$2
  shift 2
  fresh "$host"
  local figures
  figures=$(TOVRANE_SIM_DIR="$work/run" "$runner" -C "$work/run" -o "$work/run/out.txt" \
              -e "$work/run/err.txt" -- "$@")
  echo "$cmd_index $label $figures" >>"$raw"
  read -r _ _ code <<<"$figures"
  if [ "$code" != 0 ]; then
    echo "bench/run.sh: '$cmd_text' ($label) exited $code" >&2
    sed 's/^/  /' "$work/run/out.txt" "$work/run/err.txt" | tail -20 >&2
    return 1
  fi
}

cmd_index=0
commands=()
for list in commands.txt commands-it.txt commands-ir.txt; do
  prefix=""
  [ "$list" = commands-it.txt ] && prefix="[it] "
  [ "$list" = commands-ir.txt ] && prefix="[ir] "
  while IFS= read -r line; do
    case "$line" in ''|'#'*) continue ;; esac
    text="$prefix${line%% # *}"
    if [ -n "$only" ] && ! [[ "$text" =~ $only ]]; then continue; fi
    commands+=("$text")
  done <"$top/bench/$list"
done
[ ${#commands[@]} -gt 0 ] || { echo "bench/run.sh: no command matches $only" >&2; exit 2; }

failed=0
for cmd_text in "${commands[@]}"; do
  cmd_index=$((cmd_index + 1))
  kind=""
  run_text=$cmd_text
  case "$cmd_text" in
    "[it] "*) kind=it ;;
    "[ir] "*) kind=ir ;;
  esac
  if [ -n "$kind" ]; then
    run_text=${cmd_text#"[$kind] "}
    if [[ " $made " != *" $kind "* ]]; then
      for h in 0 1; do
        if [ "$kind" = it ]; then read -r c d <<<"${it_hosts[$h]}"; else read -r c d <<<"${ir_hosts[$h]}"; fi
        make_host "$kind$h" --controllers 0 "--$kind-adapters" "$c" "--$kind-drives" "$d"
      done
      made="$made $kind"
    fi
  fi
  read -r -a cmd_args <<<"$run_text"
  printf '  %-40s' "$cmd_text" >&2
  # One run for the transcript, whose read requests the replay sends again.
  if ! timed "${kind}0" transcript "$tool" "${cmd_args[@]}"; then failed=1; echo >&2; continue; fi
  cp "$work/run/transcript.jsonl" "$work/transcript.$cmd_index.jsonl"
  hvk_transcript=()
  if [ -n "$kind" ]; then
    cp "$work/run/hvk-transcript.jsonl" "$work/hvk-transcript.$cmd_index.jsonl"
    hvk_transcript=("$work/hvk-transcript.$cmd_index.jsonl")
  fi
  if ! "$bare" plan "$work/transcript.$cmd_index.jsonl" "$work/plan.$cmd_index" "${hvk_transcript[@]}" \
       >"$work/summary.$cmd_index.json"; then
    failed=1
    echo >&2
    continue
  fi
  ok=1
  for ((i = 0; i < pairs && ok; i++)); do
    if ((i % 2 == 0)); then order=(tool floor replay); else order=(replay floor tool); fi
    for what in "${order[@]}"; do
      case $what in
        tool) timed "${kind}0" tool "$tool" "${cmd_args[@]}" || ok=0 ;;
        floor) timed "${kind}0" floor "$bare" floor --lib "$lib" || ok=0 ;;
        replay) timed "${kind}0" replay "$bare" replay "$work/plan.$cmd_index" --lib "$lib" || ok=0 ;;
      esac
      ((ok)) || break
    done
  done
  for ((i = 0; i < scale_pairs && ok; i++)); do
    if ((i % 2 == 0)); then order=(0 1); else order=(1 0); fi
    for h in "${order[@]}"; do
      timed "$kind$h" "host$h" "$tool" "${cmd_args[@]}" || { ok=0; break; }
    done
  done
  ((ok)) || failed=1
  echo >&2
done

python3 - "$work" "$raw" "$size" "$pairs" "$scale_pairs" "${hosts[0]}" "${hosts[1]}" "$json_out" \
  "${it_hosts[0]}" "${it_hosts[1]}" "${ir_hosts[0]}" "${ir_hosts[1]}" "${commands[@]}" <<'PY'
import json, statistics, sys

(work, raw, size, pairs, scale_pairs, host0, host1, json_out, it_host0, it_host1, ir_host0,
 ir_host1) = sys.argv[1:13]
commands = sys.argv[13:]

runs = {}
for line in open(raw):
    idx, label, us, rss, code = line.split()
    runs.setdefault(int(idx), []).append((label, int(us), int(rss), int(code)))

def rounds(seq, first, second):
    """Pairs each run of `first` with the next run of `second` of its round,
    in the order they ran: the ratios of a round share its conditions."""
    a = [r for r in seq if r[0] == first]
    b = [r for r in seq if r[0] == second]
    return [x[1] / y[1] for x, y in zip(a, b) if y[1] > 0]

def median(xs):
    return statistics.median(xs) if xs else None

rows = []
floor_ms = []
for i, text in enumerate(commands, 1):
    seq = runs.get(i, [])
    ok = bool(seq) and all(r[3] == 0 for r in seq) and any(r[0] == "tool" for r in seq)
    try:
        summary = json.load(open("%s/summary.%d.json" % (work, i)))
    except (OSError, ValueError):
        summary = {}
    tool = [r for r in seq if r[0] == "tool"]
    floor_ms += [r[1] / 1000 for r in seq if r[0] == "floor"]
    peak = max([r[2] for r in seq if r[0] in ("tool", "transcript", "host0", "host1")] or [0])
    row = {
        "command": text,
        "ok": ok,
        "toolMs": median([r[1] / 1000 for r in tool]),
        "floorMs": median([r[1] / 1000 for r in seq if r[0] == "floor"]),
        "replayMs": median([r[1] / 1000 for r in seq if r[0] == "replay"]),
        "vsFloor": median(rounds(seq, "tool", "floor")),
        "vsReplay": median(rounds(seq, "tool", "replay")),
        "requests": summary.get("requests"),
        "repeats": summary.get("repeats"),
        "notReplayed": summary.get("notReplayed"),
        "withoutData": summary.get("withoutData"),
        "repeated": summary.get("repeated", []),
        "peakMB": peak / 1024 if peak else None,
        "doubleDrives": median(rounds(seq, "host1", "host0")),
    }
    misses = []
    if row["vsReplay"] is not None and row["vsReplay"] > 1.5:
        misses.append("replay")
    if text == "/call show all J" and row["vsFloor"] is not None and row["vsFloor"] > 3:
        misses.append("floor")
    if text == "help" and row["vsFloor"] is not None and row["vsFloor"] > 1.5:
        misses.append("floor")
    if row["doubleDrives"] is not None and row["doubleDrives"] > 2.2:
        misses.append("x2")
    if row["peakMB"] is not None and row["peakMB"] >= 20:
        misses.append("mem")
    if row["repeats"]:
        misses.append("repeats")
    row["misses"] = misses if ok else ["failed"]
    rows.append(row)

def f(v, fmt):
    return "-" if v is None else fmt % v

c0, d0, v0 = host0.split()
print("Host: %s controllers x %s drives x %s VDs (x2 drives: %s drives); %s rounds, %s for x2; "
      "floor %s ms" % (c0, d0, v0, host1.split()[1], pairs, scale_pairs, f(median(floor_ms), "%.1f")))
if any(c.startswith("[it] ") for c in commands):
    a0, ad0 = it_host0.split()
    print("[it] host: %s IT adapters x %s drives (x2 drives: %s drives), no RAID controller"
          % (a0, ad0, it_host1.split()[1]))
if any(c.startswith("[ir] ") for c in commands):
    a0, ad0 = ir_host0.split()
    print("[ir] host: %s integrated-RAID adapters x %s drives, 2 volumes each (x2 drives: %s drives), "
          "no RAID controller" % (a0, ad0, ir_host1.split()[1]))
head = ("Command", "ms", "xFloor", "xReplay", "Reqs", "Rereads", "NotRep", "PeakMB", "x2Drv", "Misses")
width = max([len(head[0])] + [len(r["command"]) for r in rows])
fmt = "%-" + str(width) + "s %9s %7s %8s %6s %8s %7s %7s %6s  %s"
print(fmt % head)
print("-" * (width + 72))
for r in rows:
    print(fmt % (r["command"], f(r["toolMs"], "%.1f"), f(r["vsFloor"], "%.2f"), f(r["vsReplay"], "%.2f"),
                 f(r["requests"], "%d"), f(r["repeats"], "%d"), f(r["notReplayed"], "%d"),
                 f(r["peakMB"], "%.1f"), f(r["doubleDrives"], "%.2f"), ",".join(r["misses"]) or "-"))
print("xFloor, xReplay, x2Drv: medians of per-round time ratios. Reqs: library calls of one run; "
      "Rereads: reads of a record already read in the run; NotRep: requests the replay leaves out "
      "(they changed the host or carried data to it; of the HBA platform also its file and program "
      "calls). Misses: replay > 1.5, floor > 3 (/call show all J) "
      "or > 1.5 (help), x2 > 2.2, mem >= 20 MB, repeats.")

if json_out:
    doc = {"size": size, "host": {"controllers": int(c0), "drives": int(d0), "vds": int(v0)},
           "doubledDrives": int(host1.split()[1]),
           "itHost": {"adapters": int(it_host0.split()[0]), "drives": int(it_host0.split()[1]),
                      "doubledDrives": int(it_host1.split()[1])},
           "irHost": {"adapters": int(ir_host0.split()[0]), "drives": int(ir_host0.split()[1]),
                      "doubledDrives": int(ir_host1.split()[1])},
           "rounds": int(pairs), "scaleRounds": int(scale_pairs),
           "floorMs": median(floor_ms), "commands": rows}
    with open(json_out, "w") as out:
        json.dump(doc, out, indent=1)
        out.write("\n")
PY
exit "$failed"
