#include "engine/control/ui_type.h"

#include <cstring>

int ui_type_from_name(const char* name)
{
	static const struct {
		const char* name;
		int type;
	} table[] = {{"cassio", UI_CASSIO}, {"vexo", UI_VEXO}, {"ggs", UI_GGS}, {"gtp", UI_GTP}, {"nboard", UI_NBOARD}, {"xboard", UI_XBOARD}};
	for (const auto& e : table)
		if (std::strcmp(name, e.name) == 0) return e.type;
	return UI_NONE;
}
