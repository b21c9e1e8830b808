// The game's own AI instincts, for actors that carry a light-saber:
// "saberfighting" swings one of up to four saber attacks or raises the
// guard, "forcepowers" asks the actor's scripts to use a force power,
// "sabermove" does nothing, and "specialattack" is a charging blow that
// hurts the local player on touch. They live above the AI because they
// work the game records and the blade; start-up adds them to the AI's
// registry before any class file names them.
#pragma once

#include <cstdint>

#include "Ai/veskAIClass.h"

constexpr int VXAI_NUM_INSTINCTS = 4;
constexpr int VXAI_NUM_ATTACKS = 4;
// The script message a chosen force power sends ("user0").
constexpr int VXAI_MSG_USER0 = 27;
// How often saberfighting looks again, and the special attack's blade.
constexpr float VXAI_FIGHT_MS = 500.0f;
constexpr float VXAI_SPECIAL_REACH = 0.3f;
constexpr float VXAI_SPECIAL_SPEED = 4.0f;
constexpr float VXAI_SPECIAL_FADE_SECS = 0.5f;
// Sound-class modes and puppet submodes of the fight.
constexpr int VXAI_SOUND_FIRST_ATTACK = 71; // + the attack
constexpr int VXAI_SOUND_VICTORY = 82;
constexpr int VXAI_SOUND_SPECIAL = 88;
constexpr int VXAI_SOUND_SPECIAL_HIT = 89;
constexpr int VXAI_SUBMODE_VICTORY = 37;
constexpr int VXAI_ARMED_SABER = 2;
// The submode of each attack.
constexpr int VXAI_ATTACK_SUBMODES[VXAI_NUM_ATTACKS] = {8, 18, 9, 10};

// The four registrations, in their order; 1 when all four found a slot.
int vxAI_Startup();

// A random integer 0..n-1 from the project's generator (0 for n of 1 or
// less).
int vxAI_RandomBelow(int n);

// The handlers: (block, its class entry, its state, event bit or 0 for a
// run, the event's argument).
int vxAI_SaberFighting(tAIBlock* block, tAIClassEntry* entry, tAIInstinctState* state,
                       uint32_t event, tAIEventArg arg);
int vxAI_ForcePowers(tAIBlock* block, tAIClassEntry* entry, tAIInstinctState* state, uint32_t event,
                     tAIEventArg arg);
int vxAI_SaberMove(tAIBlock* block, tAIClassEntry* entry, tAIInstinctState* state, uint32_t event,
                   tAIEventArg arg);
int vxAI_SpecialAttack(tAIBlock* block, tAIClassEntry* entry, tAIInstinctState* state,
                       uint32_t event, tAIEventArg arg);
