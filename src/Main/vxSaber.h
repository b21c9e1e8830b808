// The light-saber blade of a player or saber-bearing thing, kept in its
// game record: a beam from the thing's primary weapon joint (and, asked
// for, its secondary one) that grows and shrinks, flickers, lights its
// owner, and cuts what it sweeps through, at most one spark every 200 ms.
#pragma once

#include <cstdint>

#include "Render/gfxMatrix.h"

struct tRenderThing;
struct tTemplate;
struct tThing;

constexpr float VXSABER_GROW_RATE = 0.3f; // units a second, out and in
constexpr float VXSABER_FULL_LIGHT = 0.6f;
constexpr uint32_t VXSABER_DAMAGE_CLASS = 16;
constexpr int32_t VXSABER_SPARK_MS = 200;
// Frames longer than this are traced in sub-steps of it.
constexpr float VXSABER_STEP_SECS = 0.05f;
// Weapon joints of the puppet class, and the view model's blade node.
constexpr int VXSABER_JOINT_PRIMARY = 3;
constexpr int VXSABER_JOINT_SECONDARY = 4;
constexpr int VXSABER_POV_NODE = 5;
// What a block does: the attacker's sound-class mode and the target's
// puppet submodes.
constexpr int VXSABER_BLOCK_SOUND = 49;
constexpr int VXSABER_BLOCK_SUBMODE_A = 29;
constexpr int VXSABER_BLOCK_SUBMODE_B = 30;
// Actor flags: the target may block; the attacker's blows are never
// blocked; a thing hit gives a wall spark rather than blood.
constexpr uint32_t VXSABER_ACTOR_BLOCKS = 0x2000;
constexpr uint32_t VXSABER_ACTOR_UNBLOCKABLE = 0x80;
constexpr uint32_t VXSABER_ACTOR_NO_BLOOD = 0x100;

// Sets up the thing's blade (it must have a record), keeping the length of
// a blade it has. 1, or 0 when the blade's materials do not load (no blade
// then).
int vxSaber_Setup(tThing* thing, const char* sideMaterial, const char* tipMaterial,
                  float baseRadius, float tipRadius, float fullLength, tTemplate* wallSparks,
                  tTemplate* bloodSparks, tTemplate* saberSparks);
// Releases the blade's render thing and polyline.
void vxSaber_Release(tThing* thing);
// The blade cuts: hit lists, last spark and previous placement cleared.
void vxSaber_Enable(tThing* thing, float damage, float reach, float thirdValue);
void vxSaber_Disable(tThing* thing);
// Growth, light and the traces, from the per-thing tick hook.
void vxSaber_Update(tThing* thing);
// The beam's texture slides by -64..+16 texels, back to 0 every 16 frames.
void vxSaber_Flicker(tRenderThing* blade);
// The local player's blade at the view model's blade node.
void vxSaber_DrawFirstPerson(const tMatrix34* placement);
