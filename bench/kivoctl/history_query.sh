#!/usr/bin/env bash
# How long kivoctl takes to print a day of minute rows from a database that
# holds 48 hours recorded at 1 s, as a user asks for it: the whole process,
# start to exit, the median and the slowest of RUNS runs (target: under
# 100 ms). Each form of output is timed; the database is made first with
# make_history_db (bench/history).
# Usage: bench/kivoctl/history_query.sh [build] [runs]
set -eu
BUILD=$(realpath "${1:-build}")
RUNS=${2:-20}
folder=$(mktemp -d /tmp/kivoctl-bench-XXXX)
trap 'rm -rf "$folder"' EXIT
database=$folder/history.db

"$BUILD/bench/make_history_db" "$database" 48 >/dev/null
echo "database of 48 h at 1 s: $(du -k "$database" | cut -f1) KiB"

status=0
for format in "" --csv --json; do
  times=()
  for ((run = 0; run < RUNS; run++)); do
    start=$(date +%s%N)
    "$BUILD/bin/kivoctl" history --since 24h --step 1m $format --database "$database" >"$folder/out"
    times+=($((($(date +%s%N) - start) / 1000)))
  done
  rows=$(grep -c '' "$folder/out")
  read -r median slowest < <(printf '%s\n' "${times[@]}" | sort -n |
    awk '{ t[NR] = $1 } END { printf "%.1f %.1f\n", t[int((NR + 1) / 2)] / 1000, t[NR] / 1000 }')
  verdict=$(awk -v m="$median" 'BEGIN { print (m < 100 ? "ok" : "OVER 100 ms") }')
  echo "kivoctl history --since 24h --step 1m ${format:-(table)}: median $median ms, slowest $slowest ms," \
    "$rows lines, $RUNS runs: $verdict"
  [[ $verdict == ok ]] || status=1
done
exit $status
