// The sector verb table: the current world's sectors as scripts read and
// change them (tint, extra and ambient light, colormap, thrust, flags, their
// adjoins opened and closed, their geometry) and find them by point.
#pragma once

#include "Cog/veskCog.h"

// Registers the table's verbs into the global table, in their fixed order.
void veskCogVerbsSector_Register(tCogSymbolTable* globals);
