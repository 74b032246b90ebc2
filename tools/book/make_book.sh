#!/usr/bin/env bash
# Builds the opening book from the WThor tournament databases with the
# engine's own book commands, in steps that each leave a saved book, so
# that a run stopped anywhere resumes where it stopped:
#   1. a new book: leaves searched at LEVEL, positions kept to move DEPTH;
#   2. every opening of up to OPENINGS moves (vexo-learn openings), the
#      whole tree near the start where any game may stray;
#   3. every tournament database's games added to move DEPTH, one file a
#      step, each marked done for that depth (a deeper run adds again);
#   4. deviate from every opening of up to GROW_PLIES moves (the start
#      included), then enhance from the start, down to move GROW_DEPTH,
#      for GROW_MINUTES (each run grows the book further);
#   5. fix, and the result copied to OUT.
# Usage: make_book.sh <vexo> <wthor folder> <work folder> <out>
set -euo pipefail
vexo=$1 wthor=$2 work=$3 out=$4
LEVEL=${LEVEL:-20} OPENINGS=${OPENINGS:-6} DEPTH=${DEPTH:-8} GROW_DEPTH=${GROW_DEPTH:-14} GROW_PLIES=${GROW_PLIES:-4} GROW_MINUTES=${GROW_MINUTES:-120} TASKS=${TASKS:-2}
DEVIATE=${DEVIATE:-"2 6"} ENHANCE=${ENHANCE:-"2 4"}
book=$work/book.dat
mkdir -p "$work/done"

# One engine run on the book: the commands on standard input, the book
# saved at the end when it changed. Each leaf search wipes the tables: small
# ones wipe fast and hold what one search needs.
engine() {
	"$vexo" -q -n "$TASKS" -h 18 -book-file "$book"
}
stamp() { printf '%s %s\n' "$(date '+%F %T')" "$*" | tee -a "$work/progress.txt"; }

if [ ! -f "$book" ]; then
	stamp "new book: level $LEVEL, depth $DEPTH"
	printf 'book new %s %s\nbook save\nquit\n' "$LEVEL" "$DEPTH" | engine
fi

if [ "$OPENINGS" -gt 0 ] && [ ! -f "$work/done/openings.$OPENINGS" ]; then
	stamp "adding every opening of up to $OPENINGS moves"
	"$(dirname "$vexo")/vexo-learn" openings "0-$OPENINGS" "$work/openings.txt"
	printf 'book depth %s\nbook add %s\nbook save\nbook info\nquit\n' "$OPENINGS" "$work/openings.txt" | engine | tr '\r' '\n' |
		grep -a -E 'games added|^Positions' | tee -a "$work/progress.txt"
	touch "$work/done/openings.$OPENINGS"
fi

for file in "$wthor"/WTH_*.wtb; do
	name=$(basename "$file")
	case $name in WTH_2019.wtb | WTH_2020.wtb) continue ;; esac # held out for testing
	[ -f "$work/done/$name.$DEPTH" ] && continue
	stamp "adding $name to move $DEPTH"
	printf 'book depth %s\nbook add %s\nbook save\nbook info\nquit\n' "$DEPTH" "$file" | engine | tr '\r' '\n' |
		grep -a -E 'games added|^Positions' | tee -a "$work/progress.txt"
	touch "$work/done/$name.$DEPTH"
done

if [ "$GROW_MINUTES" -gt 0 ]; then
	stamp "deviate $DEVIATE from every opening of up to $GROW_PLIES moves, then enhance $ENHANCE, to move $GROW_DEPTH for $GROW_MINUTES minutes"
	"$(dirname "$vexo")/vexo-learn" openings "0-$GROW_PLIES" "$work/grow.txt"
	# The engine reads a pipe kept open, so that "stop" can still reach it
	# when the time is up: the running command then ends with the book
	# negamaxed, the queued ones are dropped, and the book is saved when the
	# engine quits. A line "eof" ends it earlier when every command is done.
	rm -f "$work/input"
	mkfifo "$work/input"
	engine <"$work/input" >"$work/grow.out" &
	pid=$!
	exec 3>"$work/input"
	{
		printf 'book depth %s\n' "$GROW_DEPTH"
		# Shorter openings first, so that a budget cut short still covers
		# the positions most games pass through. A finished deviate finds
		# nothing to do when run again: a new run goes on where the last
		# stopped.
		awk '{ print length($0) "\t" $0 }' "$work/grow.txt" | sort -n -s -k1,1 | cut -f2 |
			while IFS= read -r line; do
				printf 'init\n'
				[ -n "$line" ] && printf 'play %s\n' "$line"
				printf 'book deviate %s\n' "$DEVIATE"
			done
		printf 'init\nbook enhance %s\neof\n' "$ENHANCE"
	} >&3
	end=$((SECONDS + GROW_MINUTES * 60))
	while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do sleep 5; done
	kill -0 "$pid" 2>/dev/null && printf 'stop\nquit\n' >&3
	wait "$pid" || true
	exec 3>&-
	rm -f "$work/input"
	tr '\r' '\n' <"$work/grow.out" | grep -a -E 'finished|done:' | tail -n 4 | tee -a "$work/progress.txt" || true
fi

stamp "fix"
printf 'book fix\nbook save\nbook info\nquit\n' | engine | tr '\r' '\n' | grep -a -E '^Positions|^Level|^Depth' | tee -a "$work/progress.txt"
cp "$book" "$out"
stamp "copied to $out ($(stat -c %s "$out") bytes)"
