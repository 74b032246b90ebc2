// Weight files of any content and length. The input is a header (the two
// magic words, the version and the date: 28 bytes, possibly short) and a
// pattern that is repeated to a length chosen by the input's first two
// bytes, so that files reaching into and past the weight blocks are tried
// without megabyte inputs.
#include "engine/eval/eval.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	static const std::string path = "/tmp/vexo-fuzz-eval-" + std::to_string(getpid()) + ".dat";
	static const size_t full = 28 + 61 * 228728;
	if (size < 2) return 0;
	const size_t length = (static_cast<size_t>(data[0]) << 8 | data[1]) * (full / 65535 + 1);
	data += 2, size -= 2;
	std::string file(reinterpret_cast<const char*>(data), size < 28 ? size : 28);
	if (size > 28)
		while (file.size() < length) file.append(reinterpret_cast<const char*>(data + 28), size - 28);
	file.resize(std::min(file.size(), length > 28 ? length : file.size()));

	FILE* f = std::fopen(path.c_str(), "wb");
	if (f == nullptr) return 0;
	std::fwrite(file.data(), 1, file.size(), f);
	std::fclose(f);
	EvalWeightTable* table = nullptr;
	std::uint32_t version[3];
	const EvalLoadStatus status = eval_load(path.c_str(), &table, version);
	// Inputs reach 14 MB: each run's file must not outlive it.
	std::remove(path.c_str());
	if ((status == EVAL_LOADED) != (table != nullptr)) __builtin_trap();
	if (status == EVAL_LOADED && file.size() < full) __builtin_trap();
	std::free(table);
	return 0;
}
