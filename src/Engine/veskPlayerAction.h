// Player actions: activating what is in front, jumping, going to a player
// start. Built beside the puppets; only the jump a puppet marker makes is
// declared here so far.
#pragma once

struct tThing;

// Actors and players only; scale 1 for a full jump.
void veskPlayerAction_Jump(tThing* thing, float scale);
