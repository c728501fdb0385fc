#!/usr/bin/env bash
# Figures for reading a large DGN version 7 drawing: processor time and peak memory of reading
# its bytes (cat), of reading it into a design file (`dgn info`, which reads the whole drawing and
# counts its elements) and of checking it against the example Roads table, in one run.
# Usage: bench/dgn7-read.sh [ELEMENTS] [KESTRALINE]   (default 1000000, build/kestraline)
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-1000000}
exe=${2:-build/kestraline}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 bench/dgn7-large.py "$work/large.dgn" "$n"
echo "drawing: $n elements, $(stat -c %s "$work/large.dgn") bytes"
fmt="%C: processor %U s user + %S s system, peak %M KB"
/usr/bin/time -f "$fmt" cat "$work/large.dgn" >/dev/null
/usr/bin/time -f "$fmt" "$exe" dgn info "$work/large.dgn" >/dev/null
/usr/bin/time -f "$fmt" "$exe" check "$work/large.dgn" \
  --table examples/server/Standards/Highways/Disciplines/Roads/Roads.dict | tail -n 1
