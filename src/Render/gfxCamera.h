// Cameras: the projection from view space to canvas pixels, the view frustum
// derived from the canvas, field of view and aspect, and the list of lights
// of the current frame. View space: x right, y depth away from the viewer,
// z up. Canvas space: x right, y down, in pixels. Every drawer reads the
// current camera, never one handed to it.
#pragma once

#include <cstdint>

#include "Render/gfxMatrix.h"

struct tCanvas;
struct tLight;

constexpr uint32_t GFXCAMERA_MAX_LIGHTS = 64;

enum {
    PROJECT_ORTHO = 0,
    PROJECT_PERSPECTIVE = 1,
};

struct tFrustum {
    uint32_t farFlag; // non-zero: depths beyond farDist are outside
    float nearDist;
    float farDist;
    // Orthographic bounds in view units.
    float orthoLeft;
    float orthoTop;
    float orthoRight;
    float orthoBottom;
    // Perspective edges as slopes through the eye: x / y or z / y.
    float topSlope;
    float bottomSlope;
    float leftSlope;
    float rightSlope;
    // The top and left edges one pixel further out, for filled polygons.
    float topSlopeWide;
    float leftSlopeWide;
};

typedef void (*tProjectFunc)(tVector3* out, const tVector3* in);
typedef void (*tProjectListFunc)(tVector3* out, const tVector3* in, uint32_t count);

struct tCamera {
    uint32_t projectType;
    tCanvas* canvas;      // not owned
    tMatrix34 viewMatrix; // world to view
    float fov;            // horizontal, degrees, 5..179
    float focalLength;    // pixels per unit at depth 1; 0 when orthographic
    float aspect;         // vertical scale of view z
    float projScale;      // pixels per unit of the orthographic projection
    tFrustum* frustum;    // owned
    tProjectFunc project; // canvas x, canvas y, depth of one view-space point
    tProjectListFunc projectList;
    float ambientLight;
    uint32_t numLights;
    tLight* lights[GFXCAMERA_MAX_LIGHTS]; // not owned
    tVector3 lightPositions[GFXCAMERA_MAX_LIGHTS];
    float attenuation1; // gives a light's first reach, and the loss per unit of distance
    float attenuation2; // gives its second reach
};

// The current camera, null until one is set, and its world placement and
// pitch, yaw and roll as last given to gfxCamera_SetViewMatrix.
extern tCamera* gfxCamera_pCurCamera;
extern tMatrix34 gfxCamera_camMatrix;
extern tVector3 gfxCamera_camAngles;

tCamera* gfxCamera_New(float fov, uint32_t farFlag, float nearDist, float farDist, float aspect);
int gfxCamera_Init(tCamera* camera, float fov, uint32_t farFlag, float nearDist, float farDist,
                   float aspect);
void gfxCamera_Free(tCamera* camera);
void gfxCamera_FreeEntry(tCamera* camera);
int gfxCamera_SetCanvas(tCamera* camera, tCanvas* canvas);
int gfxCamera_SetCurrent(tCamera* camera);
int gfxCamera_SetFOV(tCamera* camera, float degrees);
int gfxCamera_SetProjection(tCamera* camera, uint32_t type);
int gfxCamera_SetProjScale(tCamera* camera, float scale);
int gfxCamera_SetAspect(tCamera* camera, float aspect);
int gfxCamera_BuildFrustum(tCamera* camera);
// A frustum narrowed to a canvas rectangle (an adjoin's on-screen bounds).
int gfxCamera_BuildRectFrustum(tCamera* camera, tFrustum* frustum, int32_t x1, int32_t y1,
                               int32_t x2, int32_t y2);
void gfxCamera_SetViewMatrix(const tMatrix34* placement);
void gfxCamera_SetAmbientLight(tCamera* camera, float level);
void gfxCamera_SetAttenuation(tCamera* camera, float attenuation1, float attenuation2);
int gfxCamera_AddLight(tCamera* camera, tLight* light, const tVector3* position);
int gfxCamera_ClearLights(tCamera* camera);
// Frame begin: with RENDER_OPT_CLEARZ and a current camera whose canvas has
// CANVAS_FLAG_ZBUFFER, clears the 3-D device's z-buffer, or the canvas's
// depth buffer to 0 (over its clip rectangle when that was given). Never the
// colour buffer.
void gfxCamera_ClearCanvas();
float gfxCamera_GetMipScale();
void gfxCamera_SetMipScale(float scale);

// The projections, on the current camera. The Unit forms serve an aspect of
// exactly 1. None tests the depth: project only points clipped to the near
// plane.
void gfxCamera_OrthoProject(tVector3* out, const tVector3* in);
void gfxCamera_OrthoProjectList(tVector3* out, const tVector3* in, uint32_t count);
void gfxCamera_OrthoProjectUnit(tVector3* out, const tVector3* in);
void gfxCamera_OrthoProjectListUnit(tVector3* out, const tVector3* in, uint32_t count);
void gfxCamera_PerspProject(tVector3* out, const tVector3* in);
void gfxCamera_PerspProjectList(tVector3* out, const tVector3* in, uint32_t count);
void gfxCamera_PerspProjectUnit(tVector3* out, const tVector3* in);
void gfxCamera_PerspProjectListUnit(tVector3* out, const tVector3* in, uint32_t count);
