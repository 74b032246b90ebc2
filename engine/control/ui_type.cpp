/*
 * Maps protocol names to UIType codes and back through one name table indexed by code. Unknown
 * names give UI_NONE, and unknown codes give an empty name.
 */
#include "engine/control/ui_type.h"

#include <cstring>

// Indexed by the codes of UIType.
static const char* const ui_type_names[] = {"", "cassio", "vexo", "ggs", "gtp", "nboard", "xboard"};

int ui_type_from_name(const char* name)
{
	for (int type = UI_CASSIO; type <= UI_XBOARD; ++type)
		if (std::strcmp(name, ui_type_names[type]) == 0) return type;
	return UI_NONE;
}

const char* ui_type_name(int type)
{
	return type > UI_NONE && type <= UI_XBOARD ? ui_type_names[type] : "";
}
