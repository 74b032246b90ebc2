// Recorded and mutated Cassio sessions, request by request through the
// protocol's request table: searches, feeding and emptying the tables, and
// bad numbers and boards. The searches get a tenth of a second each, so
// that deep requests parse and run as they came.
#include "engine/protocols/cassio.h"
#include "tests/fuzz/fuzz_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	static UI* ui = fuzz_protocol_start("vexo");
	static std::unique_ptr<CassioEngine> engine = [] {
		std::unique_ptr<CassioEngine> e = cassio_engine_create();
		e->search->options.time = 10;
		e->search->options.time_per_move = true;
		return e;
	}();
	(void)ui;
	options.debug_cassio = true;
	fuzz_protocol_lines(data, size, [](char* cmd, char* param) { return cassio_request(engine.get(), cmd, param); });
	return 0;
}
