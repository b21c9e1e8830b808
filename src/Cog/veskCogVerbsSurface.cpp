// The surface verbs. Each pops its arguments last first and pushes at most
// one result.
#include "Cog/veskCogVerbsSurface.h"

#include "Cog/veskCogVM.h"
#include "Engine/veskSurface.h"
#include "Render/gfxMaterial.h"

namespace {

void verbGetWallCel(tCog* cog) {
    const tSurface* s = veskCogVM_PopSurface(cog);
    veskCogVM_PushInt(cog, s && s->face.material ? s->face.cel : -1);
}

// -1 (the material's own cel) up to its last cel; the previous cel, or -1
// for a refused one.
void verbSetWallCel(tCog* cog) {
    const int32_t cel = veskCogVM_PopInt(cog);
    tSurface* s = veskCogVM_PopSurface(cog);
    if (!s || !s->face.material || cel < -1 || cel >= (int32_t)s->face.material->numCels) {
        veskCogVM_PushInt(cog, -1);
        return;
    }
    veskCogVM_PushInt(cog, s->face.cel);
    s->face.cel = cel;
    if (veskCog_Syncs(cog)) veskSurface_MarkChanged(s);
}

struct Verb {
    const char* name;
    tCogVerbFunc func;
};

// In the table's registration order.
constexpr Verb kVerbs[] = {
    {"getwallcel", verbGetWallCel},
    {"setwallcel", verbSetWallCel},
};

} // namespace

void veskCogVerbsSurface_Register(tCogSymbolTable* globals) {
    for (const Verb& v : kVerbs) veskCog_RegisterVerb(globals, v.func, v.name);
}
