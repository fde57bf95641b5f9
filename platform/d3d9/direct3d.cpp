#include "platform/d3d9/d3d9.h"

// The software adapter lands in the next commit; until then no adapter is available.
IDirect3D9 *Direct3DCreate9(UINT) { return nullptr; }
