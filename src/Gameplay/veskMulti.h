// Multiplayer rules, the part a single-player game needs as well: where a
// player respawns.
#pragma once

struct tThing;

// A start slot for the player thing: one of the slots its respawn mask
// leaves, picked at random and passed over while another live player stands
// on it. 0 when the mask leaves none.
int veskMulti_ChooseStartPoint(tThing* thing);
