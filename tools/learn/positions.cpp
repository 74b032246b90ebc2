/*
 * Turns WThor game records into merged training positions and stores them as raw records. Each
 * game is replayed from the start, and the position before every move is reduced to its canonical
 * form and labelled with the game's theoretical score from the mover's side. Labels are summed per
 * form in a hash map, averaged, and filtered by empties only after every file is read. The write
 * and read functions dump and load the vector as fixed-size binary records without a header.
 */
#include "tools/learn/positions.h"

#include "engine/board/get_moves.h"
#include "engine/board/move.h"
#include "engine/board/position_code.h"
#include "engine/records/wthor.h"

#include <cstdio>
#include <unordered_map>

namespace {

// The map's order becomes the order of the records, which the fit follows:
// a different hash would make a rerun give other weights.
struct BoardHash {
	size_t operator()(const Board& b) const { return static_cast<size_t>(position_hash(&b)); }
};
struct Sum {
	double total;
	std::uint32_t count;
};
using PositionMap = std::unordered_map<Board, Sum, BoardHash, SamePosition>;

void add(PositionMap* map, const Board& b, double label)
{
	Board u;
	board_unique(&b, &u);
	// operator[] value-initialises a new Sum, so its total and count start at zero.
	Sum& s = (*map)[u];
	s.total += label;
	++s.count;
}

} // namespace

std::vector<LabelledPosition> positions_from_wthor(const std::vector<std::string>& files, int max_empties, std::string* report)
{
	PositionMap map;
	long long games = 0, cut = 0;
	for (const std::string& file : files) {
		WThorBase base;
		wthor_init(&base);
		wthor_load(&base, file.c_str());
		for (int i = 0; i < base.n_games; ++i) {
			const WThorGame& g = base.game[i];
			// theoretical_score counts Black's discs, so 2s - 64 is Black's margin. For example,
			// 40 gives +16.
			const double black_score = 2.0 * g.theoretical_score - 64.0;
			// A stored score above 64 gives a margin beyond 64, and the game is skipped.
			if (black_score < -64 || black_score > 64) continue;
			Board b;
			board_init(&b);
			int player = BLACK;
			// A zero move code ends the record.
			for (int ply = 0; ply < 60 && g.move[ply]; ++ply) {
				if (!can_move(b.player, b.opponent)) {
					// When neither side can move, the game is over before its recorded moves run
					// out.
					if (!can_move(b.opponent, b.player)) break;
					board_pass(&b);
					player = !player;
				}
				// The position is added before its move is played, and it is labelled from the
				// mover's side.
				add(&map, b, player == BLACK ? black_score : -black_score);
				const int code = g.move[ply];
				// A valid code has two digits, each from 1 to 8. Anything else becomes NOMOVE.
				const int x = code >= 11 && code <= 88 && code % 10 >= 1 && code % 10 <= 8 ? wthor_square(code) : NOMOVE;
				Move m;
				// An occupied square or a move that flips nothing stops the replay and counts the
				// game as cut. Positions already added are kept.
				if (x == NOMOVE || ((b.player | b.opponent) & x_to_bit[x]) || (board_get_move(&b, x, &m), m.flipped == 0)) {
					++cut;
					break;
				}
				board_play(&b, &m);
				player = !player;
			}
			// Cut games are counted here as well.
			++games;
		}
		wthor_free(&base);
	}
	// Filtered only now, so that the records keep the order of a full
	// extraction and a fit on them is the same whichever way they were made.
	std::vector<LabelledPosition> out;
	out.reserve(map.size());
	for (const auto& [board, s] : map)
		if (board_count_empties(&board) <= max_empties) out.push_back({board, static_cast<float>(s.total / s.count), s.count});
	if (report) {
		char text[200];
		std::snprintf(text, sizeof text, "%lld games (%lld cut short by an illegal move), %zu distinct positions", games, cut, out.size());
		*report = text;
		if (out.size() < map.size()) {
			std::snprintf(text, sizeof text, " (%zu with more than %d empty squares left out)", map.size() - out.size(), max_empties);
			*report += text;
		}
	}
	return out;
}

bool positions_write(const std::string& path, const std::vector<LabelledPosition>& positions)
{
	FILE* f = std::fopen(path.c_str(), "wb");
	if (f == nullptr) return false;
	// Records are written exactly as they sit in memory, 24 bytes each as the header asserts, so
	// the file follows the struct's layout.
	const bool ok = std::fwrite(positions.data(), sizeof(LabelledPosition), positions.size(), f) == positions.size();
	return std::fclose(f) == 0 && ok;
}

bool positions_read(const std::string& path, std::vector<LabelledPosition>* positions)
{
	FILE* f = std::fopen(path.c_str(), "rb");
	if (f == nullptr) return false;
	std::fseek(f, 0, SEEK_END);
	const long size = std::ftell(f);
	std::fseek(f, 0, SEEK_SET);
	// Integer division drops any trailing partial record.
	positions->resize(static_cast<size_t>(size) / sizeof(LabelledPosition));
	const bool ok = std::fread(positions->data(), sizeof(LabelledPosition), positions->size(), f) == positions->size();
	std::fclose(f);
	return ok;
}
