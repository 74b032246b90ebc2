/*
 * Turns per-stage weight rows into the bytes of a weight file, and fills rows from a text table.
 * eval_weights_zero gives rows of zeros, and eval_weights_read_text sets chosen entries in them.
 * eval_file_write packs each row with eval_pack_row, then writes a header followed by the packed
 * blocks. Packing averages the row entries that the shared packing map sends to one slot. Every
 * value except the date goes through put, which reverses its bytes when the other byte order is
 * asked for.
 */
#include "tools/eval_file/eval_file_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>

EvalWeights eval_weights_zero()
{
	EvalWeights w;
	w.row.assign(EVAL_N_STAGES, std::vector<std::int16_t>(EVAL_ROW_SIZE, 0));
	return w;
}

// The packing map is the same for every row: made once.
static const int* packing_map()
{
	// A function-local static is built once, on first use, and released with std::free at exit. If
	// eval_packing_map returns null, the static stays null and every later call throws.
	static const std::unique_ptr<int, decltype(&std::free)> map(eval_packing_map(), &std::free);
	if (!map) throw std::bad_alloc();
	return map.get();
}

std::vector<std::int16_t> eval_pack_row(const std::vector<std::int16_t>& row)
{
	const int* map = packing_map();
	std::vector<long> sum(EVAL_PACKED_SIZE, 0);
	std::vector<int> count(EVAL_PACKED_SIZE, 0);
	for (int i = 0; i < EVAL_ROW_SIZE; ++i) {
		// Every row entry adds into the packed slot the map gives it, so count records how many
		// entries share each slot.
		sum[map[i]] += row[i];
		++count[map[i]];
	}
	std::vector<std::int16_t> block(EVAL_PACKED_SIZE);
	for (int i = 0; i < EVAL_PACKED_SIZE; ++i)
		block[i] = static_cast<std::int16_t>(std::lround(static_cast<double>(sum[i]) / count[i]));
	return block;
}

template <typename T>
static void put(std::string* out, T value, bool foreign_order)
{
	char bytes[sizeof(T)];
	std::memcpy(bytes, &value, sizeof bytes);
	if (foreign_order)
		for (size_t i = 0; i < sizeof bytes / 2; ++i) std::swap(bytes[i], bytes[sizeof bytes - 1 - i]);
	out->append(bytes, sizeof bytes);
}

bool eval_file_write(const std::string& path, const EvalWeights& weights, bool foreign_order)
{
	std::string out;
	// 28 header bytes are two magic words, three version words and the 8-byte date. Each packed
	// weight then takes 2 bytes.
	out.reserve(28 + EVAL_N_STAGES * EVAL_PACKED_SIZE * 2);
	put<std::uint32_t>(&out, 0x5645584F, foreign_order); // "VEXO"
	put<std::uint32_t>(&out, 0x4556414C, foreign_order); // "EVAL"
	for (std::uint32_t v : weights.version) put(&out, v, foreign_order);
	put(&out, weights.date, false); // readers ignore it and never swap it
	for (int stage = 0; stage < EVAL_N_STAGES; ++stage)
		for (std::int16_t w : eval_pack_row(weights.row[stage])) put(&out, w, foreign_order);

	FILE* f = std::fopen(path.c_str(), "wb");
	if (f == nullptr) return false;
	const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
	// fclose flushes the buffered data, so a failure there also makes the write fail, even when
	// fwrite reported every byte.
	return std::fclose(f) == 0 && written;
}

static int group_by_name(const std::string& name)
{
	for (int g = 0; g < EVAL_N_GROUPS; ++g)
		if (name == eval_group[g].name) return g;
	return -1;
}

bool eval_weights_read_text(const std::string& path, EvalWeights* weights, std::string* error)
{
	std::ifstream in(path);
	if (!in) {
		*error = "cannot open " + path;
		return false;
	}
	std::string line;
	// n counts every line, skipped ones included, so each message names the real line of the file.
	for (int n = 1; std::getline(in, line); ++n) {
		const auto fail = [&](const std::string& why) {
			*error = path + ":" + std::to_string(n) + ": " + why;
			return false;
		};
		std::istringstream words(line);
		std::string stages, group_name, digits;
		long weight;
		// A blank line gives no first word and is skipped, like a comment. Words after the weight
		// are not checked.
		if (!(words >> stages) || stages[0] == '#') continue;
		if (!(words >> group_name >> digits >> weight)) return fail("expected <stages> <group> <digits> <weight>");
		int first, last;
		char dash;
		std::istringstream range(stages);
		if (!(range >> first)) return fail("bad stage '" + stages + "'");
		last = first;
		// "12" leaves nothing to read after the number, so last stays 12. "20-40" reads '-' and
		// then 40. "12x" and "20-" fail here.
		if (range >> dash && (dash != '-' || !(range >> last))) return fail("bad stage range '" + stages + "'");
		if (first < 0 || last >= EVAL_N_STAGES || first > last) return fail("stages must lie in 0-60");
		const int g = group_by_name(group_name);
		if (g < 0) return fail("unknown group '" + group_name + "'");
		if (digits == "-") digits.clear(); // the bias has no square
		if (static_cast<int>(digits.size()) != eval_group[g].n_squares ||
		    digits.find_first_not_of("012") != std::string::npos)
			return fail("group " + group_name + " needs " + std::to_string(eval_group[g].n_squares) + " digits of 0, 1 or 2");
		if (weight < -32768 || weight > 32767) return fail("weight out of the 16-bit range");
		int d[10];
		for (size_t k = 0; k < digits.size(); ++k) d[k] = digits[k] - '0';
		// The configuration index is taken from the digits, so an own disc, an opponent disc and
		// an empty square map to the group's own numbering.
		const int config = eval_config_from_digits(d, eval_group[g].n_squares);
		// When several lines name the same entry and stage, the last one read wins.
		for (int s = first; s <= last; ++s)
			weights->row[s][eval_group[g].row_offset + config] = static_cast<std::int16_t>(weight);
	}
	return true;
}
