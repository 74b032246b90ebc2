#!/usr/bin/env bash
# Runs every benchmark of both builds and prints the figures.
set -euo pipefail
build=${1:-build}
for flavour in v3 generic; do
	echo "=== $flavour build"
	"$build/bench/vexo_bench_$flavour" --benchmark_counters_tabular=true
done
for program in vexo vexo-generic; do
	echo "=== $program -count games 14"
	start=$(date +%s%N)
	"$build/$program" -count games 14 | tail -n 8
	elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
	printf 'wall time: %d.%03d s\n' $((elapsed / 1000)) $((elapsed % 1000))
done
