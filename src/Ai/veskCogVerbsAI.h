// The AI verb table: level scripts read and change an AI actor's mode word,
// give it places to walk to and look at, make it jump, flee or fire at a
// thing, change its class, alignment and interest, set the distractor and
// the alignment priorities that decide whom actors take for enemies, and
// list the things an actor can see. It is the script system's third table,
// set through veskCog_SetVerbTables by the programs that run the AI.
#pragma once

#include "Cog/veskCog.h"

constexpr int COGVERBSAI_VIEW_LIST = 32;
constexpr int COGVERBSAI_PRIORITIES = 10;

// Registers the table's verbs into the global table, in their fixed order.
void veskCogVerbsAI_Register(tCogSymbolTable* globals);
// The verb tables of the script system with this one as its AI table.
tCogVerbTables veskCogVerbsAI_Tables();
// Forgets the things in view: they belong to the level that closes.
void veskCogVerbsAI_ClearView();
// Clears every alignment priority.
void veskCogVerbsAI_ClearPriorities();
// One entry of the alignment priority list, as a save keeps it: in use,
// alignment, priority. Get answers 0 for an index outside the list; Set
// stores the entry and sets the AI's priority again from the whole list.
struct tAlignmentPriority {
    int32_t used;
    float alignment;
    int32_t priority;
};
int veskCogVerbsAI_GetPriority(int i, tAlignmentPriority* out);
int veskCogVerbsAI_SetPriorities(const tAlignmentPriority* list, int count);
