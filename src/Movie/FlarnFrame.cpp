/*
 * Reads a movie chunk by chunk and turns each frame's sub-chunks into drawing, palette changes and
 * callbacks. FlarnFrame_ReadFrame is a state machine: it fetches from the stream or the preload
 * buffer, applies movie headers, and passes each frame block to a walk that hands objects to the
 * codec registered for their number. All of it shares one static struct, of which the member s is
 * open to callers. FlarnFrame_New resets that state and must come before FlarnFrame_Open or
 * FlarnFrame_Seek; buffers and codecs are set up separately, and ReadFrame is then called
 * repeatedly.
 */
#include "Movie/FlarnFrame.h"

#include <cstring>

#include "General/stdBinReader.h"
#include "Movie/FlarnStream.h"

namespace {

// Packs the first character into the top byte, to match tags read big-endian: "FOBJ" is
// 0x464F424A. Going through uint8_t avoids sign extension.
constexpr uint32_t tag4(const char (&s)[5]) {
    return (uint32_t)(uint8_t)s[0] << 24 | (uint32_t)(uint8_t)s[1] << 16 |
           (uint32_t)(uint8_t)s[2] << 8 | (uint32_t)(uint8_t)s[3];
}

constexpr uint32_t kFOBJ = tag4("FOBJ"), kSTOR = tag4("STOR"), kFTCH = tag4("FTCH"),
                   kGOST = tag4("GOST"), kSKIP = tag4("SKIP"), kIACT = tag4("IACT"),
                   kTRES = tag4("TRES"), kTEXT = tag4("TEXT"), kNPAL = tag4("NPAL"),
                   kXPAL = tag4("XPAL"), kLOAD = tag4("LOAD"), kVMSK = tag4("VMSK"),
                   kPSAD = tag4("PSAD"), kSAUD = tag4("SAUD"), kFLUP = tag4("FLUP");

constexpr uint32_t kHeaderCopyV2 = 794; // a header copy from version 2 on
constexpr int kSkipNumbers = 1024;

struct tReader {
    tFlarnFrameState s;
    tFlarnFrameCallback before, after;
    tFlarnIactCallback iact;
    tFlarnDoneCallback done;
    int16_t users, bufferUsers;
    tFlarnBitmap* givenBitmap; // set by FlarnFrame_SetRenderBitmap
    int ownBitmap;
    // The walk.
    int suppressed, framePending;
    int16_t drawX, drawY, skipX, skipY;
    // Set by a STOR sub-chunk and cleared by the next one that is not IACT, which goes into the
    // overlay.
    int storWait;
    // Fades: a step and a 7-bit fraction accumulator per palette byte.
    int16_t fadeSteps[768];
    uint16_t fadeAcc[768];
    uint8_t* overlay;
    uint32_t overlaySize;
    uint8_t* preload;
    // preloadFill counts the bytes stored. preloadRead starts at 8, the same offset at which
    // FlarnFrame_Open starts a file.
    uint32_t preloadCapacity, preloadFill, preloadRead;
    int16_t lastLoad, loadFirst;
    uint8_t skipBits[kSkipNumbers / 8];
    uint8_t seekHeader[kHeaderCopyV2];
    int16_t seekIndex;
    const tFlarnCodec* codecs[256];
};

tReader g;

int16_t i16At(const uint8_t* p) {
    return (int16_t)stdBinReader_Le16(p);
}

int16_t be16At(const uint8_t* p) {
    return (int16_t)stdBinReader_Be16(p);
}

void clearSkipBits() {
    memset(g.skipBits, 0, sizeof g.skipBits);
}

void resetRect() {
    if (g.s.bitmap)
        g.s.rect = {0, 0, g.s.bitmap->width, g.s.bitmap->height};
    else
        g.s.rect = {0, 0, 320, 200};
}

// A frame's header payload: palette, frame count and rate.
void applyHeader(const uint8_t* header, uint32_t size) {
    uint8_t version = header[0];
    if (!(g.s.options & FLARNFRAME_OPT_NO_PALETTE)) FlarnFrame_SetPalette(header + 6, 1);
    g.s.frameCount = stdBinReader_Le16(header + 2);
    // The rate follows the base header and is read only from version 2 on and if the block is long
    // enough; 0 leaves the current rate alone.
    if (version >= 2 && size >= FLARN_HEADER_SIZE + 2 && !(g.s.options & FLARNFRAME_OPT_NO_RATE)) {
        int16_t rate = i16At(header + FLARN_HEADER_SIZE);
        if (rate != 0) ZBTFlarn_SetFrameRate(rate);
    }
    if (!(g.s.options & FLARNFRAME_OPT_KEEP_VIEW)) FlarnFrame_ResetView();
}

void completeSeek() {
    g.s.seekPending = 0;
    // One less than the target, because ReadFrame adds one before it decodes: a seek to 10 stores
    // 9 here and the next frame is 10.
    g.s.frameNumber = (int16_t)(g.seekIndex - 1);
    applyHeader(g.seekHeader, g.seekHeader[0] >= 2 ? kHeaderCopyV2 : FLARN_HEADER_SIZE);
}

const uint8_t* FlarnFrame_FetchPreload(uint32_t n) {
    // The sum is 64-bit so that a huge size from a chunk header cannot wrap past the check.
    // Running out rewinds to the start, ready for the clip to be played again.
    if ((uint64_t)g.preloadRead + n > g.preloadFill) {
        g.preloadRead = 8;
        return nullptr;
    }
    const uint8_t* p = g.preload + g.preloadRead;
    g.preloadRead += n;
    return p;
}

// Fetches n bytes for the state machine: 1 with the block, 0 when nothing
// was fetched (restart, or the preloaded clip ran out), -1 with a result to
// return.
int fetch(uint32_t n, const uint8_t** block, uint16_t* result) {
    *block = nullptr;
    if (g.s.preloadMode) {
        *block = FlarnFrame_FetchPreload(n);
        const uint8_t* none;
        // The stream is called in preload mode too, on each fetch, and the block it gives is
        // ignored.
        FlarnStream_Fetch(-1, &none);
        if (*block) return 1;
        // The preloaded clip is over: leave preload mode and wait in 'w', where nothing is drawn,
        // until the stream restarts or another preload is asked for.
        g.s.preloadMode = 0;
        g.s.rangeBase = g.s.rangeCount = 0;
        g.s.state = 'w';
        return 0;
    }
    switch (FlarnStream_Fetch(n, block)) {
    case FLARNSTREAM_BLOCK:
        return 1;
    case FLARNSTREAM_NOTYET:
        *result = FLARNFRAME_NOTYET;
        return -1;
    case FLARNSTREAM_REFUSED:
        *result = FLARNFRAME_ERROR;
        return -1;
    default: // restarted
        // The stream has moved to the newly opened movie. Its first frame will count as 0, the
        // range that let the old movie run on ends, and a pending seek puts its own number and
        // header in place.
        g.s.frameNumber = -1;
        g.s.rangeMode = 0;
        if (g.s.seekPending) completeSeek();
        return 0;
    }
}

// Draws one object through the codec named by its first byte. Returns -1 if the object is too
// short or has no codec, otherwise the codec's result; a positive one means that the frame should
// not be shown.
int FlarnFrame_DecodeObject(tFlarnBitmap* bitmap, tFlarnDrawRect* rect, int x, int y, int o,
                            const uint8_t* object, uint32_t size) {
    if (size < FLARN_OBJECT_HEADER_SIZE) return -1;
    if (!(o & FLARNFRAME_OPT_AT_WALK)) {
        x = (int16_t)(x + i16At(object + 2));
        y = (int16_t)(y + i16At(object + 4));
    }
    if (o & FLARNFRAME_OPT_CENTRED) {
        // Makes the position the object's centre: an object 50 wide at x = 100 starts at 75.
        x = (int16_t)(x - (i16At(object + 6) >> 1));
        y = (int16_t)(y - (i16At(object + 8) >> 1));
    }
    const tFlarnCodec* codec = g.codecs[object[0]];
    if (!codec) return -1;
    return codec->decode(bitmap, rect, x, y, object, size, o);
}

// The object stored in the overlay buffer: its payload, cut to the buffer.
int decodeOverlay(tFlarnBitmap* bitmap, tFlarnDrawRect* rect, int x, int y, int o) {
    // The overlay holds a sub-chunk with its 8-byte header, so the size is at 4 and the payload at
    // 8. The subtraction needs a buffer of at least 8 bytes, which FlarnFrame_NewBuffers enforces.
    uint32_t size = stdBinReader_Be32(g.overlay + 4);
    if (size > g.overlaySize - 8) size = g.overlaySize - 8;
    return FlarnFrame_DecodeObject(bitmap, rect, x, y, o, g.overlay + 8, size);
}

// Numbers run from 1 and bits from the top of each byte: 10 is mask 0x40 of byte 1. Numbers
// outside 1..1024 count as not set.
bool skipBit(int n) {
    if (n < 1 || n > kSkipNumbers) return false;
    return g.skipBits[(n - 1) / 8] & (0x80 >> ((n - 1) % 8));
}

// Accepts characters from '0' to 'Z', which takes in some punctuation but no lower case. An
// unknown tag that passes is skipped by its size; one that fails ends the walk.
bool tagInRange(uint32_t tag) {
    for (int i = 0; i < 4; ++i) {
        uint8_t c = (uint8_t)(tag >> (24 - 8 * i));
        if (c < '0' || c > 'Z') return false;
    }
    return true;
}

void xpal(const uint8_t* p, uint32_t size) {
    // Modes 0 and 0x200 set up a fade, the latter with a new starting palette after the 1536 bytes
    // of steps. Any other mode advances the fade by one step.
    int16_t mode = i16At(p + 2);
    if (mode == 0 || mode == 0x200) {
        uint32_t need = mode == 0 ? 4 + 1536 : 4 + 1536 + 768;
        if (size < need) return;
        if (mode == 0x200) memcpy(g.s.palette, p + 1540, 768);
        for (int i = 0; i < 768; ++i) {
            g.fadeSteps[i] = i16At(p + 4 + 2 * i);
            // Seven fraction bits: colour 200 starts at 25600, and a step of 64 adds half a level
            // per call, so two calls give 201. The largest start, 255 * 128 = 32640, fits 16 bits.
            g.fadeAcc[i] = (uint16_t)(g.s.palette[i] * 128);
        }
        return;
    }
    // A paused frame is decoded again and again; without this the fade would run on during the
    // pause.
    if (g.s.pause == 1) return;
    for (int i = 0; i < 768; ++i) {
        g.fadeAcc[i] = (uint16_t)(g.fadeAcc[i] + g.fadeSteps[i]);
        g.s.palette[i] = (uint8_t)(g.fadeAcc[i] >> 7);
    }
    g.s.changeKind = 1;
}

// Appends one part of a preloaded clip: its sequence number is at 2 and its data starts at 10.
// Both callers make sure of those 10 bytes, without which size - 10 would wrap.
void load(const uint8_t* p, uint32_t size) {
    int16_t seq = i16At(p + 2);
    if (seq == 0) {
        g.preloadFill = 0;
        g.preloadRead = 8;
        g.lastLoad = -1;
        g.loadFirst = i16At(p);
    }
    // Parts are taken only in order. After a gap, later parts are ignored until the missing one or
    // a new part 0 arrives.
    if (seq != g.lastLoad + 1) return;
    if (g.preload && (uint64_t)g.preloadFill + size < g.preloadCapacity) {
        memcpy(g.preload + g.preloadFill, p + 10, size - 10);
        g.preloadFill += size - 10;
    }
    g.lastLoad = seq;
}

// Walks a frame's sub-chunks. 0, or 0xFFFF after a bad tag or a sub-chunk
// that runs past the frame.
uint16_t FlarnFrame_WalkChunks(tFlarnBitmap* bitmap, tFlarnDrawRect* rect, int x, int y,
                               const uint8_t* block, uint32_t size, int o) {
    g.suppressed = 0;
    g.framePending = 1;
    if (size <= 4) return 0;
    tBinReader r;
    stdBinReader_InitMemory(&r, block, size);
    // Copied once, so a callback that changes the draw offset during the walk affects the next
    // frame, not the rest of this one.
    const int dx = g.drawX, dy = g.drawY;
    uint32_t prevTag = 0;
    int skipNext = 0;
    // The last object met in this frame, for GOST to draw again. It points into the block, so it
    // is good only for this walk.
    const uint8_t* latest = nullptr;
    uint32_t latestSize = 0;
    while (stdBinReader_Left(&r) > 4) {
        uint32_t pos = (uint32_t)stdBinReader_Tell(&r);
        // A sub-chunk of odd size may be followed by a zero pad byte: one of 5 bytes at 0 ends at
        // 13, and the next starts at 14. A non-zero byte there is taken as the start of the next
        // tag.
        if ((pos & 1) && block[pos] == 0) {
            stdBinReader_Skip(&r, 1);
            ++pos;
        }
        uint32_t tag = 0, psize = 0;
        // Once this passes, a payload of psize bytes lies wholly inside the block; the handlers
        // below need only check psize against what they read.
        if (!stdBinReader_U32Be(&r, &tag) || !stdBinReader_U32Be(&r, &psize) ||
            psize > stdBinReader_Left(&r)) {
            ZBTFlarn_ReportError("IFF chunk %lx at %lx runs past its frame\n", (unsigned long)tag,
                                 (unsigned long)pos);
            return FLARNFRAME_STOPPED;
        }
        const uint8_t* p = block + pos + 8;
        int fromOverlay = 0;
        if (g.storWait && g.overlay && tag != kIACT) {
            // Copied with its header, as decodeOverlay expects. The object is then drawn from the
            // overlay, and fromOverlay keeps the FOBJ branch from drawing it twice.
            if ((uint64_t)psize + 8 < g.overlaySize) memcpy(g.overlay, block + pos, psize + 8);
            decodeOverlay(bitmap, rect, x + dx, y + dy, o);
            g.storWait = 0;
            fromOverlay = 1;
        }
        if (skipNext) {
            // Exactly one sub-chunk is passed over, whatever its tag. A skipped object is not
            // remembered for GOST.
            skipNext = 0;
        } else if (tag == kFOBJ) {
            if (psize >= FLARN_OBJECT_HEADER_SIZE) {
                latest = p;
                latestSize = psize;
                if (!fromOverlay) {
                    // An object straight after a SKIP is drawn at the extra skip offset, and any
                    // non-zero result, even -1, hides the frame. Elsewhere only a positive result
                    // does.
                    if (prevTag == kSKIP) {
                        if (FlarnFrame_DecodeObject(bitmap, rect, x + g.skipX + dx,
                                                    y + g.skipY + dy, o, p, psize) != 0)
                            g.suppressed = 1;
                    } else if (FlarnFrame_DecodeObject(bitmap, rect, x + dx, y + dy, o, p, psize) >
                               0) {
                        g.suppressed = 1;
                    }
                }
            }
        } else if (tag == kSTOR) {
            g.storWait = 1;
        } else if (tag == kFTCH) {
            if (g.overlay && psize >= 6) {
                // The 12-byte form holds big-endian offsets at 6 and 10, other sizes little-endian
                // ones at 2 and 4.
                int ox = psize == 12 ? be16At(p + 6) : i16At(p + 2);
                int oy = psize == 12 ? be16At(p + 10) : i16At(p + 4);
                decodeOverlay(bitmap, rect, x + ox + dx, y + oy + dy, o);
            }
        } else if (tag == kGOST) {
            // The object keeps its own size: the codecs read only inside it.
            if (latest && psize >= 6) {
                int16_t mode = i16At(p);
                // The mode is passed to the codec as extra option bits; a mode other than 0, 1 or
                // 2 draws the object plainly.
                int bits = mode == 0 ? 0x2000 : mode == 1 ? 0x4000 : mode == 2 ? 0x6000 : 0;
                FlarnFrame_DecodeObject(bitmap, rect, x + i16At(p + 2) + dx, y + i16At(p + 4) + dy,
                                        o | bits, latest, latestSize);
            }
        } else if (tag == kIACT) {
            if (g.iact) g.iact(bitmap, rect, x + dx, y + dy, p, psize, (int16_t)o);
        } else if (tag == kTEXT || tag == kTRES) {
            if ((o & FLARNFRAME_OPT_TEXT_IACT) && g.iact) {
                // The text is wrapped in a record shaped for the same callback. The record is on
                // the stack and points into the block, so the callback must be done with it when
                // it returns.
                tFlarnTextRecord rec = {9, {0, 0, 0}, tag, psize, p};
                g.iact(bitmap, rect, x + dx, y + dy, reinterpret_cast<const uint8_t*>(&rec),
                       sizeof rec, (int16_t)o);
            } else if (tag == kTRES && psize >= 18) {
                ZBTFlarn_TextResource(0, i16At(p + 16));
            }
        } else if (tag == kNPAL) {
            if (psize >= 768 && g.s.pause != 1) {
                memcpy(g.s.palette, p, 768);
                g.s.changeKind = 2;
            }
        } else if (tag == kXPAL) {
            if (psize >= 4) xpal(p, psize);
        } else if (tag == kLOAD) {
            if (psize >= 10) load(p, psize);
        } else if (tag == kVMSK) {
            if (g.s.pause != 1) g.suppressed = 1;
        } else if (tag == kSKIP) {
            if (psize >= 4) {
                int a = i16At(p), b = i16At(p + 2);
                // With two numbers the next sub-chunk is skipped when exactly one of them is set;
                // with b = 0, when a is set. If only 3 is set, the pair 3, 4 skips and the pair 4,
                // 5 does not.
                skipNext = b != 0 ? skipBit(a) != skipBit(b) : skipBit(a);
            }
        } else if (tag == kPSAD || tag == kSAUD) {
            ZBTFlarn_SoundChunkHook();
        } else if (!tagInRange(tag)) {
            ZBTFlarn_ReportError("Bad IFF Header found %lx at %lx\n", (unsigned long)tag,
                                 (unsigned long)pos);
            return FLARNFRAME_STOPPED;
        }
        prevTag = tag;
        stdBinReader_Skip(&r, psize);
    }
    return 0;
}

int16_t FlarnFrame_EndFrame(tFlarnBitmap* bitmap, tFlarnDrawRect* rect, int o) {
    // The walk sets framePending, so a frame is ended once; a second call does nothing.
    if (!g.framePending) return 0;
    g.framePending = 0;
    if (g.done) {
        // A done callback takes over both presenting and the palette change. changeKind is cleared
        // only after the call, so the callback still sees it.
        int show = !g.suppressed && !(o & FLARNFRAME_OPT_HIDE);
        int16_t r = g.done(bitmap, rect, o, g.s.changeKind >= 2, show, g.s.changeKind);
        if (g.s.changeKind) g.s.changeKind = 0;
        return r;
    }
    if (!g.suppressed) ZBTFlarn_PresentHook(bitmap, 0, 0, rect);
    if (g.s.changeKind) {
        ZBTFlarn_PaletteHook(g.s.palette);
        g.s.changeKind = 0;
    }
    return 0;
}

void FlarnFrame_DecodeFrame(int x, int y, int a) {
    int o = g.s.options | a;
    tFlarnBitmap* bm = g.s.bitmap;
    if (!(o & FLARNFRAME_OPT_NO_CLEAR)) ZBTFlarn_ClearHook(bm, 0);
    if (g.before) g.before(bm, &g.s.rect, x, y, g.s.frameNumber, g.s.frameCount);
    // A bad walk does not end the frame here: what was drawn is still finished below, and the next
    // ReadFrame call returns FLARNFRAME_STOPPED.
    if (FlarnFrame_WalkChunks(bm, &g.s.rect, x, y, g.s.block, g.s.size, o) != 0) g.s.stop = 1;
    // With an after callback the movie does not stop by itself; without one, reaching frameCount
    // requests the stop.
    if (g.after)
        g.after(bm, &g.s.rect, x, y, g.s.frameNumber, g.s.frameCount);
    else if (g.s.frameNumber == g.s.frameCount)
        g.s.stop = 1;
    FlarnFrame_EndFrame(bm, &g.s.rect, o);
    // A view reset requested during the frame waits until the frame has been ended with the old
    // rectangle.
    if (g.s.viewReset) FlarnFrame_ResetView();
}

bool decideDecode() {
    // Between Open and the stream's restart the old movie plays on: with base 20 and count 10,
    // frames up to 30 are decoded. A negative count sets no limit.
    if (g.s.rangeMode)
        return g.s.rangeCount < 0 || g.s.frameNumber <= g.s.rangeBase + g.s.rangeCount;
    // Frames before startFrame are read but not decoded. Reaching it sets it to -1, so the test
    // applies once per opened movie.
    if (g.s.startFrame < 0) return true;
    if (g.s.frameNumber >= g.s.startFrame) {
        g.s.startFrame = -1;
        return true;
    }
    return false;
}

bool atLastFrame() {
    return g.s.frameNumber >= (int)g.s.frameCount - 1;
}

uint16_t afterLast() {
    // If a new movie is waiting, go straight on to its chunk header; otherwise hold the last frame
    // in state 'e'.
    return FlarnStream_IsRestarted() || g.s.preloadNext ? 0 : 'e';
}

} // namespace

int FlarnFrame_New(tFlarnFrameCallback before, tFlarnFrameCallback after, int maxWidth,
                   int maxHeight) {
    // Later users share the first one's bitmap and callbacks; their arguments are ignored. Each
    // call needs its own FlarnFrame_Free.
    if (g.users) {
        g.users++;
        return 0;
    }
    FlarnFrame_Reset();
    g.before = before;
    g.after = after;
    // A given bitmap stays the caller's: ownBitmap is 0, so FlarnFrame_Free only forgets it.
    if (g.givenBitmap) {
        g.s.bitmap = g.givenBitmap;
        g.ownBitmap = 0;
    } else if (ZBTFlarn_NewBitmap(&g.s.bitmap, maxWidth, maxHeight)) {
        ZBTFlarn_ReportError("Cannot allocate render bitmap.\n");
        g.before = g.after = nullptr;
        return 1;
    } else {
        g.ownBitmap = 1;
    }
    g.users = 1;
    return 0;
}

void FlarnFrame_Free() {
    // Only the last user releases anything, and surplus calls are ignored.
    if (g.users <= 0 || --g.users > 0) return;
    g.before = g.after = nullptr;
    if (g.ownBitmap) ZBTFlarn_FreeBitmap(&g.s.bitmap);
    g.s.bitmap = nullptr;
    g.ownBitmap = 0;
}

int FlarnFrame_NewBuffers(tFlarnIactCallback iact, uint32_t overlaySize, uint32_t preloadSize) {
    if (g.bufferUsers) {
        g.bufferUsers++;
        return 0;
    }
    g.iact = iact;
    clearSkipBits();
    // The overlay holds a whole sub-chunk header at least.
    if (overlaySize) {
        if (overlaySize < 8 || ZBTFlarn_Alloc(&g.overlay, overlaySize)) {
            ZBTFlarn_ReportError("Cannot allocate overlay buffer of %ld bytes\n",
                                 (long)overlaySize);
            g.iact = nullptr;
            return 1;
        }
        g.overlaySize = overlaySize;
    }
    if (preloadSize) {
        if (ZBTFlarn_Alloc(&g.preload, preloadSize)) {
            ZBTFlarn_ReportError("Cannot allocate preload buffer of %ld bytes\n",
                                 (long)preloadSize);
            // Undoes the overlay, so a failed call holds no memory and leaves bufferUsers at 0.
            ZBTFlarn_FreeBlock(&g.overlay);
            g.overlaySize = 0;
            g.iact = nullptr;
            return 1;
        }
        g.preloadCapacity = preloadSize;
    }
    g.preloadFill = 0;
    g.preloadRead = 8;
    g.lastLoad = -1;
    g.bufferUsers = 1;
    return 0;
}

void FlarnFrame_FreeBuffers() {
    if (g.bufferUsers <= 0 || --g.bufferUsers > 0) return;
    g.iact = nullptr;
    ZBTFlarn_FreeBlock(&g.overlay);
    ZBTFlarn_FreeBlock(&g.preload);
    g.overlaySize = g.preloadCapacity = g.preloadFill = 0;
}

void FlarnFrame_SetDoneCallback(tFlarnDoneCallback done) {
    g.done = done;
}

int FlarnFrame_RegisterCodecs(int count, const tFlarnCodec* const* codecs, const uint8_t* numbers,
                              int width, int height) {
    // Starts from an empty table and frees no earlier codecs; FlarnFrame_FreeCodecs does that and
    // belongs before a second registration.
    memset(g.codecs, 0, sizeof g.codecs);
    for (int i = 0; i < count; ++i)
        if (codecs[i] && codecs[i]->init(width, height) == 0) g.codecs[numbers[i]] = codecs[i];
    return 0;
}

void FlarnFrame_FreeCodecs() {
    for (const tFlarnCodec*& c : g.codecs) {
        if (c) c->free();
        c = nullptr;
    }
}

// Returns the playback state to its start. The palette, the callbacks, the codecs and the
// allocated buffers are left alone.
void FlarnFrame_Reset() {
    clearSkipBits();
    FlarnStream_Reset();
    g.s.options = 0;
    g.s.frameNumber = 0;
    g.s.state = 0;
    g.s.frameCount = 1;
    g.s.block = nullptr;
    g.s.size = 0;
    g.s.rangeMode = g.s.seekPending = g.s.viewReset = g.s.stop = 0;
    g.s.preloadNext = g.s.preloadMode = 0;
    g.s.pause = 0;
    g.storWait = 0;
    resetRect();
    g.s.originX = g.s.originY = 0;
}

int FlarnFrame_Open(const char* name, int options, int count, int start, int preloadNext) {
    g.s.preloadNext = (int16_t)preloadNext;
    g.s.options = (uint16_t)options;
    if (FlarnStream_Open(name, 8)) return 1;
    // Range mode covers the old movie's remaining frames, counted from the current one; fetch()
    // ends it when the stream restarts on the new movie.
    g.s.rangeMode = 1;
    g.s.rangeBase = g.s.frameNumber;
    g.s.startFrame = (int16_t)start;
    g.s.rangeCount = (int16_t)count;
    return 0;
}

int FlarnFrame_Seek(const char* name, int options, int count, int start, int preloadNext,
                    const uint8_t* record, uint32_t recordSize, int index) {
    tBinReader r;
    stdBinReader_InitMemory(&r, record, recordSize);
    // The record may come with or without its own 8-byte chunk header.
    if (recordSize >= 8 && stdBinReader_Be32(record) == kFLUP) stdBinReader_Skip(&r, 8);
    uint8_t version = 0;
    uint32_t offset = 0;
    if (!stdBinReader_Skip(&r, 2) || !stdBinReader_U8(&r, &version) || index < 0) return 1;
    uint32_t copy = version >= 2 ? kHeaderCopyV2 : FLARN_HEADER_SIZE;
    // The version is the first byte of the header copy, so the copy starts one byte back. The
    // table of 4-byte offsets follows it: for version 2 and index 10, the entry is 794 + 40 = 834
    // bytes from the copy's start.
    int64_t at = stdBinReader_Tell(&r) - 1;
    if (!stdBinReader_Seek(&r, at) || !stdBinReader_Bytes(&r, g.seekHeader, copy) ||
        !stdBinReader_Skip(&r, (int64_t)index * 4) || !stdBinReader_U32(&r, &offset))
        return 1;
    // Version 1 and lower carry no frame rate.
    if (version < 2) memset(g.seekHeader + FLARN_HEADER_SIZE, 0, 2);
    g.s.preloadNext = (int16_t)preloadNext;
    g.s.options = (uint16_t)options;
    if (FlarnStream_Open(name, offset)) return 1;
    g.seekIndex = (int16_t)index;
    g.s.rangeMode = 1;
    g.s.rangeBase = g.s.frameNumber;
    // The header copy waits in g.seekHeader until the stream restarts, so the old movie keeps its
    // palette and frame count until then.
    g.s.seekPending = 1;
    g.s.startFrame = (int16_t)start;
    g.s.rangeCount = (int16_t)count;
    return 0;
}

uint16_t FlarnFrame_ReadFrame(int a) {
    if (g.s.stop) {
        g.s.stop = 0;
        return FLARNFRAME_STOPPED;
    }
    // Headers and undecoded frames loop round within one call; it returns once a frame was drawn,
    // data is not ready, or there is an error or a waiting state.
    for (;;) {
        const uint8_t* block;
        uint16_t result;
        switch (g.s.state) {
        case 0: {
            if (g.s.preloadNext) {
                g.s.preloadNext = 0;
                g.s.preloadMode = 1;
            }
            int got = fetch(8, &block, &result);
            if (got < 0) return result;
            if (got) {
                // Only the tag's first letter is kept, as the next state: 'A' for a header, 'F'
                // for a frame. The lower-case states are internal ones.
                g.s.state = block[0];
                g.s.size = stdBinReader_Be32(block + 4);
            }
            continue;
        }
        case 'A':
        case 'F': {
            uint16_t state = g.s.state;
            int got = fetch(g.s.size, &block, &result);
            // If the data is not ready, the state and size stay as they are, so the next call asks
            // for the same block again.
            if (got < 0) return result;
            // Back to reading a chunk header, unless fetch() itself has moved on to 'w'.
            if (g.s.state == state) g.s.state = 0;
            if (!got) continue;
            g.s.block = block;
            if (state == 'A') {
                if (g.s.size < FLARN_HEADER_SIZE) {
                    ZBTFlarn_ReportError("Movie header of %lu bytes is too short\n",
                                         (unsigned long)g.s.size);
                    return FLARNFRAME_ERROR;
                }
                applyHeader(block, g.s.size);
                continue;
            }
            g.s.frameNumber = (int16_t)(g.s.frameNumber + 1);
            if (!g.s.preloadMode && !decideDecode()) {
                // The last frame must lead to the end state even when it was not decoded, or the
                // reader would look for another chunk header.
                if (atLastFrame()) g.s.state = afterLast();
                continue;
            }
            FlarnFrame_DecodeFrame(g.s.originX, g.s.originY, a);
            if (!atLastFrame() || g.s.preloadMode) {
                // Pause 1 repeats this frame from state 'p'; pause 3 lets this one frame through
                // and then becomes 1.
                if (g.s.pause == 1)
                    g.s.state = 'p';
                else if (g.s.pause == 3)
                    g.s.pause = 1;
            } else {
                g.s.state = afterLast();
            }
            if (g.s.preloadMode) return FLARNFRAME_STEP;
            return g.s.frameNumber < 10 ? FLARNFRAME_EARLY : FLARNFRAME_DONE;
        }
        case 'e':
            // Draws the last block again with a number past the end: after frame 99 of 100 this is
            // 100, which equals frameCount and lets DecodeFrame request the stop.
            g.s.frameNumber = (int16_t)(g.s.frameNumber + 1);
            if (g.s.preloadMode || decideDecode())
                FlarnFrame_DecodeFrame(g.s.originX, g.s.originY, a);
            if (FlarnStream_IsRestarted() || g.s.preloadNext) g.s.state = 0;
            return FLARNFRAME_STEP;
        case 'p':
            // The same block again without counting, so that callbacks and overlays stay live
            // during a pause.
            FlarnFrame_DecodeFrame(g.s.originX, g.s.originY, a);
            if (g.s.pause == 1) return FLARNFRAME_STEP;
            // A single step: state 0 reads one more frame, and with pause back at 1 that frame
            // leads to 'p' again.
            if (g.s.pause == 3) g.s.pause = 1;
            g.s.state = 0;
            return FLARNFRAME_STEP;
        case 'w':
            if (FlarnStream_IsRestarted() || g.s.preloadNext) g.s.state = 0;
            return FLARNFRAME_STEP;
        default:
            ZBTFlarn_ReportError("Read invalid frame header -- CD may be dirty or damaged.\n");
            return FLARNFRAME_ERROR;
        }
    }
}

const uint8_t* FlarnFrame_GetPalette() {
    return g.s.palette;
}

void FlarnFrame_SetPalette(const uint8_t* palette, int whole) {
    // FlarnFrame_GetPalette hands out this very array, and copying it onto itself with memcpy is
    // undefined.
    if (palette != g.s.palette) memcpy(g.s.palette, palette, 768);
    g.s.changeKind = whole ? 2 : 1;
}

const tFlarnFrameState* FlarnFrame_GetState() {
    return &g.s;
}

int FlarnFrame_SetPause(int value) {
    // 2 toggles the pause, 4 steps one frame if paused, 5 only asks, and any other value is stored
    // as it is.
    if (value == 2)
        g.s.pause = g.s.pause == 0 ? 1 : 0;
    else if (value == 4) {
        if (g.s.pause) g.s.pause = 3;
    } else if (value != 5)
        g.s.pause = (int16_t)value;
    return g.s.pause;
}

void FlarnFrame_RequestStop() {
    g.s.stop = 1;
}

void FlarnFrame_RequestViewReset() {
    g.s.viewReset = 1;
}

void FlarnFrame_ResetView() {
    resetRect();
    g.s.originX = g.s.originY = 0;
    // The skip numbers belong to the view: a reset, including the one a movie header causes,
    // clears them.
    clearSkipBits();
    g.s.viewReset = 0;
}

void FlarnFrame_SetOrigin(int x, int y) {
    g.s.originX = (int16_t)x;
    g.s.originY = (int16_t)y;
}

void FlarnFrame_SetDrawOffset(int x, int y) {
    g.drawX = (int16_t)x;
    g.drawY = (int16_t)y;
}

void FlarnFrame_SetSkipOffset(int x, int y) {
    g.skipX = (int16_t)x;
    g.skipY = (int16_t)y;
}

void FlarnFrame_SetSkipped(int n) {
    // Zero or less marks all numbers, and one above 1024 is ignored. FlarnFrame_ClearSkipped
    // mirrors both rules.
    if (n <= 0)
        memset(g.skipBits, 0xFF, sizeof g.skipBits);
    else if (n <= kSkipNumbers)
        g.skipBits[(n - 1) / 8] |= (uint8_t)(0x80 >> ((n - 1) % 8));
}

void FlarnFrame_ClearSkipped(int n) {
    if (n <= 0)
        clearSkipBits();
    else if (n <= kSkipNumbers)
        g.skipBits[(n - 1) / 8] &= (uint8_t) ~(0x80 >> ((n - 1) % 8));
}

int FlarnFrame_IsSkipped(int n) {
    return skipBit(n) ? 1 : 0;
}

int FlarnFrame_GetRangeMode() {
    return g.s.rangeMode;
}

void FlarnFrame_SetRenderBitmap(tFlarnBitmap* bitmap) {
    // Takes effect at the next FlarnFrame_New by a first user; null makes New allocate its own
    // bitmap.
    g.givenBitmap = bitmap;
}

void FlarnFrame_AppendPreload(const uint8_t* payload, uint32_t size) {
    // Feeds a LOAD payload from outside the stream, under the same order and capacity rules.
    if (payload && size >= 10) load(payload, size);
}
