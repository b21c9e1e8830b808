/*
 * Makes, loads, copies, writes and draws clouds of small squares that face the camera.
 * gfxParticle_Init sets up the record and its arrays for gfxParticle_New and the file parser
 * alike, and gfxParticle_FreeEntry takes the arrays down again, also after a failure part way.
 * gfxParticle_Load goes to the hook when one is set, else through gfxParticle_Parse, which expects
 * the line order that gfxParticle_Write puts out. gfxParticle_Draw transforms the whole cloud into
 * one static buffer before it queues the squares, so one draw must end before the next begins.
 */
#include "Render/gfxParticle.h"

#include <cstdio>
#include <cstring>

#include "General/stdConffile.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Render/gfxCamera.h"
#include "Render/gfxClip.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxRender.h"
#include "Render/gfxThing.h"

namespace {

tParticleLoadHook g_loadHook = nullptr;

// The cloud in view space, as drawing transforms it.
tVector3 g_viewPositions[GFXPARTICLE_MAX];

// An empty cloud succeeds with both pointers left null. On failure one array may already hang on
// the cloud; gfxParticle_Init then frees it through gfxParticle_FreeEntry, which works because
// ownsArrays and the null pointers are set before this call.
bool allocArrays(tParticleCloud* cloud, uint32_t count) {
    tHostServices* hs = stdPlatform_pHS;
    if (count == 0) return true;
    cloud->positions = static_cast<tVector3*>(hs->memAlloc(sizeof(tVector3) * count));
    cloud->cels = static_cast<int32_t*>(hs->memAlloc(sizeof(int32_t) * count));
    return cloud->positions && cloud->cels;
}

// Reads the open file into the cloud in a fixed line order, stopping at the first line that does
// not fit. It releases nothing itself: gfxParticle_Parse closes the file and drops the arrays when
// run gives false.
struct Parser {
    const char* name;
    tParticleCloud* cloud;

    bool fail(const char* what) {
        STD_ERROR("Error: Particle cloud '%s' line %d: %s.\n", name, stdConffile_cur.lineNum, what);
        return false;
    }

    bool run() {
        char word[64];
        char material[64];
        float size = 0;
        int32_t lightingMode = 0, count = 0;
        if (!stdConffile_ScanLine(1, " section: %63s", word)) return fail("expected a section");
        // The version line must be there; what it says is not looked at.
        if (!stdConffile_ReadLine()) return fail("expected \"par\"");
        if (!stdConffile_ScanLine(1, " size %f", &size)) return fail("expected \"size\"");
        if (!stdConffile_ScanLine(1, " material %63s", material))
            return fail("expected \"material\"");
        // Loaded before the particles are read, because the cel check below needs the material's
        // cel count.
        tMaterial* mat = gfxMaterial_Load(material, 0, 0);
        if (!mat) return fail("the material does not load");
        if (!stdConffile_ScanLine(1, " lightingmode %d", &lightingMode))
            return fail("expected \"lightingmode\"");
        if (!stdConffile_ScanLine(1, " section: %63s", word)) return fail("expected a section");
        float radius = 0;
        tVector3 offset = {0, 0, 0};
        if (!stdConffile_ScanLine(1, " radius %f", &radius)) return fail("expected \"radius\"");
        if (!stdConffile_ScanLine(3, " insert offset %f %f %f", &offset.x, &offset.y, &offset.z))
            return fail("expected \"insert offset\"");
        if (!stdConffile_ScanLine(1, " vertices %d", &count)) return fail("expected \"vertices\"");
        if (count < 0 || count > GFXPARTICLE_MAX) return fail("more than 256 particles");
        if (!gfxParticle_Init(cloud, count, size, mat, lightingMode, 1))
            return fail("out of memory");
        // Set only now, since gfxParticle_Init puts the radius back to zero.
        cloud->radius = radius;
        cloud->insertOffset = offset;
        for (int32_t i = 0; i < count; ++i) {
            int number = 0;
            tVector3& p = cloud->positions[i];
            int32_t& cel = cloud->cels[i];
            // The leading number must be there but is not used: the order of the lines decides the
            // slot.
            if (!stdConffile_ScanLine(5, " %d: %f %f %f %d", &number, &p.x, &p.y, &p.z, &cel))
                return fail("bad particle");
            // Negative cels pass, and the sign is tested first because the cast would turn -1 into
            // a huge unsigned number. With 4 cels in the material, 0 to 3 are accepted and 4 is
            // refused.
            if (cel >= 0 && (uint32_t)cel >= mat->numCels) return fail("cel outside the material");
        }
        return true;
    }
};

} // namespace

// Passing null brings back loading from files.
tParticleLoadHook gfxParticle_SetLoadHook(tParticleLoadHook hook) {
    tParticleLoadHook old = g_loadHook;
    g_loadHook = hook;
    return old;
}

tParticleCloud* gfxParticle_New(int32_t count, float size, tMaterial* material,
                                int32_t lightingMode, int32_t ownsArrays) {
    if (count < 0 || count > GFXPARTICLE_MAX) return nullptr;
    auto* cloud = static_cast<tParticleCloud*>(stdPlatform_pHS->memAlloc(sizeof(tParticleCloud)));
    if (!cloud) return nullptr;
    // Clears what gfxParticle_Init leaves alone, the name and the insert offset.
    memset(cloud, 0, sizeof *cloud);
    if (!gfxParticle_Init(cloud, count, size, material, lightingMode, ownsArrays)) {
        gfxParticle_Free(cloud);
        return nullptr;
    }
    return cloud;
}

// Overwrites the array pointers without freeing them, so a record that already owns arrays must go
// through gfxParticle_FreeEntry first. A refused count leaves the record untouched. Without
// ownsArrays the count is still stored, and the caller supplies arrays of at least that length,
// which stay the caller's to free.
int gfxParticle_Init(tParticleCloud* cloud, int32_t count, float size, tMaterial* material,
                     int32_t lightingMode, int32_t ownsArrays) {
    // Drawing transforms the positions into a buffer of GFXPARTICLE_MAX.
    if (count < 0 || count > GFXPARTICLE_MAX) return 0;
    cloud->material = material;
    cloud->size = size;
    cloud->halfSize = size * 0.5f;
    cloud->numParticles = (uint32_t)count;
    cloud->lightingMode = lightingMode;
    cloud->radius = 0.0f;
    cloud->ownsArrays = ownsArrays;
    cloud->positions = nullptr;
    cloud->cels = nullptr;
    if (!ownsArrays) return 1;
    if (!allocArrays(cloud, (uint32_t)count)) {
        gfxParticle_FreeEntry(cloud);
        return 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        cloud->positions[i] = {0.0f, 0.0f, 0.0f};
        cloud->cels[i] = -1;
    }
    return 1;
}

// Goes through gfxParticle_New, so a template whose count is beyond GFXPARTICLE_MAX gives null as
// well.
tParticleCloud* gfxParticle_Copy(const tParticleCloud* cloud) {
    tParticleCloud* copy = gfxParticle_New((int32_t)cloud->numParticles, cloud->size,
                                           cloud->material, cloud->lightingMode, 1);
    if (!copy) return nullptr;
    // A template that does not own its arrays may lack them: the copy then
    // keeps its cleared ones.
    if (cloud->positions)
        memcpy(copy->positions, cloud->positions, sizeof(tVector3) * cloud->numParticles);
    if (cloud->cels) memcpy(copy->cels, cloud->cels, sizeof(int32_t) * cloud->numParticles);
    copy->radius = cloud->radius;
    return copy;
}

// Arrays that are not owned are let go of, not freed. The cleared pointers make a second call
// harmless, which gfxParticle_Free relies on after a failed Init or Parse.
void gfxParticle_FreeEntry(tParticleCloud* cloud) {
    tHostServices* hs = stdPlatform_pHS;
    if (cloud->ownsArrays) {
        if (cloud->positions) hs->memFree(cloud->positions);
        if (cloud->cels) hs->memFree(cloud->cels);
    }
    cloud->positions = nullptr;
    cloud->cels = nullptr;
    cloud->numParticles = 0;
}

void gfxParticle_Free(tParticleCloud* cloud) {
    if (!cloud) return;
    gfxParticle_FreeEntry(cloud);
    stdPlatform_pHS->memFree(cloud);
}

int gfxParticle_Parse(const char* name, tParticleCloud* cloud) {
    // Clearing comes first: a failure before gfxParticle_Init then finds null arrays and has
    // nothing to free. Arrays the record held earlier are forgotten here, so they must be released
    // beforehand.
    memset(cloud, 0, sizeof *cloud);
    stdString_Format(cloud->name, sizeof cloud->name, "%s", stdHost_SourceName(name));
    cloud->ownsArrays = 1;
    if (!stdConffile_Open(name)) {
        STD_ERROR("Error: Unable to open particle cloud '%s'.\n", name);
        return 0;
    }
    Parser parser{name, cloud};
    bool ok = parser.run();
    stdConffile_Close();
    if (!ok) gfxParticle_FreeEntry(cloud);
    return ok ? 1 : 0;
}

tParticleCloud* gfxParticle_Load(const char* name) {
    if (g_loadHook) return g_loadHook(name);
    auto* cloud = static_cast<tParticleCloud*>(stdPlatform_pHS->memAlloc(sizeof(tParticleCloud)));
    if (!cloud) {
        STD_ERROR("Error: Unable to allocate memory for particle cloud '%s'.\n", name);
        return nullptr;
    }
    // gfxParticle_Parse clears the fresh memory before anything in it can fail, so
    // gfxParticle_Free never meets stray pointers here.
    if (!gfxParticle_Parse(name, cloud)) {
        gfxParticle_Free(cloud);
        return nullptr;
    }
    return cloud;
}

int gfxParticle_Write(const char* name, const tParticleCloud* cloud, const char* source) {
    // Tested before the file is opened, so that a cloud which cannot be written does not truncate
    // an existing file. An empty cloud may lack its arrays.
    if (!cloud->material || (cloud->numParticles && (!cloud->positions || !cloud->cels))) return 0;
    tHostServices* hs = stdPlatform_pHS;
    stdFile_t f = hs->fileOpen(name, "wt+");
    if (!f) return 0;
    hs->filePrintf(f, "# PAR '%s' created from '%s'\n\n", cloud->name, source ? source : "");
    hs->filePrintf(f, "###############\n");
    hs->filePrintf(f, "SECTION: HEADER\n\n");
    hs->filePrintf(f, "PAR %d.%d\n\n", 1, 0);
    hs->filePrintf(f, "SIZE %.6f\n\n", cloud->size);
    hs->filePrintf(f, "MATERIAL %s\n\n", cloud->material->name);
    hs->filePrintf(f, "LIGHTINGMODE %d\n\n", cloud->lightingMode);
    hs->filePrintf(f, "###############\n");
    hs->filePrintf(f, "SECTION: GEOMETRYDEF\n\n");
    hs->filePrintf(f, "# Object radius\n");
    hs->filePrintf(f, "RADIUS %10.6f\n\n", cloud->radius);
    hs->filePrintf(f, "# Insertion offset\n");
    hs->filePrintf(f, "INSERT OFFSET %10.6f %10.6f %10.6f\n\n", cloud->insertOffset.x,
                   cloud->insertOffset.y, cloud->insertOffset.z);
    hs->filePrintf(f, "VERTICES %u\n\n", cloud->numParticles);
    hs->filePrintf(f, "# num:     x:         y:         z:       cel:\n");
    for (uint32_t i = 0; i < cloud->numParticles; ++i) {
        const tVector3& p = cloud->positions[i];
        hs->filePrintf(f, "  %3u: %10.6f %10.6f %10.6f %d\n", i, p.x, p.y, p.z, cloud->cels[i]);
    }
    hs->filePrintf(f, "\n\n");
    hs->fileClose(f);
    return 1;
}

int gfxParticle_Draw(tRenderThing* thing, const tMatrix34* placement) {
    const tCamera* camera = gfxCamera_pCurCamera;
    const tParticleCloud* cloud = thing->shown.cloud;
    if (!camera || !cloud) return 0;
    const tRenderOptions& o = gfxRender_options;
    tVector3 origin;
    // The sphere is centred on the placement's origin, not on the middle of the particles, so the
    // radius has to reach the furthest particle from there.
    gfxMatrix_TransformPoint(&origin, &placement->pos, &camera->viewMatrix);
    uint32_t clip = (o.modelOptions & RENDER_MODELOPT_THINGSPHERE)
                        ? (uint32_t)gfxClip_SphereInFrustum(camera->frustum, &origin, cloud->radius)
                        : thing->clipState;
    if (clip == CLIP_OUTSIDE) return 0;

    const float m = (o.options & RENDER_OPT_MINLIGHT) ? camera->ambientLight : 0.0f;
    // The cloud's own mode is the ceiling. A minimum light of 1 or more asks for LIGHTING_FULL,
    // one between 0 and 1 for the cloud's mode, and 0 for no more than LIGHTING_NONE; the test
    // that follows lowers the first case to the ceiling.
    int32_t lighting =
        m >= 1.0f  ? LIGHTING_FULL
        : m > 0.0f ? cloud->lightingMode
                   : (cloud->lightingMode < LIGHTING_NONE ? cloud->lightingMode : LIGHTING_NONE);
    if (lighting > cloud->lightingMode) lighting = cloud->lightingMode;

    // Init, New and Parse hold the count to the buffer; a record filled by
    // hand is drawn no further than it.
    uint32_t count = cloud->numParticles;
    if (count > (uint32_t)GFXPARTICLE_MAX) count = GFXPARTICLE_MAX;
    if (!cloud->positions || !cloud->cels) count = 0;
    tMatrix34 toView;
    gfxMatrix_Multiply(&toView, &camera->viewMatrix, placement);
    gfxMatrix_TransformPointList(&toView, cloud->positions, g_viewPositions, count);

    const float h = cloud->halfSize;
    for (uint32_t i = 0; i < count; ++i) {
        tDrawPoly* poly = gfxDrawList_NewPoly();
        // Squares added before the list ran out of room stay queued.
        if (!poly) return 0;
        const tVector3& p = g_viewPositions[i];
        // In view space y is the depth, so a constant y makes the square face the camera: at (2,
        // 10, 1) with h 0.5 it spans x 1.5 to 2.5 and z 0.5 to 1.5. The array has room for more
        // than four corners because clipping works in place and can add some.
        tVector3 square[GFXCLIP_MAX_VERTICES] = {{p.x - h, p.y, p.z - h},
                                                 {p.x + h, p.y, p.z - h},
                                                 {p.x + h, p.y, p.z + h},
                                                 {p.x - h, p.y, p.z + h}};
        // The same clipper whatever the camera's projection.
        uint32_t n = gfxClip_PolyPerspFill(camera->frustum, square, 4);
        if (n < 3) continue;
        camera->projectList(poly->vertices, square, n);
        poly->geometryMode = GEOMETRY_SOLID;
        poly->lightingMode = lighting;
        poly->textureMode = TEXTURE_AFFINE;
        poly->drawFunc = nullptr;
        poly->spanFunc = nullptr;
        poly->material = cloud->material;
        poly->cel = cloud->cels[i];
        poly->minLight = m;
        // Squares carry no light of their own, nor an earlier polygon's: lit,
        // they show the minimum.
        poly->faceLight = 0.0f;
        poly->extraLight = 0.0f;
        poly->faceFlags = 0;
        poly->winding = 0;
        uint32_t format = DRAWPOLY_FORMAT_POSITIONS;
        if (lighting >= LIGHTING_GOURAUD) {
            // Counted by n, since clipping may have left more or fewer corners than four.
            for (uint32_t k = 0; k < n; ++k) poly->intensities[k] = 0.0f;
            format |= DRAWPOLY_FORMAT_INTENSITIES;
        }
        gfxDrawList_AddPoly(0, n, format);
    }
    return 1;
}
