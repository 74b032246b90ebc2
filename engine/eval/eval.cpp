/*
 * Keeps a vector of 16-bit pattern indices for the current position and turns it into a score.
 * eval_build computes the indices from a board. eval_play, eval_unplay and eval_pass then update
 * them move by move, so unplays must undo the same moves in reverse order. eval_sum looks up each
 * index in the weight row chosen by the side to move and the stage and adds the weights, and
 * eval_round turns that sum into a disc score. eval_open loads the weights once through eval_load
 * into the global table, which must be filled before any sum.
 */
#include "engine/eval/eval.h"

#include "engine/control/options.h"
#include "engine/control/report.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__AVX2__)
#include <immintrin.h>
#endif

// Null until eval_open succeeds, and null again after eval_close. eval_sum reads it without
// checking.
EvalWeightTable* eval_weight_table = nullptr;

// The vector sum reads each weight as the low half of a 32-bit word.
static constexpr size_t EVAL_TABLE_PADDING = 16;

// Lane arithmetic is wrapping 16-bit, on three 256-bit vectors at once, or
// lane by lane without AVX2 (the compiler vectorizes what it can).
#if defined(__AVX2__)

struct EvalLanes {
	__m256i v[3];
};

static inline EvalLanes lanes_load(const std::uint16_t* p)
{
	// These are aligned loads, so p must be 32-byte aligned, as Eval::feature is through its
	// alignas.
	const __m256i* q = reinterpret_cast<const __m256i*>(p);
	return {{_mm256_load_si256(q), _mm256_load_si256(q + 1), _mm256_load_si256(q + 2)}};
}

static inline void lanes_store(std::uint16_t* p, const EvalLanes& l)
{
	__m256i* q = reinterpret_cast<__m256i*>(p);
	_mm256_store_si256(q, l.v[0]);
	_mm256_store_si256(q + 1, l.v[1]);
	_mm256_store_si256(q + 2, l.v[2]);
}

static inline const std::uint16_t* coef(int x)
{
	// Each add of this row raises square x's digit by one in every lane, and each subtract lowers
	// it by one.
	return reinterpret_cast<const std::uint16_t*>(eval_square_coefficients.v[x]);
}

static inline void lanes_add(EvalLanes* l, int x)
{
	const EvalLanes c = lanes_load(coef(x));
	for (int i = 0; i < 3; ++i) l->v[i] = _mm256_add_epi16(l->v[i], c.v[i]);
}

static inline void lanes_sub(EvalLanes* l, int x)
{
	const EvalLanes c = lanes_load(coef(x));
	for (int i = 0; i < 3; ++i) l->v[i] = _mm256_sub_epi16(l->v[i], c.v[i]);
}

#else

struct EvalLanes {
	// One plain lane per index. uint16_t arithmetic wraps the same way as the vector add and
	// subtract.
	std::uint16_t v[EVAL_N_LANES];
};

static inline EvalLanes lanes_load(const std::uint16_t* p)
{
	EvalLanes l;
	std::memcpy(l.v, p, sizeof l.v);
	return l;
}

static inline void lanes_store(std::uint16_t* p, const EvalLanes& l)
{
	std::memcpy(p, l.v, sizeof l.v);
}

static inline void lanes_add(EvalLanes* l, int x)
{
	for (int i = 0; i < EVAL_N_LANES; ++i) l->v[i] = static_cast<std::uint16_t>(l->v[i] + eval_square_coefficients.v[x][i]);
}

static inline void lanes_sub(EvalLanes* l, int x)
{
	for (int i = 0; i < EVAL_N_LANES; ++i) l->v[i] = static_cast<std::uint16_t>(l->v[i] - eval_square_coefficients.v[x][i]);
}

#endif

void eval_build(Eval* eval, const Board* board)
{
	// Every square starts at digit 1. Each disc of the side to move lowers its square to 0, and
	// each empty square raises its square to 2, while opponent discs stay at 1.
	EvalLanes l = lanes_load(eval_all_ones.v);
	// b &= b - 1 clears the lowest set bit, so each square is visited once.
	for (u64 b = board->player; b; b &= b - 1) lanes_sub(&l, first_bit(b));
	for (u64 b = ~(board->player | board->opponent); b; b &= b - 1) lanes_add(&l, first_bit(b));
	lanes_store(eval->feature, l);
	eval->player = 0;
}

// Colour 0 moving: the square goes 2 -> 0 and flips 1 -> 0; colour 1
// moving: the square goes 2 -> 1 and flips 0 -> 1.
void eval_play(Eval* eval, const Move* move)
{
	EvalLanes l = lanes_load(eval->feature);
	if (eval->player == 0) {
		lanes_sub(&l, move->x);
		lanes_sub(&l, move->x);
		for (u64 f = move->flipped; f; f &= f - 1) lanes_sub(&l, first_bit(f));
	} else {
		lanes_sub(&l, move->x);
		for (u64 f = move->flipped; f; f &= f - 1) lanes_add(&l, first_bit(f));
	}
	lanes_store(eval->feature, l);
	// The flip after each move keeps player equal to the digit colour of the side to move next.
	eval->player ^= 1;
}

void eval_unplay(Eval* eval, const Move* move)
{
	// player is flipped back first, so the branch taken is the one eval_play took for this move.
	// Each step is inverted, so feature returns exactly to its value before the move.
	eval->player ^= 1;
	EvalLanes l = lanes_load(eval->feature);
	if (eval->player == 0) {
		lanes_add(&l, move->x);
		lanes_add(&l, move->x);
		for (u64 f = move->flipped; f; f &= f - 1) lanes_add(&l, first_bit(f));
	} else {
		lanes_add(&l, move->x);
		for (u64 f = move->flipped; f; f &= f - 1) lanes_sub(&l, first_bit(f));
	}
	lanes_store(eval->feature, l);
}

void eval_pass(Eval* eval)
{
	// No disc changes, only the side to move, and with it the player half of the table that
	// eval_sum reads.
	eval->player ^= 1;
}

#if defined(__AVX2__)

// Row offsets of the lanes as 32-bit integers, eight per gather; lane 47
// reads the row's first entry and is masked out of the sum.
static const auto EVAL_GATHER_OFFSETS = [] {
	struct {
		alignas(32) int v[EVAL_N_LANES];
	} t{};
	// Built once at start-up: the lane offsets widened to int for the gathers, in a 32-byte
	// aligned array because they are read with aligned loads.
	for (int f = 0; f < EVAL_N_LANES; ++f) t.v[f] = f == EVAL_N_LANES - 1 ? 0 : eval_lane_offset.v[f];
	return t;
}();

int eval_sum(const Eval* eval, int n_empties)
{
	// A set-up board may have fewer than four discs; the first stage serves it.
	const int stage = n_empties > 60 ? 0 : 60 - n_empties;
	// With 20 empty squares, the stage is 40.
	const int* row = reinterpret_cast<const int*>(eval_weight_table[eval->player][stage]);
	const __m256i* lanes = reinterpret_cast<const __m256i*>(eval->feature);
	const __m256i* offsets = reinterpret_cast<const __m256i*>(EVAL_GATHER_OFFSETS.v);
	__m256i sum = _mm256_setzero_si256();
	for (int b = 0; b < 3; ++b) {
		const __m256i l = _mm256_load_si256(lanes + b);
		// Zero-extends the 16 lanes into two halves of eight 32-bit values each.
		const __m256i half[2] = {_mm256_cvtepu16_epi32(_mm256_castsi256_si128(l)),
		                         _mm256_cvtepu16_epi32(_mm256_extracti128_si256(l, 1))};
		for (int h = 0; h < 2; ++h) {
			// 32-bit reads at 16-bit weights: the weight is the low half
			// (the table is padded so the last read stays inside it).
			__m256i w = _mm256_i32gather_epi32(row, _mm256_add_epi32(half[h], _mm256_load_si256(offsets + 2 * b + h)), 2);
			// Shifting left and then arithmetic-shifting right keeps the low 16 bits sign-extended
			// and drops the neighbouring entry read into the high half.
			w = _mm256_srai_epi32(_mm256_slli_epi32(w, 16), 16);
			if (b == 2 && h == 1) w = _mm256_blend_epi32(w, _mm256_setzero_si256(), 0x80); // lane 47
			sum = _mm256_add_epi32(sum, w);
		}
	}
	// Folds the high 128 bits onto the low, then swaps 64-bit halves (0x4E) and 32-bit pairs
	// (0xB1), leaving the total in element 0.
	__m128i s = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
	s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
	s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
	return _mm_cvtsi128_si32(s);
}

#else

int eval_sum(const Eval* eval, int n_empties)
{
	// A set-up board may have fewer than four discs; the first stage serves it.
	const int stage = n_empties > 60 ? 0 : 60 - n_empties;
	const std::int16_t* row = eval_weight_table[eval->player][stage];
	// Four lanes per 64-bit read halve the loads.
	std::uint64_t words[EVAL_N_LANES / 4];
	// Lane 4w + k is taken from bits 16k of word w. Lanes after EVAL_BIAS_LANE are not summed.
	std::memcpy(words, eval->feature, sizeof words);
	int sum = 0;
	for (int w = 0; w < EVAL_N_LANES / 4; ++w)
		for (int k = 0; k < 4 && 4 * w + k <= EVAL_BIAS_LANE; ++k)
			sum += row[eval_lane_offset.v[4 * w + k] + static_cast<std::uint16_t>(words[w] >> (16 * k))];
	return sum;
}

#endif

int eval_round(int sum)
{
	// Positive sums round half up, and negative sums round half away from zero. A sum of 200 gives
	// 264 >> 7 = 2, and -200 gives -264 / 128 = -2. The result is clamped to ±63.
	const int score = sum > 0 ? (sum + 64) >> 7 : (sum - 64) / 128;
	return score < -63 ? -63 : score > 63 ? 63 : score;
}

static void swap_bytes(void* p, size_t size)
{
	unsigned char* b = static_cast<unsigned char*>(p);
	for (size_t i = 0; i < size / 2; ++i) {
		const unsigned char t = b[i];
		b[i] = b[size - 1 - i];
		b[size - 1 - i] = t;
	}
}

EvalLoadStatus eval_load(const char* path, EvalWeightTable** loaded, std::uint32_t version[3])
{
	*loaded = nullptr;
	FILE* f = std::fopen(path, "rb");
	if (f == nullptr) return EVAL_CANNOT_OPEN;
	errno = 0; // what follows reports on the file's content, not a stale system error
	// Frees whichever buffers were allocated so far (free ignores null) and closes the file, so
	// every failure returns with nothing left allocated.
	const auto fail = [&](EvalLoadStatus status, void* a = nullptr, void* b = nullptr, void* c = nullptr) {
		std::free(a);
		std::free(b);
		std::free(c);
		std::fclose(f);
		return status;
	};

	std::uint32_t magic[2];
	// The header passes when any one of the four comparisons holds.
	if (std::fread(magic, sizeof magic[0], 2, f) != 2 ||
	    !(magic[0] == 0x5645584F || magic[1] == 0x4556414C || magic[0] == 0x4F584556 || magic[1] == 0x4C415645))
		return fail(EVAL_NOT_A_WEIGHT_FILE);
	// Only the first word tells a file written in the other byte order.
	const bool swapped = magic[0] == 0x4F584556;

	// date is read only to step past it; nothing uses it.
	double date;
	if (std::fread(version, sizeof version[0], 3, f) != 3 || std::fread(&date, sizeof date, 1, f) != 1)
		return fail(EVAL_NO_VERSION);
	if (swapped)
		for (int i = 0; i < 3; ++i) swap_bytes(&version[i], sizeof version[i]);

	// For each unpacked row entry, map gives the index of the packed weight that entry copies. The
	// first EVAL_ROW_SIZE entries serve player 0, and the next EVAL_ROW_SIZE serve player 1.
	int* map = eval_packing_map();
	auto* block = static_cast<std::int16_t*>(std::malloc(EVAL_PACKED_SIZE * sizeof(std::int16_t)));
	if (map == nullptr || block == nullptr) return fail(EVAL_NO_SCRATCH_MEMORY, map, block);
	// Holds both players' tables plus EVAL_TABLE_PADDING bytes, so the gather's 32-bit read of the
	// last entry stays inside the allocation.
	auto* table = static_cast<EvalWeightTable*>(std::malloc(2 * sizeof(EvalWeightTable) + EVAL_TABLE_PADDING));
	if (table == nullptr) return fail(EVAL_NO_TABLE_MEMORY, map, block);

	// There is one packed block per stage, in stage order. A short read at any stage discards the
	// whole table.
	for (int stage = 0; stage < EVAL_N_STAGES; ++stage) {
		if (std::fread(block, sizeof block[0], EVAL_PACKED_SIZE, f) != EVAL_PACKED_SIZE)
			return fail(EVAL_SHORT_WEIGHTS, map, block, table);
		if (swapped)
			for (int i = 0; i < EVAL_PACKED_SIZE; ++i) swap_bytes(&block[i], sizeof block[i]);
		for (int i = 0; i < EVAL_ROW_SIZE; ++i) {
			table[0][stage][i] = block[map[i]];
			table[1][stage][i] = block[map[EVAL_ROW_SIZE + i]];
		}
	}
	// The scratch buffers are freed on success too; only the table outlives the call.
	std::free(block);
	std::free(map);
	std::fclose(f);
	*loaded = table;
	return EVAL_LOADED;
}

void eval_open(const char* path)
{
	// A second call keeps the loaded table and ignores path. eval_close must come first to load
	// another file.
	if (eval_weight_table) return;
	EvalWeightTable* table;
	std::uint32_t version[3];
	switch (eval_load(path, &table, version)) {
	case EVAL_LOADED: break;
	case EVAL_CANNOT_OPEN:
		std::fprintf(stderr, "Cannot open %s", path);
		std::exit(EXIT_FAILURE);
	case EVAL_NOT_A_WEIGHT_FILE: FATAL_ERROR("eval", "%s is not an Vexo evaluation file\n", path);
	case EVAL_NO_VERSION: FATAL_ERROR("eval", "Cannot read version info from %s\n", path);
	case EVAL_NO_SCRATCH_MEMORY: FATAL_ERROR("eval", "Cannot allocate temporary table variable.\n");
	case EVAL_NO_TABLE_MEMORY: FATAL_ERROR("eval", "Cannot allocate evaluation weights.\n");
	case EVAL_SHORT_WEIGHTS: FATAL_ERROR("eval", "Cannot read evaluation weight from %s\n", path);
	}
	// Published only after a complete load.
	eval_weight_table = table;
	if (options.info)
		std::fprintf(stderr, "<Evaluation function weights version %u.%u.%u loaded>\n", version[0], version[1], version[2]);
}

void eval_close()
{
	std::free(eval_weight_table);
	// Nulling lets a later eval_open load again.
	eval_weight_table = nullptr;
}
