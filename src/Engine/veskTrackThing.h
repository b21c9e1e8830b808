// Path movement: doors, lifts and platforms (move type 2) that travel along
// a list of frames, each a position and an orientation. Scripts and the
// network tell such a thing to go to a frame passing every frame between,
// to go straight to a frame, to turn about a pivot or to spin; each frame's
// step moves it with collision through walls, pushing, carrying and being
// stopped by things. It plays its start, moving and stop sounds and tells
// its scripts when it is blocked and when it has arrived.
//
// Frame numbers come from scripts and peers: a number outside the frames
// read is refused, and so is a speed that is not above 0 or not finite.
// A current, next or goal frame of -1 is none.
#pragma once

#include <cstdint>

#include "Render/gfxMatrix.h"

struct tConffileArg;
struct tThing;

// One stop of a path: a position and pitch, yaw, roll in degrees.
struct tPathFrame {
    tVector3 pos;
    tVector3 angles;
};

// Path flags.
enum : uint32_t {
    PATH_MOVING = 0x1,   // along a leg
    PATH_ROTATING = 0x2, //
    PATH_TO_GOAL = 0x4,  // frame by frame to the goal
    PATH_PIVOT = 0x10,   // the rotation turns about a pivot
    PATH_FREE = 0x40,    // a free rotation
    PATH_PAUSED = 0x80,
};

// The move block of a thing of move type 2, in the place of tPhysicsInfo.
struct tPathInfo {
    uint32_t sizeFrames; // "numframes"
    uint32_t numFrames;  // frames read so far
    tPathFrame* frames;  // owned, through the host allocator
    uint32_t flags;
    tVector3 legDirection; // unit direction of the current leg
    float legTime;         // seconds left on it
    float speed;           // units a second
    // The orientation a rotation starts from; its position row is the offset
    // from the pivot for a pivot rotation, else zero.
    tMatrix34 startOrient;
    float rotationRate; // 1 / the rotation's duration in seconds
    tVector3 pivot;
    tVector3 totalRotation;
    tVector3 targetAngles;
    float rotationProgress; // 0..1
    uint32_t blockedTicks;
    int32_t curFrame; // -1 after a pivot or free rotation
    int32_t nextFrame;
    int32_t goalFrame;
    tVector3 moveDisplacement; // what is left of the current move after a hit
    // Where the root node of the keyframes it plays is carried from: its
    // place when a script last played a key on it.
    tVector3 basePos;
};

// The path word ids of the thing-parameter table.
enum { PATHWORD_FRAME = 34, PATHWORD_NUMFRAMES = 35 };

// Travels frame by frame to frame n, turning towards each frame on the way.
void veskTrackThing_MoveToFrame(tThing* thing, int frame, float speed);
// Travels straight to frame n without turning.
void veskTrackThing_SkipToFrame(tThing* thing, int frame, float speed);
// Turns by the rotation about the pivot over the seconds (above 0).
void veskTrackThing_RotatePivot(tThing* thing, const tVector3* pivot, const tVector3* rotation,
                                float secs);
// One revolution of the slowest positive axis; only negative rates do
// nothing.
void veskTrackThing_Rotate(tThing* thing, const tVector3* rates);
// Ends any movement with the stop sound and "arrived".
void veskTrackThing_Stop(tThing* thing);
// 1 when it was moving or rotating and is now paused.
int veskTrackThing_Pause(tThing* thing);
// 1 when it was paused.
int veskTrackThing_Resume(tThing* thing);
// The step of one frame.
void veskTrackThing_Tick(tThing* thing, float secs);
void veskTrackThing_NextLeg(tThing* thing);
// Starts a rotation towards the angles over at least the seconds given.
void veskTrackThing_Step(tThing* thing, const tVector3* angles, float secs);
void veskTrackThing_Arrive(tThing* thing);
void veskTrackThing_Blocked(tThing* thing);
// Starts a leg towards the point: its time, 0 when the point is where the
// thing is (no leg then).
float veskTrackThing_LegTime(tThing* thing, const tVector3* point);
// The other path thing's frames, shifted by the offset turned by each
// frame's angles. 0 when memory runs out.
int veskTrackThing_CopyFrames(tThing* thing, const tThing* other, const tVector3* offset);
// "numframes" and "frame" of a thing or template line: 1 when read.
int veskTrackThing_ParseParams(tConffileArg* arg, tThing* thing, int wordId);
