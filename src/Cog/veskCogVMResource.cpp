// The resource pops of the value stack: an index from the stack checked
// against the world whose list it names.
#include "Cog/veskCogVM.h"

#include "Engine/veskMaterial.h"
#include "Engine/veskModel.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSector.h"
#include "Engine/veskServices.h"
#include "Engine/veskSound.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"

tCog* veskCogVM_PopCog(tCog* cog) {
    return veskCog_GetCog(veskCogVM_PopInt(cog));
}

tThing* veskCogVM_PopThing(tCog* cog) {
    return veskThing_GetByIndex(veskCogVM_PopInt(cog));
}

tTemplate* veskCogVM_PopTemplate(tCog* cog) {
    return veskTemplate_GetByIndex(veskCogVM_PopInt(cog));
}

tSound* veskCogVM_PopSound(tCog* cog) {
    return veskSound_GetByIndex(veskCogVM_PopInt(cog));
}

tSector* veskCogVM_PopSector(tCog* cog) {
    return veskSector_GetByIndex(veskCogVM_PopInt(cog));
}

tSurface* veskCogVM_PopSurface(tCog* cog) {
    return veskSurface_GetByIndex(veskCogVM_PopInt(cog));
}

tMaterial* veskCogVM_PopMaterial(tCog* cog) {
    return veskMaterial_GetByIndex(veskCogVM_PopInt(cog));
}

tModel* veskCogVM_PopModel(tCog* cog) {
    return veskModel_GetByIndex(veskCogVM_PopInt(cog));
}

tKeyframe* veskCogVM_PopKeyframe(tCog* cog) {
    return veskPuppet_GetKeyframe(veskCogVM_PopInt(cog));
}

// The AI's records are its own: the current world's count bounds the index,
// the AI finds the record.
tAIClass* veskCogVM_PopAIClass(tCog* cog) {
    int32_t index = veskCogVM_PopInt(cog);
    const tWorld* w = veskWorld_pCurWorld;
    if (!w || index < 0 || (uint32_t)index >= w->numAIClasses) return nullptr;
    return veskServices_Ask(veskServices_cur.ai.classGetByIndex, (tAIClass*)nullptr, (int)index);
}
