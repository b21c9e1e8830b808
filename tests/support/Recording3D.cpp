/*
 * Acts as a 3D driver that draws nothing and keeps what it is asked to do: batches, depth clears,
 * texture uploads and releases. The driver's functions work on the one record set by
 * recording3D_Install, which must outlive its use. Tests then query that record, and `triangles`
 * replays the recorded state changes to tell under which state each triangle was drawn.
 * recording3D_Open640 sets up the memory display and this device together.
 */
#include "Recording3D.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "MemoryDisplay.h"

namespace {

Recording3D* g_r = nullptr;

const t3DDriver kDriver = {
    .startup = []() { return g_r->failStartup ? 0 : 1; },
    .shutdown = nullptr,
    .enumDevices =
        [](t3DDevice* out, int max) {
            int n = std::min((int)g_r->devices.size(), max);
            for (int i = 0; i < n; ++i) out[i] = g_r->devices[i];
            return n;
        },
    .openDevice =
        [](const t3DDevice*, int width, int height, int zBuffer) {
            g_r->open = 1;
            g_r->width = width;
            g_r->height = height;
            g_r->zBuffer = zBuffer;
            return 1;
        },
    .closeDevice = []() { g_r->open = 0; },
    .enumTextureFormats =
        [](t3DTextureFormat* out, int max) {
            int n = std::min((int)g_r->formats.size(), max);
            for (int i = 0; i < n; ++i) out[i] = g_r->formats[i];
            return n;
        },
    .beginScene =
        []() {
            // Batches take their scene number from inScene, which endScene sets back to 0, so a
            // batch executed outside a scene can be told apart.
            g_r->inScene = ++g_r->scenes;
            return 1;
        },
    .endScene =
        []() {
            g_r->inScene = 0;
            return 1;
        },
    .execute =
        [](const t3DBatch* b) {
            // The batch's arrays belong to the caller, so everything is copied before returning.
            Recording3D::Batch out;
            out.vertices.assign(b->vertices, b->vertices + b->numVertices);
            out.instructions.assign(b->instructions, b->instructions + b->numInstructions);
            out.scene = g_r->inScene;
            for (const t3DInstruction& in : out.instructions) {
                // Only the pairs and triangles that instructions refer to are kept, packed in
                // instruction order. The copied instructions still hold their old `first` values,
                // which index the caller's arrays and not these lists.
                if (in.op == STD3D_OP_STATE)
                    out.pairs.insert(out.pairs.end(), b->statePairs + in.first,
                                     b->statePairs + in.first + in.count);
                // Each triangle is three indices, so first 2 and count 4 copy entries 6 to 17.
                if (in.op == STD3D_OP_TRIANGLES)
                    out.triangles.insert(out.triangles.end(), b->triangles + 3 * in.first,
                                         b->triangles + 3 * (in.first + in.count));
            }
            g_r->batches.push_back(out);
            return 1;
        },
    .clearDepth =
        [](const tRect* rect, uint32_t depth) {
            g_r->depthClears.push_back({*rect, depth});
            return 1;
        },
    .createTexture =
        [](int format, int width, int height, const uint16_t* texels, int32_t colorKey,
           uint32_t* texture, uint32_t* handle) {
            // Works as a countdown: set to 2, the next two uploads fail and the third succeeds. A
            // failed upload is not recorded and uses up no texture number.
            if (g_r->outOfMemory > 0) {
                --g_r->outOfMemory;
                return (int)STD3D_UPLOAD_OUT_OF_MEMORY;
            }
            Recording3D::Upload u;
            u.format = format;
            u.width = width;
            u.height = height;
            // Texels are read as width times height 16-bit values with no padding between rows.
            u.texels.assign(texels, texels + (size_t)width * height);
            u.colorKey = colorKey;
            // Numbers go up and are not given out again after a release, so an entry in `uploads`
            // stays tied to one texture.
            u.texture = g_r->nextTexture++;
            g_r->uploads.push_back(u);
            g_r->live.push_back(u.texture);
            *texture = u.texture;
            *handle = u.texture + 1000;
            return (int)STD3D_UPLOAD_OK;
        },
    .releaseTexture =
        [](uint32_t texture) {
            // The release is logged even when the number is not live, so a double release shows up
            // as two entries.
            g_r->releases.push_back(texture);
            g_r->live.erase(std::remove(g_r->live.begin(), g_r->live.end(), texture),
                            g_r->live.end());
        },
    .getTextureMemory = nullptr,
};

} // namespace

std::vector<t3DStatePair> Recording3D::allPairs() const {
    std::vector<t3DStatePair> out;
    for (const Batch& b : batches) out.insert(out.end(), b.pairs.begin(), b.pairs.end());
    return out;
}

// Goes through the pairs of all recorded batches in order, so the latest value wins; -1 means that
// the state was never set.
int64_t Recording3D::lastState(uint32_t state) const {
    int64_t v = -1;
    for (const t3DStatePair& p : allPairs())
        if (p.state == state) v = p.value;
    return v;
}

// Rebuilds each triangle's state by replaying the instructions in order. Batches before
// `fromBatch` give no triangles but are still replayed, because the state they set carries over
// into later ones.
std::vector<Recording3D::Triangle> Recording3D::triangles(size_t fromBatch) const {
    std::vector<Triangle> out;
    uint32_t flags = 0, handle = 0;
    bool blend = false;
    for (size_t bi = 0; bi < batches.size(); ++bi) {
        const Batch& b = batches[bi];
        // The pairs and triangles of each instruction follow one another.
        size_t pair = 0, tri = 0;
        // Running counters are used in place of `in.first`, since the recorded lists are packed.
        // This relies on execute having appended them in this same order.
        for (const t3DInstruction& in : b.instructions) {
            if (in.op == STD3D_OP_STATE) {
                for (int k = 0; k < in.count; ++k, ++pair) {
                    const t3DStatePair& p = b.pairs[pair];
                    auto set = [&](uint32_t bit, bool on) {
                        flags = on ? flags | bit : flags & ~bit;
                    };
                    switch (p.state) {
                    case STD3D_RS_MONOENABLE:
                        set(STD3D_MONO_OFF, p.value == 0);
                        break;
                    case STD3D_RS_ALPHABLENDENABLE:
                        // Kept apart from the flags because the bit it leads to also depends on
                        // the texture blend mode, which may be set before or after it. The two are
                        // combined for each triangle.
                        blend = p.value != 0;
                        break;
                    case STD3D_RS_TEXTUREMAPBLEND:
                        set(STD3D_ALPHA_MODULATE, p.value == 4);
                        break;
                    case STD3D_RS_ZFUNC:
                        set(STD3D_Z_TEST, p.value != STD3D_CMP_ALWAYS);
                        break;
                    case STD3D_RS_ZWRITEENABLE:
                        set(STD3D_Z_WRITE, p.value != 0);
                        break;
                    case STD3D_RS_TEXTUREHANDLE:
                        handle = p.value;
                        break;
                    default:
                        break;
                    }
                }
            }
            if (in.op != STD3D_OP_TRIANGLES) continue;
            for (int k = 0; k < in.count; ++k, ++tri) {
                // The loop header still advances `tri`, so the position in the packed list stays
                // right.
                if (bi < fromBatch) continue;
                Triangle t;
                for (int c = 0; c < 3; ++c) {
                    t.index[c] = b.triangles[3 * tri + c];
                    // An index past the batch's vertices yields a zeroed vertex, while the index
                    // itself is kept in t.index for a test to check.
                    t.v[c] = t.index[c] < b.vertices.size() ? b.vertices[t.index[c]] : t3DVertex{};
                }
                // Blending with modulate-alpha is the keyed state, without
                // it the translucent one.
                t.flags = flags & ~(uint32_t)(STD3D_ALPHA_BLEND | STD3D_ALPHA_MODULATE);
                // At most one of the two bits is set. With blending off neither is, even if
                // modulate-alpha was chosen.
                if (blend)
                    t.flags |=
                        (flags & STD3D_ALPHA_MODULATE) ? STD3D_ALPHA_MODULATE : STD3D_ALPHA_BLEND;
                t.handle = handle;
                t.batch = bi;
                out.push_back(t);
            }
        }
    }
    return out;
}

void recording3D_Install(Recording3D* device) {
    g_r = device;
    std3D_SetDriver(device ? &kDriver : nullptr);
}

// The parameters are the capabilities that tests vary; the rest is fixed, with texture sides from
// 1 to 256. Fields not named here are zero.
t3DDevice recording3D_Device(int alphaTextures, int alphaBlending, int stippled, int squareOnly) {
    t3DDevice d;
    memset(&d, 0, sizeof d);
    d.hardware = 1;
    d.perspectiveTextures = 1;
    d.zBuffer = 1;
    d.transparentTextures = 1;
    d.alphaTextures = alphaTextures;
    d.stippledAlphaOnly = stippled;
    d.alphaBlending = alphaBlending;
    d.squareOnly = squareOnly;
    d.colorModels = 2;
    d.renderDepths = 1 << 4;
    d.zCompareCaps = 0xFF;
    d.minTexWidth = d.minTexHeight = 1;
    d.maxTexWidth = d.maxTexHeight = 256;
    snprintf(d.name, sizeof d.name, "Recorder");
    snprintf(d.description, sizeof d.description, "Recording device");
    return d;
}

// Three 16-bit layouts: 565 without alpha, 5551 with one alpha bit and 4444, the alpha in the
// lowest bits. Each loss is 8 minus the channel's bits, so 5 bits give 3 and 6 give 2; a changed
// bit count needs its loss and shifts changed too.
std::vector<t3DTextureFormat> recording3D_Formats() {
    return {
        {{STDCOLOR_RGB, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3, 0, 0, 0}, 0},
        {{STDCOLOR_RGBA, 16, 5, 5, 5, 11, 6, 1, 3, 3, 3, 1, 0, 7}, 1},
        {{STDCOLOR_RGBA, 16, 4, 4, 4, 12, 8, 4, 4, 4, 4, 4, 0, 4}, 2},
    };
}

// Both drivers are registered before the startup calls that use them. Devices and formats the
// caller has already filled in are kept, and defaults go only into empty lists. Returns 0 as soon
// as a step fails, leaving both records installed, so the caller must keep them alive or remove
// them.
int recording3D_Open640(MemoryDisplay* display, Recording3D* device) {
    display->outputs.push_back(memoryDisplay_Output("Main", {{640, 480}}, 1));
    memoryDisplay_Install(display);
    if (device->devices.empty()) device->devices.push_back(recording3D_Device(1, 0));
    if (device->formats.empty()) device->formats = recording3D_Formats();
    recording3D_Install(device);
    if (!stdDisplay_Startup() || !stdDisplay_OpenDevice(1)) return 0;
    const tDisplayState* st = stdDisplay_GetState();
    int mode = -1;
    // The height is not compared, and the last match wins. Without a match `mode` stays -1 and the
    // function returns 0 before touching the 3D side.
    for (int i = 0; i < st->numModes; ++i)
        if (st->modes[i].format.width == 640 && st->modes[i].format.colorFormat.bpp == 16) mode = i;
    return mode >= 0 && stdDisplay_SetMode(mode, nullptr, 1) && std3D_Startup() &&
           std3D_OpenDevice(0, 1);
}
