// The rasterizers' entry points as the draw list takes them: the program's
// start-up registers this record there, so the renderer reaches the
// rasterizers without including them.
#pragma once

#include "Render/gfxDrawList.h"

const tRasterEntries* rastEntries_Get();
