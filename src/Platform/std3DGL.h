// The 3-D device's back end over OpenGL 2.1 (compatibility profile), with a
// context of its own on the display's window. It draws into an offscreen
// frame of the mode's size: a scene starts from the display's back buffer
// and ends by reading the frame back into it, so that 2-D drawing before and
// after the scene, presenting and screenshots all see one picture.
//
// Pre-transformed vertices are drawn through an orthographic projection of
// the frame with w = 1/rhw, so texturing stays perspective-correct; depth is
// the inverse depth, compared "greater" against a clear to 0.
#pragma once

struct t3DDriver;

// The back end's record; the back ends' start-up (stdBackEnds) registers it
// with std3D_SetDriver.
const t3DDriver* std3DGL_GetDriver();

// Where the OpenGL entry points are looked up: SDL's loader, unless a test
// puts another in (null puts SDL's back). A device whose entry point is
// missing does not open, and the error names the function.
using std3DGL_ProcLookup = void* (*)(const char* name);
void std3DGL_SetProcLookup(std3DGL_ProcLookup lookup);
