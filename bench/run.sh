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

echo "=== text protocol latencies"
"$build/bench/protocol_latency" "$build/vexo" "$(dirname "$0")/../data/eval.dat"

# The shipped book: loading it, negamax and fix over the whole tree (on a
# copy: the engine saves a book that changed).
if [ -f "$(dirname "$0")/../data/book.dat" ]; then
	for command in "book info" "book negamax" "book fix"; do
		echo "=== $command on data/book.dat"
		cp "$(dirname "$0")/../data/book.dat" "$build/book-bench.dat"
		start=$(date +%s%N)
		printf '%s\nquit\n' "$command" | "$build/vexo" -q -book-file "$build/book-bench.dat" -book-usage off |
			tr '\r' '\n' | grep -a -E 'Positions|done' | tail -n 3
		elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
		printf 'wall time: %d.%03d s\n' $((elapsed / 1000)) $((elapsed % 1000))
	done
fi

# Time to complete selective searches of depths 16, 18 and 20 from openings.
for level in 16 18 20; do
	echo "=== vexo -solve bench/openings.obf -l $level -n 1"
	"$build/vexo" -solve "$(dirname "$0")/openings.obf" -l "$level" -n 1 2>/dev/null
done

# The FFO endgame suite, #40-#54, exact, one thread (public test data beside
# the project; skipped when it is absent).
ffo=$(dirname "$0")/../../shared/data/ffo/ffo40-59.obf
if [ -f "$ffo" ]; then
	head -n 15 "$ffo" > "$build/ffo40-54.obf"
	for tasks in 1 2; do
		echo "=== vexo -solve FFO #40-#54 -l 60 -n $tasks"
		"$build/vexo" -solve "$build/ffo40-54.obf" -l 60 -n "$tasks" | tee "$build/ffo-$tasks.txt"
	done
	# Speed-up of two tasks over one, per position and in total, from the
	# times of the two tables (minutes:seconds.milliseconds).
	echo "=== speed-up of 2 tasks"
	paste <(grep -E '^ *[0-9]+\|' "$build/ffo-1.txt") <(grep -E '^ *[0-9]+\|' "$build/ffo-2.txt") | awk '
		function ms(t,  p) { split(t, p, ":"); return (p[1] * 60 + p[2]) * 1000 }
		{ n = split($0, f, /[ \t|]+/); a = ms(f[5]); for (i = 6; i <= n; ++i) if (f[i] ~ /^[0-9]+:[0-9][0-9]\./) { b = ms(f[i]); } }
		{ printf "#%d: %.2fx\n", 39 + NR, a / b; ta += a; tb += b }
		END { printf "total: %.2fx (%.1f s / %.1f s)\n", ta / tb, ta / 1000, tb / 1000 }'
fi

# Labelling across MPI ranks (a build with -DVEXO_MPI=ON and Open MPI's
# mpirun): positions scored per second with one and two workers, and the
# coordinator's own processor time per batch, which bounds how many workers
# one coordinator serves.
if command -v mpirun >/dev/null && [ -x "$build/vexo-learn" ]; then
	work=$(mktemp -d)
	export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
	"$build/vexo-learn" selfplay "$(dirname "$0")/../data/eval.dat" "$work/games.wtb" 40 2 >/dev/null 2>&1
	"$build/vexo-learn" extract "$work/p.bin" "$work/games.wtb" >/dev/null
	for ranks in 2 3; do
		echo "=== mpirun -np $ranks vexo-learn bootstrap (level 8, 16-44 empties, batches of 64)"
		report=$(mpirun -np "$ranks" --oversubscribe "$build/vexo-learn" bootstrap "$(dirname "$0")/../data/eval.dat" "$work/p.bin" \
			"$work/s$ranks.bin" 8 16 44 --batch 64 2>/dev/null)
		echo "${report#*; }"
		positions=$(echo "$report" | grep -oE '[0-9]+ positions with' | grep -oE '^[0-9]+')
		seconds=$(echo "$report" | grep -oE 'in [0-9.]+ s$' | grep -oE '[0-9.]+')
		awk -v n="$positions" -v s="$seconds" 'BEGIN { printf "%.1f positions a second\n", n / s }'
	done
	# Book building: the same deviate, enhance and play in one process and
	# with one and two workers (the book is the same each time).
	for ranks in 1 2 3; do
		launcher=()
		[ "$ranks" -gt 1 ] && launcher=(mpirun -np "$ranks" --oversubscribe)
		start=$(date +%s.%N)
		printf 'book new 8 14\nbook deviate 4 4\nbook enhance 2 4\nbook play\nbook export %s\n' "$work/b$ranks.txt" |
			"${launcher[@]}" "$build/vexo" -q -n 1 -h 16 -book-file "$work/b$ranks.dat" >/dev/null 2>&1
		awk -v r="$ranks" -v s="$start" -v e="$(date +%s.%N)" -v n="$(wc -l <"$work/b$ranks.txt")" \
			'BEGIN { printf "=== book building on %d rank%s: %d positions in %.1f s\n", r, (r > 1 ? "s" : ""), n, e - s }'
	done
	rm -rf "$work"
fi
