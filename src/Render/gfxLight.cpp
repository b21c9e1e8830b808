/*
 * Creates and sets up light records and adds up the light they throw on mesh vertices or whole
 * faces. Every sum follows one pattern: take the vector or distance from light to target, drop
 * lights beyond their reach, then add intensity minus attenuation times distance, in some routines
 * scaled by the angle to a normal. The arrays of lights, positions and spot directions run in
 * parallel by light index. Reaches must be set before lighting, and a spot's cone through the cone
 * setter.
 */
#include "Render/gfxLight.h"

#include <cstring>

#include "General/stdMath.h"
#include "General/stdPlatform.h"
#include "Render/gfxFace.h"
#include "Render/gfxGeometry.h"

tLight* gfxLight_New() {
    tLight* light = (tLight*)stdPlatform_pHS->memAlloc(sizeof(tLight));
    if (!light) return nullptr;
    // Init leaves the index, falloff and reaches to their owners; start them
    // at 0 rather than at whatever the allocator held.
    memset(light, 0, sizeof(tLight));
    gfxLight_Init(light);
    return light;
}

// Leaves index, falloff and both reaches as they were, so a light already added to a camera keeps
// its reaches. A new light has reaches of 0 and adds nothing to a vertex until they are set, since
// no distance is below 0.
int gfxLight_Init(tLight* light) {
    light->type = LIGHT_TYPE_POINT;
    light->active = 1;
    light->direction = {0.0f, 0.0f, 0.0f};
    light->intensity = 1.0f;
    light->color = 0xFFFFFF;
    light->angleInner = 0.0f;
    light->cosInner = 0.0f;
    light->angleOuter = 0.0f;
    light->cosOuter = 0.0f;
    return 1;
}

void gfxLight_Free(tLight* light) {
    if (light) stdPlatform_pHS->memFree(light);
}

// A light record owns no further memory, so there is nothing to release here.
void gfxLight_FreeEntry(tLight*) {}

void gfxLight_SetSpotCone(tLight* light, float innerAngle, float outerAngle) {
    float s;
    light->angleInner = innerAngle;
    light->angleOuter = outerAngle;
    stdMath_SinCos(innerAngle, &s, &light->cosInner);
    stdMath_SinCos(outerAngle, &s, &light->cosOuter);
    // Turns the span between the two cosines into a 0 to 1 ramp. Cones of 0 and 60 degrees give
    // cosines 1 and 0.5 and a falloff of 2; a vertex at cosine 0.75 then gets 1 - 0.25 * 2 = 0.5
    // of the intensity. With equal angles the division has no finite result, but no cosine can
    // then lie between the two, so the ramp is not used.
    light->falloff = 1.0f / (light->cosInner - light->cosOuter);
}

float gfxLight_LightVertices(tLight** lights, const tVector3* positions,
                             const tVector3* negSpotDirs, uint32_t numLights,
                             const tVector3* normals, const tVector3* vertices,
                             const float* intensities, float* out, uint32_t numVertices,
                             float attenuation) {
    float total = 0.0f;
    for (uint32_t v = 0; v < numVertices; ++v) {
        const tVector3* n = &normals[v];
        // Read before the result for the same vertex is written, so the input and output
        // intensities may be one array.
        float level = intensities[v];
        for (uint32_t l = 0; l < numLights; ++l) {
            // A vertex already at full light takes nothing more.
            if (level == 1.0f) break;
            const tLight* light = lights[l];
            tVector3 d;
            gfxVector_Sub3(&d, &positions[l], &vertices[v]);
            // Squared lengths are compared so that lights out of reach cost no square root.
            if (!(gfxVector_Dot3(&d, &d) < light->reach1 * light->reach1)) continue;
            // The call gives the length from before normalizing, which the attenuation below
            // needs.
            float len = gfxVector_Normalize3InPlace(&d);
            if (light->type <= LIGHT_TYPE_POINT) {
                float nd = gfxVector_Dot3(n, &d);
                // Surfaces facing away take nothing. With intensity 1, attenuation 0.1, length 4
                // and cosine 0.5 this adds 0.5 * (1 - 0.4) = 0.3.
                if (nd > 0.0f) level += nd * (light->intensity - attenuation * len);
            } else {
                const tVector3* a = &negSpotDirs[l];
                // The vector runs from vertex to light, against the beam, so the negated axis
                // gives cosine 1 in the middle of the cone.
                float c = gfxVector_Dot3(a, &d);
                if (c > light->cosOuter) {
                    float i = light->intensity;
                    if (c < light->cosInner)
                        i = i * (1.0f - (light->cosInner - c) * light->falloff);
                    // The spot's term goes with the normal against its axis,
                    // and may darken.
                    level += (i - attenuation * len) * gfxVector_Dot3(n, a);
                }
            }
            if (level > 1.0f) level = 1.0f;
        }
        out[v] = level;
        total += level;
    }
    // Keeps an empty mesh from dividing 0 by 0.
    if (numVertices == 0) return 0.0f;
    return total / (float)numVertices;
}

void gfxLight_LightVerticesNoNormal(tLight** lights, const tVector3* positions, uint32_t numLights,
                                    const tVector3* vertices, const float* intensities, float* out,
                                    uint32_t numVertices, float attenuation) {
    for (uint32_t v = 0; v < numVertices; ++v) {
        float level = intensities[v];
        for (uint32_t l = 0; l < numLights; ++l) {
            const tLight* light = lights[l];
            tVector3 d;
            gfxVector_Sub3(&d, &positions[l], &vertices[v]);
            float dist = gfxVector_Len3(&d);
            if (dist < light->reach2) level += light->intensity - attenuation * dist;
            // Tested after adding, so a level may end above 1.0: 0.9 plus 0.5 is stored as 1.4.
            if (level >= 1.0f) break;
        }
        out[v] = level;
    }
}

float gfxLight_LightFace(tLight** lights, const tVector3* positions, const tVector3*,
                         uint32_t numLights, const tFace* face, const tVector3* normal,
                         const tVector3* vertices, float attenuation) {
    float sum = 0.0f;
    if (face->numVertices == 0) return sum;
    const tVector3* first = &vertices[face->vertexIndices[0]];
    for (uint32_t l = 0; l < numLights; ++l) {
        const tLight* light = lights[l];
        if (light->active) {
            tVector3 d;
            gfxVector_Sub3(&d, &positions[l], first);
            if (gfxVector_Dot3(&d, &d) < light->reach1 * light->reach1) {
                float len = gfxVector_NormalizeFast3InPlace(&d);
                float dn = gfxVector_Dot3(&d, normal);
                // Spots count as point lights here; neither type nor cone is looked at.
                if (dn > 0.0f) sum += dn * (light->intensity - attenuation * len);
            }
        }
        if (sum >= 1.0f) break;
    }
    return sum;
}

float gfxLight_LightFacePlane(tLight** lights, const tVector3* positions, uint32_t numLights,
                              const tFace* face, const tVector3* vertices, float attenuation) {
    float sum = 0.0f;
    if (face->numVertices == 0) return sum;
    const tVector3* first = &vertices[face->vertexIndices[0]];
    for (uint32_t l = 0; l < numLights; ++l) {
        const tLight* light = lights[l];
        if (light->active) {
            // Measured to the plane through the first vertex, which runs on past the face's edges,
            // so how far a light stands to the side makes no difference.
            float dist = gfxGeometry_PlaneDistance(&positions[l], &face->normal, first);
            if (dist < light->reach2) sum += light->intensity - attenuation * dist;
        }
        if (sum >= 1.0f) break;
    }
    return sum;
}
