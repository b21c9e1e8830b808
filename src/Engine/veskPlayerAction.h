// What a body does at the controls', the AI's, a puppet marker's or the
// console's word: activating what lies just in front of its eye, jumping,
// and going to a player start.
#pragma once

struct tThing;

// The first scripted surface or thing in front of the eye hears "activate".
void veskPlayerAction_Activate(tThing* thing);
// Scale 1 for a full jump.
void veskPlayerAction_Jump(tThing* thing, float scale);
// Player start n of the player slots.
void veskPlayerAction_MoveToStart(tThing* thing, int n);
// Forgets the last activation (level open).
void veskPlayerAction_Reset();
