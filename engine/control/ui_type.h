// Protocol codes, chosen on the command line by name.
#pragma once

enum UIType { UI_NONE = 0, UI_CASSIO = 1, UI_VEXO = 2, UI_GGS = 3, UI_GTP = 4, UI_NBOARD = 5, UI_XBOARD = 6 };

// The code of a protocol name, or UI_NONE for any other word.
int ui_type_from_name(const char* name);
// The name of a protocol code; "" for UI_NONE.
const char* ui_type_name(int type);
