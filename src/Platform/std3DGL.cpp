/*
 * Draws 3D batches with OpenGL 2.1 into an offscreen frame and hands the result to the display's
 * 16-bit back buffer. Opening the device makes the context, fills the function table gl and builds
 * the frame; a scene then copies the back buffer into the frame, runs batches of states, vertices
 * and triangles over it, and reads the frame back. The functions share the one device g_dev, and
 * those that draw or handle textures first make its context current. Render states last from batch
 * to batch and from scene to scene. The functions reach the caller through the table kDriver.
 */
#include "Platform/std3DGL.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstring>

#include "General/std3D.h"
#include "General/stdDisplay.h"
#include "General/stdPlatform.h"
#include "Platform/stdDisplaySdl.h"

namespace {

// The entry points, looked up through SDL so that nothing links OpenGL.
#define GL_FUNCTIONS(X)                                                                            \
    X(void, Viewport, (GLint, GLint, GLsizei, GLsizei))                                            \
    X(void, MatrixMode, (GLenum))                                                                  \
    X(void, LoadIdentity, ())                                                                      \
    X(void, Ortho, (GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble))                   \
    X(void, Enable, (GLenum))                                                                      \
    X(void, Disable, (GLenum))                                                                     \
    X(void, BlendFunc, (GLenum, GLenum))                                                           \
    X(void, DepthFunc, (GLenum))                                                                   \
    X(void, DepthMask, (GLboolean))                                                                \
    X(void, AlphaFunc, (GLenum, GLclampf))                                                         \
    X(void, ShadeModel, (GLenum))                                                                  \
    X(void, TexEnvi, (GLenum, GLenum, GLint))                                                      \
    X(void, GenTextures, (GLsizei, GLuint*))                                                       \
    X(void, DeleteTextures, (GLsizei, const GLuint*))                                              \
    X(void, BindTexture, (GLenum, GLuint))                                                         \
    X(void, TexImage2D,                                                                            \
      (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*))                \
    X(void, TexSubImage2D,                                                                         \
      (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*))                \
    X(void, TexParameteri, (GLenum, GLenum, GLint))                                                \
    X(void, PixelStorei, (GLenum, GLint))                                                          \
    X(void, ReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))                   \
    X(void, Clear, (GLbitfield))                                                                   \
    X(void, ClearDepth, (GLclampd))                                                                \
    X(void, Scissor, (GLint, GLint, GLsizei, GLsizei))                                             \
    X(GLenum, GetError, ())                                                                        \
    X(const GLubyte*, GetString, (GLenum))                                                         \
    X(void, EnableClientState, (GLenum))                                                           \
    X(void, DisableClientState, (GLenum))                                                          \
    X(void, VertexPointer, (GLint, GLenum, GLsizei, const void*))                                  \
    X(void, ColorPointer, (GLint, GLenum, GLsizei, const void*))                                   \
    X(void, TexCoordPointer, (GLint, GLenum, GLsizei, const void*))                                \
    X(void, DrawElements, (GLenum, GLsizei, GLenum, const void*))                                  \
    X(void, DrawArrays, (GLenum, GLint, GLsizei))                                                  \
    X(void, Fogi, (GLenum, GLint))                                                                 \
    X(void, Fogf, (GLenum, GLfloat))                                                               \
    X(void, Fogfv, (GLenum, const GLfloat*))                                                       \
    X(void, PushAttrib, (GLbitfield))                                                              \
    X(void, PopAttrib, ())                                                                         \
    X(void, PushClientAttrib, (GLbitfield))                                                        \
    X(void, PopClientAttrib, ())                                                                   \
    X(void, Hint, (GLenum, GLenum))

// Frame buffer objects: the names of OpenGL 3.0 and of the extension.
#define FBO_FUNCTIONS(X)                                                                           \
    X(void, GenFramebuffers, (GLsizei, GLuint*))                                                   \
    X(void, DeleteFramebuffers, (GLsizei, const GLuint*))                                          \
    X(void, BindFramebuffer, (GLenum, GLuint))                                                     \
    X(void, GenRenderbuffers, (GLsizei, GLuint*))                                                  \
    X(void, DeleteRenderbuffers, (GLsizei, const GLuint*))                                         \
    X(void, BindRenderbuffer, (GLenum, GLuint))                                                    \
    X(void, RenderbufferStorage, (GLenum, GLenum, GLsizei, GLsizei))                               \
    X(void, FramebufferRenderbuffer, (GLenum, GLenum, GLenum, GLuint))                             \
    X(GLenum, CheckFramebufferStatus, (GLenum))

// One function pointer for each entry of the two lists: X(void, Clear, (GLbitfield)) becomes a
// member Clear, called as gl.Clear(...). The members are null until loadFunctions has run, which
// needs an open context. A new OpenGL call needs its line in a list first.
struct Gl {
#define DECLARE(ret, name, args) ret(APIENTRY* name) args;
    GL_FUNCTIONS(DECLARE)
    FBO_FUNCTIONS(DECLARE)
#undef DECLARE
};

Gl gl;

constexpr GLenum kFramebuffer = 0x8D40;      // GL_FRAMEBUFFER
constexpr GLenum kRenderbuffer = 0x8D41;     // GL_RENDERBUFFER
constexpr GLenum kColorAttachment = 0x8CE0;  // GL_COLOR_ATTACHMENT0
constexpr GLenum kDepthAttachment = 0x8D00;  // GL_DEPTH_ATTACHMENT
constexpr GLenum kFramebufferDone = 0x8CD5;  // GL_FRAMEBUFFER_COMPLETE
constexpr GLenum kDepthComponent24 = 0x81A6; // GL_DEPTH_COMPONENT24
constexpr GLenum kDepthClamp = 0x864F;       // GL_DEPTH_CLAMP

// Texture formats by their number: 5-6-5, 5-5-5-1, 4-4-4-4.
enum { kFormat565 = 0, kFormat5551 = 1, kFormat4444 = 2 };

// Taken from memAlloc and cleared with memset, so no constructor runs and the members must stay
// plain data. OpenGL keeps the addresses of the vertex arrays below from glOpenDevice on, so the
// structure must not move while the device is open.
struct GlDevice {
    SDL_GLContext context;
    SDL_Window* window;
    int width, height;
    int rgb555; // the mode's pixels are 5-5-5
    GLuint framebuffer, colorBuffer, depthBuffer, screenTexture;
    // One frame of width * height pixels without gaps, bottom row first, as glReadPixels delivers
    // it.
    uint16_t* readback;

    // State the batches set.
    GLuint texture; // 0: none
    // OpenGL keeps filters per texture, while here they are states of the device; bindTexture
    // carries them over to the texture in force.
    GLint magFilter, minFilter;
    int mono;
    // Both factors are kept because they arrive as two separate states, but OpenGL takes them in
    // one call.
    uint32_t srcBlend, destBlend;

    // The batch's vertices as OpenGL takes them.
    float positions[STD3D_DEFAULT_VERTEX_LIMIT][4];
    uint8_t colors[STD3D_DEFAULT_VERTEX_LIMIT][4];
    uint8_t monoColors[STD3D_DEFAULT_VERTEX_LIMIT][4];
    float texCoords[STD3D_DEFAULT_VERTEX_LIMIT][2];
    // How many entries of the arrays hold vertices; drawTriangles checks its indices against this.
    // It stands until the next processing instruction.
    int processed;
};

GlDevice* g_dev = nullptr;
std3DGL_ProcLookup g_lookup = nullptr;

void* lookup(const char* name) {
    return g_lookup ? g_lookup(name) : SDL_GL_GetProcAddress(name);
}

// Every entry point; the name of the first one missing, or null.
const char* loadFunctions() {
#define LOAD(ret, name, args)                                                                      \
    gl.name = reinterpret_cast<ret(APIENTRY*) args>(lookup("gl" #name));                           \
    if (!gl.name) return "gl" #name;
    // The device's context must be current by now, since on some platforms the addresses SDL
    // returns belong to the current context.
    GL_FUNCTIONS(LOAD)
#undef LOAD
#define LOAD_FBO(ret, name, args)                                                                  \
    gl.name = reinterpret_cast<ret(APIENTRY*) args>(lookup("gl" #name));                           \
    if (!gl.name) gl.name = reinterpret_cast<ret(APIENTRY*) args>(lookup("gl" #name "EXT"));       \
    if (!gl.name) return "gl" #name;
    FBO_FUNCTIONS(LOAD_FBO)
#undef LOAD_FBO
    return nullptr;
}

// Switches only when another context is current, so that repeated calls within a scene stay cheap.
// False without a device, which is how the driver functions refuse to work before opening or after
// closing.
bool makeCurrent() {
    if (!g_dev) return false;
    if (SDL_GL_GetCurrentContext() != g_dev->context &&
        SDL_GL_MakeCurrent(g_dev->window, g_dev->context) != 0)
        return false;
    return true;
}

// A value without a case gives GL_ONE; STD3D_BLEND_ONE has no case by name and relies on that.
GLenum blendFactor(uint32_t v) {
    switch (v) {
    case STD3D_BLEND_ZERO:
        return GL_ZERO;
    case STD3D_BLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case STD3D_BLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case 3:
        return GL_SRC_COLOR;
    case 4:
        return GL_ONE_MINUS_SRC_COLOR;
    case 7:
        return GL_DST_ALPHA;
    case 8:
        return GL_ONE_MINUS_DST_ALPHA;
    case 9:
        return GL_DST_COLOR;
    case 10:
        return GL_ONE_MINUS_DST_COLOR;
    default:
        return GL_ONE;
    }
}

// OpenGL numbers its eight comparisons in a row from GL_NEVER, in the same order as the values 1
// to 8 here: 1 gives GL_NEVER, 5 gives GL_NEVER + 4 = GL_GREATER, 8 gives GL_ALWAYS. A value
// outside the range lets everything pass.
GLenum compareFunc(uint32_t v) {
    return (v >= 1 && v <= 8) ? (GLenum)(GL_NEVER + v - 1) : GL_ALWAYS;
}

// The frame's pixels as OpenGL names them.
void frameLayout(GLenum* format, GLenum* type) {
    // Both upload and readback use this pair, so pixels come back in the layout they went in with.
    // In the 5-5-5 case the reversed type puts the alpha bit at bit 15 and blue in the low five
    // bits.
    if (g_dev->rgb555) {
        *format = GL_BGRA;
        *type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
    } else {
        *format = GL_RGB;
        *type = GL_UNSIGNED_SHORT_5_6_5;
    }
}

// Puts the device's texture and filters in force. It has to run again after other code has bound a
// texture, as glBeginScene and glCreateTexture do. Without a texture, texturing is switched off
// and the vertex colours are drawn alone.
void bindTexture() {
    if (!g_dev->texture) {
        gl.Disable(GL_TEXTURE_2D);
        return;
    }
    gl.Enable(GL_TEXTURE_2D);
    gl.BindTexture(GL_TEXTURE_2D, g_dev->texture);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, g_dev->magFilter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, g_dev->minFilter);
}

// Applies one state at once. Texture, filters, blend factors and the mono flag are also remembered
// in g_dev; the others live in the OpenGL context alone, which is why glBeginScene has to save and
// restore its attributes.
void setState(uint32_t state, uint32_t value) {
    switch (state) {
    case STD3D_RS_TEXTUREHANDLE:
        // The value is the handle from glCreateTexture, which is the OpenGL texture name itself.
        g_dev->texture = value;
        bindTexture();
        break;
    case STD3D_RS_TEXTUREPERSPECTIVE:
        gl.Hint(GL_PERSPECTIVE_CORRECTION_HINT, value ? GL_NICEST : GL_FASTEST);
        break;
    case STD3D_RS_TEXTUREMAG:
    case STD3D_RS_TEXTUREMIN:
        (state == STD3D_RS_TEXTUREMAG ? g_dev->magFilter : g_dev->minFilter) =
            value == 2 ? GL_LINEAR : GL_NEAREST;
        // Binding again is what passes the new filter to the texture already in force.
        bindTexture();
        break;
    case STD3D_RS_ALPHABLENDENABLE:
        value ? gl.Enable(GL_BLEND) : gl.Disable(GL_BLEND);
        break;
    case STD3D_RS_SRCBLEND:
    case STD3D_RS_DESTBLEND:
        (state == STD3D_RS_SRCBLEND ? g_dev->srcBlend : g_dev->destBlend) = value;
        gl.BlendFunc(blendFactor(g_dev->srcBlend), blendFactor(g_dev->destBlend));
        break;
    case STD3D_RS_ALPHATESTENABLE:
        value ? gl.Enable(GL_ALPHA_TEST) : gl.Disable(GL_ALPHA_TEST);
        break;
    case STD3D_RS_ALPHAFUNC:
        // The reference is fixed at 0, so with comparison 5 (GL_GREATER) fragments of alpha 0 are
        // dropped, such as those of colour-keyed texels.
        gl.AlphaFunc(compareFunc(value), 0.0f);
        break;
    case STD3D_RS_SHADEMODE:
        gl.ShadeModel(value == 1 ? GL_FLAT : GL_SMOOTH);
        break;
    case STD3D_RS_MONOENABLE:
        // Nothing is told to OpenGL; drawTriangles picks the colour array by this flag, so the
        // change holds from the next triangles on.
        g_dev->mono = value != 0;
        break;
    case STD3D_RS_FOGENABLE:
        value ? gl.Enable(GL_FOG) : gl.Disable(GL_FOG);
        break;
    case STD3D_RS_FOGCOLOR: {
        // The colour comes as 0xRRGGBB in the low 24 bits: 0xFF8000 gives 1.0, 128 / 255 = 0.502
        // and 0.0.
        const GLfloat c[4] = {((value >> 16) & 255) / 255.0f, ((value >> 8) & 255) / 255.0f,
                              (value & 255) / 255.0f, 1.0f};
        gl.Fogfv(GL_FOG_COLOR, c);
        break;
    }
    case STD3D_RS_FOGTABLEMODE:
        // Linear whatever the value. OpenGL starts out with exponential fog, which ignores the
        // start and end set below.
        gl.Fogi(GL_FOG_MODE, GL_LINEAR);
        break;
    case STD3D_RS_FOGTABLESTART:
    case STD3D_RS_FOGTABLEEND: {
        // The range words are floats handed on as they are.
        float f;
        // The bits are copied and not converted: 0x3F800000 is 1.0f, not a number near a billion.
        memcpy(&f, &value, 4);
        gl.Fogf(state == STD3D_RS_FOGTABLESTART ? GL_FOG_START : GL_FOG_END, f);
        break;
    }
    case STD3D_RS_DITHERENABLE:
        value ? gl.Enable(GL_DITHER) : gl.Disable(GL_DITHER);
        break;
    case STD3D_RS_ZENABLE:
        // With the test off OpenGL writes no depth either, whatever STD3D_RS_ZWRITEENABLE says.
        value ? gl.Enable(GL_DEPTH_TEST) : gl.Disable(GL_DEPTH_TEST);
        break;
    case STD3D_RS_ZWRITEENABLE:
        gl.DepthMask(value ? GL_TRUE : GL_FALSE);
        break;
    case STD3D_RS_ZFUNC:
        gl.DepthFunc(compareFunc(value));
        break;
    case STD3D_RS_CULLMODE:
        // Off for each value, so triangles of both windings are drawn.
        gl.Disable(GL_CULL_FACE);
        break;
    default:
        // Sub-pixel accuracy, wrapping, stippling, specular, fill mode and
        // anti-aliasing have nothing to set here.
        break;
    }
}

// A batch puts pixel centres at whole coordinates, and an edge through a
// centre takes the pixel when it is a top or left edge. OpenGL's centres are
// half a pixel further on, and its rule for a sample on an edge is its own
// (Mesa's leaves out the top edges, its rows running upward): the vertices
// sit a 64th of a pixel up and left of the centres, so that no edge runs
// through one. More than the sub-pixel precision of any rasterizer, less
// than a difference anyone sees.
constexpr float kCentre = 0.5f - 1.0f / 64.0f;

// The batch's vertices, w = 1/rhw.
void processVertices(const t3DVertex* v, int count) {
    // The arrays in GlDevice hold no more than this. Triangles that use a vertex beyond the cut
    // are refused by drawTriangles.
    if (count > STD3D_DEFAULT_VERTEX_LIMIT) count = STD3D_DEFAULT_VERTEX_LIMIT;
    for (int i = 0; i < count; ++i) {
        // The positions are already on the screen, so they are multiplied by w and OpenGL's
        // division by w brings them back, while the texture coordinates get interpolated in
        // perspective. For x = 100 and rhw = 0.25, w is 4 and p[0] is 100.484375 * 4 = 401.9375,
        // which divides back to 100.484375. An rhw of 0 or less gets w = 1, which avoids a
        // division by zero.
        const float w = v[i].rhw > 0.0f ? 1.0f / v[i].rhw : 1.0f;
        float* p = g_dev->positions[i];
        p[0] = (v[i].x + kCentre) * w;
        p[1] = (v[i].y + kCentre) * w;
        p[2] = v[i].z * w;
        p[3] = w;
        // The colour word is 0xAARRGGBB, and OpenGL takes the bytes as red, green, blue, alpha:
        // 0x80FF4000 becomes FF, 40, 00, 80.
        const uint32_t c = v[i].color;
        uint8_t* rgba = g_dev->colors[i];
        rgba[0] = (uint8_t)(c >> 16);
        rgba[1] = (uint8_t)(c >> 8);
        rgba[2] = (uint8_t)c;
        rgba[3] = (uint8_t)(c >> 24);
        // Mono lighting takes the intensity from the blue channel.
        uint8_t* mono = g_dev->monoColors[i];
        mono[0] = mono[1] = mono[2] = (uint8_t)c;
        mono[3] = (uint8_t)(c >> 24);
        g_dev->texCoords[i][0] = v[i].u;
        g_dev->texCoords[i][1] = v[i].v;
    }
    g_dev->processed = count;
}

// Draws count triangles of three indices each from the vertices processed last. One index out of
// range drops the whole run, not just its triangle.
void drawTriangles(const uint16_t* indices, int count) {
    // Vertex numbers beyond the processed vertices would read past them.
    for (int i = 0; i < count * 3; ++i)
        if (indices[i] >= g_dev->processed) return;
    // Chosen at each draw because the mono flag can change between two instructions; positions and
    // texture coordinates keep the pointers set in glOpenDevice. The arrays are read during the
    // draw call, so the next processing may overwrite them.
    gl.ColorPointer(4, GL_UNSIGNED_BYTE, 0, g_dev->mono ? g_dev->monoColors : g_dev->colors);
    gl.DrawElements(GL_TRIANGLES, count * 3, GL_UNSIGNED_SHORT, indices);
}

// The OpenGL objects go first, while their context still exists, then the context, then the
// memory. g_dev is freed last because the other pointers are read from it; setting it to null lets
// glOpenDevice succeed again.
void destroyDevice() {
    if (!g_dev) return;
    if (makeCurrent()) {
        gl.BindFramebuffer(kFramebuffer, 0);
        if (g_dev->framebuffer) gl.DeleteFramebuffers(1, &g_dev->framebuffer);
        if (g_dev->colorBuffer) gl.DeleteRenderbuffers(1, &g_dev->colorBuffer);
        if (g_dev->depthBuffer) gl.DeleteRenderbuffers(1, &g_dev->depthBuffer);
        if (g_dev->screenTexture) gl.DeleteTextures(1, &g_dev->screenTexture);
    }
    if (g_dev->context) SDL_GL_DeleteContext(g_dev->context);
    if (g_dev->readback) stdPlatform_pHS->memFree(g_dev->readback);
    stdPlatform_pHS->memFree(g_dev);
    g_dev = nullptr;
}

// ---------------------------------------------------------------------------

int glStartup() {
    return stdDisplaySdl_HasGL();
}

// Reports a single device, or none when there is no room for it. The abilities are fixed figures,
// not asked of OpenGL, so no context is needed for listing them.
int glEnumDevices(t3DDevice* out, int max) {
    if (max < 1) return 0;
    t3DDevice& d = out[0];
    memset(&d, 0, sizeof d);
    d.hardware = 1;
    d.perspectiveTextures = 1;
    d.zBuffer = 1;
    d.transparentTextures = 1;
    d.alphaTextures = 1;
    d.stippledAlphaOnly = 0;
    d.alphaBlending = 1;
    d.squareOnly = 0;
    d.colorModels = 2;
    d.renderDepths = 1 << 4;
    d.zCompareCaps = 0xFF;
    d.minTexWidth = d.minTexHeight = 1;
    d.maxTexWidth = d.maxTexHeight = 256;
    snprintf(d.name, sizeof d.name, "OpenGL");
    snprintf(d.description, sizeof d.description, "OpenGL 2.1 on the display's window");
    static const uint8_t guid[16] = {'O',  'R',  'V',  'N',  'G',  'L',  '2',  '1',
                                     0x3D, 0xDE, 0x71, 0xCE, 0x00, 0x00, 0x00, 0x01};
    memcpy(d.guid, guid, 16);
    return 1;
}

// Opens the one device in four stages: checks on the display, the context with its functions, the
// offscreen frame, and the OpenGL state that stays the same for as long as the device is open. The
// size has to match the back buffer's, or glBeginScene and glEndScene will return 0.
int glOpenDevice(const t3DDevice*, int width, int height, int zBuffer) {
    (void)zBuffer; // the frame always has a depth buffer; the states decide its use
    if (g_dev) return 0;
    const tDisplayState* display = stdDisplay_GetState();
    if (!display->modeSet || display->mode->format.colorFormat.bpp != 16) return 0;
    SDL_Window* window = stdDisplaySdl_GetWindow();
    // SDL can make an OpenGL context only on a window created with this flag.
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) return 0;

    g_dev = static_cast<GlDevice*>(stdPlatform_pHS->memAlloc(sizeof(GlDevice)));
    if (!g_dev) return 0;
    // The zeros count: no texture in force, mono off, and processed = 0, with which drawTriangles
    // refuses triangles until vertices have come.
    memset(g_dev, 0, sizeof *g_dev);
    g_dev->window = window;
    g_dev->width = width;
    g_dev->height = height;
    // Five green bits mean 5-5-5; another count is treated as 5-6-5.
    g_dev->rgb555 = display->mode->format.colorFormat.greenBits == 5;
    g_dev->magFilter = g_dev->minFilter = GL_NEAREST;
    // The same factors OpenGL starts with, so the first blend state to arrive is paired with the
    // right partner.
    g_dev->srcBlend = STD3D_BLEND_ONE;
    g_dev->destBlend = STD3D_BLEND_ZERO;
    g_dev->readback =
        static_cast<uint16_t*>(stdPlatform_pHS->memAlloc(sizeof(uint16_t) * width * height));

    // A compatibility context of our own; the attributes are put back for
    // whoever makes a context after us.
    int profile = 0, major = 0, minor = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    g_dev->context = SDL_GL_CreateContext(window);
    // Restored before the result is looked at, so a failed creation leaves the attributes as they
    // were, too.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
    // Whatever fails is named.
    const char* missing = nullptr;
    // The order of the checks matters: the context must exist before it can be made current, and
    // it must be current before the functions are looked up.
    bool ok = false;
    if (!g_dev->context)
        STD_ERROR("No OpenGL context: %s\n", SDL_GetError());
    else if (!g_dev->readback)
        STD_ERROR("Out of memory for an OpenGL frame of %d x %d\n", width, height);
    else if (!makeCurrent())
        STD_ERROR("Unable to use the OpenGL context: %s\n", SDL_GetError());
    else if ((missing = loadFunctions()) != nullptr)
        STD_ERROR("The OpenGL function %s is missing\n", missing);
    else
        ok = true;
    if (!ok) {
        destroyDevice();
        return 0;
    }

    // The offscreen frame: colour and depth of the mode's size.
    gl.GenFramebuffers(1, &g_dev->framebuffer);
    gl.GenRenderbuffers(1, &g_dev->colorBuffer);
    gl.GenRenderbuffers(1, &g_dev->depthBuffer);
    // Stays bound until the device is destroyed, so drawing, clearing and reading work on this
    // frame and not on the window.
    gl.BindFramebuffer(kFramebuffer, g_dev->framebuffer);
    gl.BindRenderbuffer(kRenderbuffer, g_dev->colorBuffer);
    // Eight bits a channel, more than the 16-bit mode has; glReadPixels reduces them at the end of
    // the scene.
    gl.RenderbufferStorage(kRenderbuffer, GL_RGBA8, width, height);
    gl.FramebufferRenderbuffer(kFramebuffer, kColorAttachment, kRenderbuffer, g_dev->colorBuffer);
    gl.BindRenderbuffer(kRenderbuffer, g_dev->depthBuffer);
    gl.RenderbufferStorage(kRenderbuffer, kDepthComponent24, width, height);
    gl.FramebufferRenderbuffer(kFramebuffer, kDepthAttachment, kRenderbuffer, g_dev->depthBuffer);
    if (gl.CheckFramebufferStatus(kFramebuffer) != kFramebufferDone) {
        STD_ERROR("No OpenGL frame of %d x %d\n", width, height);
        destroyDevice();
        return 0;
    }
    GLenum format, type;
    frameLayout(&format, &type);
    gl.GenTextures(1, &g_dev->screenTexture);
    gl.BindTexture(GL_TEXTURE_2D, g_dev->screenTexture);
    // The frame and the texture have the same size, so one texel meets one pixel and nothing needs
    // smoothing. The minifying filter must be set in any case: OpenGL's default one expects
    // mipmaps, and without them the texture would not be used.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Reserves the storage without contents; glBeginScene fills it for each scene.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, format, type, nullptr);
    gl.BindTexture(GL_TEXTURE_2D, 0);

    // Screen pixels to clip space; depth 0..1 is the window depth as it is.
    gl.Viewport(0, 0, width, height);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    // Bottom = height and top = 0 make y run downward as on the screen. Near 0 and far -1 turn z
    // into 2z - 1, so z = 0 ends as depth 0 and z = 1 as depth 1.
    gl.Ortho(0, width, height, 0, 0, -1);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    const char* extensions = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
    // Vertices nearer than the far plane's reciprocal are kept, not cut.
    if (extensions && strstr(extensions, "GL_ARB_depth_clamp")) gl.Enable(kDepthClamp);
    // Texels are multiplied by the vertex colour, so the lighting in the vertices shows on
    // textured triangles.
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.EnableClientState(GL_COLOR_ARRAY);
    gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    // Set once: processVertices refills the same arrays in place. glBeginScene points elsewhere
    // for a moment and puts these back.
    gl.VertexPointer(4, GL_FLOAT, 0, g_dev->positions);
    gl.TexCoordPointer(2, GL_FLOAT, 0, g_dev->texCoords);
    // Rows of 16-bit pixels follow each other without padding. With OpenGL's default of 4, a
    // texture 5 texels wide would be read with rows of 12 bytes where it has 10.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 2);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 2);
    gl.ClearDepth(0.0);
    gl.Clear(GL_DEPTH_BUFFER_BIT);
    // Takes away an error left by the setup, which glEndScene would otherwise report as a failed
    // scene.
    gl.GetError();
    return 1;
}

void glCloseDevice() {
    destroyDevice();
}

int glEnumTextureFormats(t3DTextureFormat* out, int max) {
    const t3DTextureFormat formats[3] = {
        {{STDCOLOR_RGB, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3, 0, 0, 0}, kFormat565},
        {{STDCOLOR_RGBA, 16, 5, 5, 5, 11, 6, 1, 3, 3, 3, 1, 0, 7}, kFormat5551},
        {{STDCOLOR_RGBA, 16, 4, 4, 4, 12, 8, 4, 4, 4, 4, 4, 0, 4}, kFormat4444},
    };
    // A smaller max gets the first formats of the list: 2 gives 5-6-5 and 5-5-5-1.
    int n = max < 3 ? max : 3;
    memcpy(out, formats, sizeof(t3DTextureFormat) * n);
    return n;
}

// The scene starts from what the back buffer holds.
int glBeginScene() {
    tVBuffer* back = stdDisplay_GetBackBuffer();
    // Texture and frame were sized when the device was opened. A back buffer of another size, as
    // after a change of mode, would be read beyond its end or drawn in part.
    if (!makeCurrent() || !back || back->format.width != g_dev->width ||
        back->format.height != g_dev->height)
        return 0;
    GLenum format, type;
    frameLayout(&format, &type);
    // The copy below changes states that the batches have set and that setState does not set
    // again; both pushes are undone after the drawing.
    gl.PushAttrib(GL_ALL_ATTRIB_BITS);
    gl.PushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    gl.BindTexture(GL_TEXTURE_2D, g_dev->screenTexture);
    // Rows of the back buffer may be longer than the picture, so OpenGL is told the true distance
    // between them, in pixels.
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, back->format.stridePixels);
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, g_dev->width, g_dev->height, format, type,
                     back->pixels);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // The backdrop has to cover the whole frame. With the test off it also writes no depth, so the
    // depth buffer keeps its contents.
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_ALPHA_TEST);
    gl.Disable(GL_FOG);
    gl.Enable(GL_TEXTURE_2D);
    // The pixels have to arrive unchanged, so the vertex colour is left out of the result.
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    gl.DisableClientState(GL_COLOR_ARRAY);
    const float w = (float)g_dev->width, h = (float)g_dev->height;
    // The corners lie on the frame's edges, without the shift of kCentre, so that pixel and texel
    // centres coincide. The first row of the back buffer goes to y = 0, the top.
    const float quad[4][4] = {{0, 0, 0, 1}, {w, 0, 0, 1}, {w, h, 0, 1}, {0, h, 0, 1}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    gl.VertexPointer(4, GL_FLOAT, 0, quad);
    gl.TexCoordPointer(2, GL_FLOAT, 0, uv);
    gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
    // Needed before returning, since the vertex pointers still refer to the local arrays quad and
    // uv.
    gl.PopClientAttrib();
    gl.PopAttrib();
    // Brings OpenGL in line with g_dev->texture, which glReleaseTexture may have set to 0 without
    // telling it.
    bindTexture();
    return 1;
}

// The scene ends in the back buffer, rows from the top.
int glEndScene() {
    tVBuffer* back = stdDisplay_GetBackBuffer();
    if (!makeCurrent() || !back || back->format.width != g_dev->width ||
        back->format.height != g_dev->height)
        return 0;
    GLenum format, type;
    frameLayout(&format, &type);
    // Waits until the scene has been drawn. The pixels go to a buffer of their own because their
    // rows are in the opposite order to the back buffer's.
    gl.ReadPixels(0, 0, g_dev->width, g_dev->height, format, type, g_dev->readback);
    // In 5-5-5 bit 15 comes from the frame's alpha, which is no part of the picture, so it is
    // cleared.
    const uint16_t mask = g_dev->rgb555 ? 0x7FFF : 0xFFFF;
    for (int y = 0; y < g_dev->height; ++y) {
        // With a height of 480, row 0 of the back buffer comes from row 479 of the readback.
        const uint16_t* src = g_dev->readback + (int64_t)(g_dev->height - 1 - y) * g_dev->width;
        uint16_t* dst =
            reinterpret_cast<uint16_t*>(back->pixels + (int64_t)y * back->format.strideBytes);
        for (int x = 0; x < g_dev->width; ++x) dst[x] = src[x] & mask;
    }
    // An error raised by earlier calls and not yet fetched also gives 0 here, though the pixels
    // have been copied by then.
    return gl.GetError() == GL_NO_ERROR;
}

// Runs the instructions in order, so a state affects the triangles after it and triangles use the
// vertices processed before them. An exit instruction or the end of the list gives 1. An unknown
// one gives 0, and what came before it stays drawn.
int glExecute(const t3DBatch* batch) {
    if (!makeCurrent()) return 0;
    for (int i = 0; i < batch->numInstructions; ++i) {
        const t3DInstruction& in = batch->instructions[i];
        switch (in.op) {
        case STD3D_OP_STATE:
            for (int k = 0; k < in.count; ++k)
                setState(batch->statePairs[in.first + k].state,
                         batch->statePairs[in.first + k].value);
            break;
        case STD3D_OP_PROCESS:
            // Processing starts at the batch's first vertex whatever in.first says, and goes no
            // further than the vertices the batch has.
            processVertices(batch->vertices,
                            in.count < batch->numVertices ? in.count : batch->numVertices);
            break;
        case STD3D_OP_TRIANGLES:
            // in.first counts triangles, not indices: 4 starts at index 12.
            drawTriangles(batch->triangles + 3 * in.first, in.count);
            break;
        case STD3D_OP_EXIT:
            return 1;
        default:
            return 0;
        }
    }
    return 1;
}

// Clears the depth inside the rectangle alone. The scissor and depth states are pushed first, so
// the batches find their own write mask and comparison again.
int glClearDepth(const tRect* rect, uint32_t depth) {
    if (!makeCurrent()) return 0;
    gl.PushAttrib(GL_SCISSOR_BIT | GL_DEPTH_BUFFER_BIT);
    gl.Enable(GL_SCISSOR_TEST);
    // The frame's rows run upward.
    gl.Scissor(rect->x, g_dev->height - rect->y - rect->height, rect->width, rect->height);
    // A clear obeys the write mask, so with depth writing switched off by a batch nothing would be
    // cleared.
    gl.DepthMask(GL_TRUE);
    // The depth is a choice of two: 0 clears to 0.0, another value to 1.0.
    gl.ClearDepth(depth ? 1.0 : 0.0);
    gl.Clear(GL_DEPTH_BUFFER_BIT);
    gl.PopAttrib();
    return 1;
}

// Texels with the key become clear 5-5-5-1 texels; the others opaque.
void keyTo5551(uint16_t* out, const uint16_t* in, int count, int format, uint16_t key) {
    for (int i = 0; i < count; ++i) {
        uint16_t t = in[i];
        uint16_t r, g, b;
        if (format == kFormat4444) {
            // Four bits become five by doubling, so 15 becomes 30 and not 31. For the texel 0xF48C
            // the channels 15, 4 and 8 become 30, 8 and 16; its alpha of 12 is dropped.
            r = (uint16_t)((t >> 12) << 1);
            g = (uint16_t)(((t >> 8) & 15) << 1);
            b = (uint16_t)(((t >> 4) & 15) << 1);
        } else if (format == kFormat5551) {
            r = t >> 11;
            g = (t >> 6) & 31;
            b = (t >> 1) & 31;
        } else {
            r = t >> 11;
            // Green has six bits here and loses its lowest: 63 becomes 31.
            g = (t >> 6) & 31;
            b = t & 31;
        }
        // The key is compared with the whole texel in its first format, alpha bits included, and
        // alone decides the new alpha. A 5-6-5 texel 0xFFFF becomes 0xFFFF, or 0xFFFE when it is
        // the key.
        out[i] = (uint16_t)(r << 11 | g << 6 | b << 1 | (t != key ? 1 : 0));
    }
}

// Makes a texture from 16-bit texels in one of the three formats; a negative colorKey means no
// key. On success both results get the same OpenGL name, on failure they are left untouched.
int glCreateTexture(int format, int width, int height, const uint16_t* texels, int32_t colorKey,
                    uint32_t* texture, uint32_t* handle) {
    if (!makeCurrent() || width <= 0 || height <= 0) return STD3D_UPLOAD_FAILED;
    const uint16_t* data = texels;
    uint16_t* keyed = nullptr;
    if (colorKey >= 0) {
        // No colour keys here: the key becomes alpha.
        keyed = static_cast<uint16_t*>(
            stdPlatform_pHS->memAlloc(sizeof(uint16_t) * (size_t)width * height));
        if (!keyed) return STD3D_UPLOAD_FAILED;
        keyTo5551(keyed, texels, width * height, format, (uint16_t)colorKey);
        data = keyed;
        format = kFormat5551;
    }
    GLint internal = GL_RGB5;
    GLenum layout = GL_RGB, type = GL_UNSIGNED_SHORT_5_6_5;
    if (format == kFormat5551) {
        internal = GL_RGB5_A1;
        layout = GL_RGBA;
        type = GL_UNSIGNED_SHORT_5_5_5_1;
    } else if (format == kFormat4444) {
        internal = GL_RGBA4;
        layout = GL_RGBA;
        type = GL_UNSIGNED_SHORT_4_4_4_4;
    }
    // Empties the error queue, so that the error fetched after the upload belongs to this texture.
    while (gl.GetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    gl.GenTextures(1, &name);
    gl.BindTexture(GL_TEXTURE_2D, name);
    // No filter is set here, since bindTexture does that when the texture is put in force.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gl.TexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, layout, type, data);
    const GLenum error = gl.GetError();
    // OpenGL has taken its own copy of the texels by the time glTexImage2D returns, so the
    // converted ones can go.
    if (keyed) stdPlatform_pHS->memFree(keyed);
    bindTexture(); // the texture in force again
    if (error != GL_NO_ERROR) {
        gl.DeleteTextures(1, &name);
        return error == GL_OUT_OF_MEMORY ? STD3D_UPLOAD_OUT_OF_MEMORY : STD3D_UPLOAD_FAILED;
    }
    *texture = name;
    *handle = name;
    return STD3D_UPLOAD_OK;
}

void glReleaseTexture(uint32_t texture) {
    if (!makeCurrent()) return;
    GLuint name = texture;
    gl.DeleteTextures(1, &name);
    // A released name must not be bound again: in OpenGL 2.1 that would create a new, empty
    // texture under it.
    if (g_dev->texture == texture) g_dev->texture = 0;
}

// The initializers have to follow the order in which t3DDriver declares its members. The null
// entries have no function in this driver; glCloseDevice does the releasing.
const t3DDriver kDriver = {
    .startup = glStartup,
    .shutdown = nullptr,
    .enumDevices = glEnumDevices,
    .openDevice = glOpenDevice,
    .closeDevice = glCloseDevice,
    .enumTextureFormats = glEnumTextureFormats,
    .beginScene = glBeginScene,
    .endScene = glEndScene,
    .execute = glExecute,
    .clearDepth = glClearDepth,
    .createTexture = glCreateTexture,
    .releaseTexture = glReleaseTexture,
    .getTextureMemory = nullptr,
};

} // namespace

// The table is constant and lives as long as the program, so the caller may keep the pointer and
// must not free it.
const t3DDriver* std3DGL_GetDriver() {
    return &kDriver;
}

// Takes effect the next time a device is opened, because the functions are looked up there; a
// device already open keeps what it has. Null goes back to SDL's lookup.
void std3DGL_SetProcLookup(std3DGL_ProcLookup lookup) {
    g_lookup = lookup;
}
