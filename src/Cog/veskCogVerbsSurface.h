// The surface verb table: the world's surfaces as scripts read and change
// them (adjoins, vertices and their lights, material and cel, the three flag
// words, render modes, extra light, texture slides and cel animations) and
// the world's two sky offsets with their slides.
#pragma once

#include "Cog/veskCog.h"

// Registers the table's verbs into the global table, in their fixed order.
void veskCogVerbsSurface_Register(tCogSymbolTable* globals);
