/*
 * Plays sound effects and streamed audio through OpenAL, behind an interface of buffers with lock,
 * fill and unlock steps and volumes in hundredths of a decibel. Sample data is reference counted
 * and shared between a buffer and its duplicates, while each buffer has its own settings and
 * creates its sources when first played. Settings are stored in the buffer first and then pushed
 * to its sources by one function, so they can be changed before any source exists. Positions,
 * velocities and minimum distances wait as pending values until the listener is committed. Streams
 * copy chunks through a staging block into a queue of reusable OpenAL buffers and count the bytes
 * played. Startup must come first; without an output context the buffer and stream calls that need
 * one do nothing or report failure.
 */
#include "Platform/stdSound.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <cstring>

#include "General/stdBinReader.h"
#include "General/stdMath.h"
#include "General/stdPlatform.h"
#include "Platform/stdCDAudio.h"

// Startup resets this to 0. While it is 0, stdSound_SetVolume lowers each buffer by a further 200
// hundredths of a decibel.
int32_t stdSound_b3DSound = 0;
// Read when the device is opened, so a change takes effect at the next startup.
int32_t stdSound_bLowRate = 0;
// Startup turns this into the master gain: 0.8 gives about -200 hundredths of a decibel, a gain
// near 0.79. stdSound_SetMasterVolume works from its own argument and does not update it.
float stdSound_masterVolume = 0.8f;
int32_t stdSound_bProviderInUse = 0;

// Sound data shared by a buffer and its duplicates.
struct tSoundData {
    ALuint buffer;
    uint8_t* bytes; // what the owner wrote; uploaded to the AL buffer on unlock
    // The size asked for, which need not be a whole number of sample frames; uploadSize rounds it
    // down for OpenAL.
    uint32_t size;
    uint32_t rate;
    int channels;
    int bits;
    // One for each tSoundBuffer that uses the data, plus a temporary one held by
    // stdSound_NewBuffer during creation.
    int refs;
};

// Bits for tSoundBuffer::pending, telling the commit which of the pending values were really set.
enum : uint32_t { PENDING_POSITION = 1, PENDING_VELOCITY = 2, PENDING_MINDISTANCE = 4 };

// One playable instance of a sound. The samples belong to the shared tSoundData; sources, volume,
// pan, pitch and placement belong to this record alone, so duplicates can play at the same time
// with different settings.
struct tSoundBuffer {
    tSoundData* data;
    ALuint sources[2]; // made at the first play: mono uses two, stereo one
    // Stays 0 until makeSources succeeds, and code that touches the sources tests it first.
    int numSources;
    int refs; // the buffer itself and its 3-D interface
    int loop;
    // Hundredths of a decibel, 0 for full level: -2000 is -20 dB, a gain of 0.1.
    int32_t volumeMB;
    int32_t panMB;
    float pitch;
    int mode;                                    // STDSOUND_3D_*
    float position[3], velocity[3], minDistance; // committed, in AL axes
    float pendingPosition[3], pendingVelocity[3], pendingMinDistance;
    // PENDING_* bits, cleared by stdSound_CommitListener once the values are copied across.
    uint32_t pending;
    tSoundBuffer* prev;
    tSoundBuffer* next;
};

// A handle for the 3-D calls. It holds one reference on the buffer, so the buffer outlives
// stdSound_FreeBuffer until the handle is freed as well.
struct tSound3DBuffer {
    tSoundBuffer* buffer;
};

// A stream: its source, the AL buffers it has made (queued or free for
// reuse), the bytes of buffers already taken off the queue, and the room
// Lock hands out.
constexpr int kStreamBuffers = 256;

struct tSoundStream {
    ALuint source;
    ALenum format;
    uint32_t rate;
    uint32_t align; // bytes per sample frame
    // One block of maxChunk bytes, handed out by every lock. alBufferData copies from it, so it
    // can be refilled as soon as the unlock returns.
    uint8_t* staging;
    uint32_t maxChunk;
    // Every buffer name ever generated for the stream, queued or free, so that stdSound_FreeStream
    // can delete them all.
    ALuint made[kStreamBuffers];
    int numMade;
    ALuint free[kStreamBuffers];
    uint32_t freeSizes[kStreamBuffers];
    int numFree;
    // Sizes of the queued buffers, oldest first (a ring of numMade entries).
    uint32_t queuedSizes[kStreamBuffers];
    // Index of the oldest entry and the number in use. The ring wraps at kStreamBuffers, and its
    // order must match the order of OpenAL's own queue.
    int queueHead, numQueued;
    // Only grows, so the reported position does not fall back when buffers are reused.
    uint64_t unqueuedBytes;
    int32_t volumeMB;
    tSoundStream* next;
};

namespace {

// A non-null device means startup has run; a non-null context means there is output as well. The
// two differ when the context could not be created.
struct tSoundState {
    ALCdevice* device;
    ALCcontext* context;
    int loopback;
    float masterGain;
    tSoundBuffer* buffers; // every live buffer, for commits and master volume
    tSoundStream* streams; // every live stream, for master volume and shutdown
    float listenerPosition[3], listenerAt[3], listenerUp[3];
    int listenerPending;
    LPALDEFERUPDATESSOFT deferUpdates;
    LPALPROCESSUPDATESSOFT processUpdates;
    LPALCRENDERSAMPLESSOFT renderSamples;
};

tSoundState g;
// Kept outside tSoundState because startup clears that whole record. Zero selects the real output
// device.
uint32_t g_loopbackRate = 0;

// DirectSound-style limits of attenuation and pan.
constexpr int32_t kMinMB = -10000;

int32_t clampMB(int32_t mB, int32_t lo, int32_t hi) {
    return mB < lo ? lo : mB > hi ? hi : mB;
}

// Engine axes (z up, right-handed) to OpenAL's.
void toAL(const float* v, float* out) {
    // A vector (1, 2, 3) becomes (1, 3, -2). The two arrays must be different ones, since out[1]
    // is written before v[1] is read.
    out[0] = v[0];
    out[1] = v[2];
    out[2] = -v[1];
}

void link(tSoundBuffer* b) {
    b->prev = nullptr;
    b->next = g.buffers;
    if (g.buffers) g.buffers->prev = b;
    g.buffers = b;
}

void unlink(tSoundBuffer* b) {
    if (b->prev)
        b->prev->next = b->next;
    else
        g.buffers = b->next;
    if (b->next) b->next->prev = b->prev;
}

ALenum alFormat(const tSoundData* d) {
    if (d->channels == 2) return d->bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
    return d->bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
}

uint32_t uploadSize(const tSoundData* d) {
    uint32_t align = (uint32_t)(d->channels * d->bits / 8);
    // OpenAL refuses a partial sample frame. For 16-bit stereo a frame is 4 bytes, so a size of 10
    // uploads 8.
    return d->size / align * align;
}

// The gains and placement of a buffer's sources from its settings.
void applySettings(tSoundBuffer* b) {
    // Nothing is lost by returning here: the values stay in the record, and makeSources calls this
    // function again once the sources exist.
    if (!b->numSources) return;
    float gain = stdSound_GainFromMB(b->volumeMB) * g.masterGain;
    for (int i = 0; i < b->numSources; ++i) alSourcef(b->sources[i], AL_PITCH, b->pitch);
    // A stereo sound takes only pitch and gain; its pan and placement are not applied.
    if (b->data->channels == 2) {
        alSourcef(b->sources[0], AL_GAIN, gain);
        return;
    }
    // A placed sound is heard from the first source alone. The second is silenced rather than
    // stopped, so both are still in step if placement is turned off again.
    if (b->mode != STDSOUND_3D_DISABLE) {
        ALuint s = b->sources[0];
        alSourcei(s, AL_SOURCE_RELATIVE, b->mode == STDSOUND_3D_HEADRELATIVE);
        alSourcefv(s, AL_POSITION, b->position);
        alSourcefv(s, AL_VELOCITY, b->velocity);
        alSourcef(s, AL_REFERENCE_DISTANCE, b->minDistance > 0.0f ? b->minDistance : 1.0f);
        alSourcef(s, AL_GAIN, gain);
        alSourcef(b->sources[1], AL_GAIN, 0.0f);
        return;
    }
    // A pan attenuates the other side only.
    float left = b->panMB > 0 ? stdSound_GainFromMB(-b->panMB) : 1.0f;
    // A pan of -2000 leaves the left side at full gain and brings the right side down to 0.1.
    float right = b->panMB < 0 ? stdSound_GainFromMB(b->panMB) : 1.0f;
    static const float kLeft[3] = {-1.0f, 0.0f, 0.0f}, kRight[3] = {1.0f, 0.0f, 0.0f};
    static const float kZero[3] = {0.0f, 0.0f, 0.0f};
    // With placement off, the two sources sit one unit to the left and right of the listener and
    // move with it. Each side's gain then makes the pan.
    for (int i = 0; i < 2; ++i) {
        ALuint s = b->sources[i];
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcefv(s, AL_POSITION, i == 0 ? kLeft : kRight);
        alSourcefv(s, AL_VELOCITY, kZero);
        alSourcef(s, AL_GAIN, gain * (i == 0 ? left : right));
    }
}

// Makes the sources at the first play, so that loaded sounds that are only
// ever duplicated hold none.
int makeSources(tSoundBuffer* b) {
    // Later plays reuse the sources made by the first one.
    if (b->numSources) return 1;
    int n = b->data->channels == 2 ? 1 : 2;
    // OpenAL keeps the first error until it is read, so an old one is cleared here to make the
    // check below speak only for alGenSources.
    alGetError();
    alGenSources(n, b->sources);
    if (alGetError() != AL_NO_ERROR) return 0;
    // Set only after success, so a failed attempt leaves the count at 0 and the next play tries
    // again.
    b->numSources = n;
    for (int i = 0; i < n; ++i) {
        ALuint s = b->sources[i];
        alSourcei(s, AL_BUFFER, (ALint)b->data->buffer);
        alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f); // the mixer attenuates by distance itself
        // Sends the two channels straight to the matching speakers instead of treating them as
        // virtual positions.
        if (n == 1) alSourcei(s, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    }
    applySettings(b);
    return 1;
}

// Sends the written bytes to the AL buffer. A buffer in use by sources cannot
// take new data, so its users are stopped and detached around the upload.
int upload(tSoundData* d) {
    alGetError();
    alBufferData(d->buffer, alFormat(d), d->bytes, (ALsizei)uploadSize(d), (ALsizei)d->rate);
    // The usual case, when no source holds the buffer. Otherwise OpenAL rejects the call and the
    // slower path below runs.
    if (alGetError() == AL_NO_ERROR) return 1;
    for (tSoundBuffer* b = g.buffers; b; b = b->next) {
        if (b->data != d || !b->numSources) continue;
        // The stop has to come first, because the buffer of a playing or paused source cannot be
        // changed.
        alSourceStopv(b->numSources, b->sources);
        for (int i = 0; i < b->numSources; ++i) alSourcei(b->sources[i], AL_BUFFER, 0);
    }
    alGetError();
    alBufferData(d->buffer, alFormat(d), d->bytes, (ALsizei)uploadSize(d), (ALsizei)d->rate);
    int ok = alGetError() == AL_NO_ERROR;
    // The buffer is attached again even if the second upload failed, so the sources still have
    // one. They stay stopped and must be played again by the caller.
    for (tSoundBuffer* b = g.buffers; b; b = b->next) {
        if (b->data != d || !b->numSources) continue;
        for (int i = 0; i < b->numSources; ++i)
            alSourcei(b->sources[i], AL_BUFFER, (ALint)d->buffer);
    }
    return ok;
}

void releaseData(tSoundData* d) {
    if (--d->refs > 0) return;
    // OpenAL will not delete a buffer that a source still holds; releaseBuffer deletes its sources
    // before it drops the data.
    alDeleteBuffers(1, &d->buffer);
    stdPlatform_pHS->memFree(d->bytes);
    stdPlatform_pHS->memFree(d);
}

void releaseBuffer(tSoundBuffer* b) {
    // The buffer stays in the list, and may go on playing, as long as the owner or a 3-D handle
    // still refers to it.
    if (--b->refs > 0) return;
    unlink(b);
    if (b->numSources) {
        alSourceStopv(b->numSources, b->sources);
        alDeleteSources(b->numSources, b->sources);
    }
    releaseData(b->data);
    stdPlatform_pHS->memFree(b);
}

// Takes its own reference on the data and links the record into g.buffers. On failure it returns
// null with the count unchanged, so the caller still owns whatever reference it had.
tSoundBuffer* newBufferRecord(tSoundData* d) {
    auto* b = static_cast<tSoundBuffer*>(stdPlatform_pHS->memAlloc(sizeof(tSoundBuffer)));
    if (!b) return nullptr;
    // Zeroing means no sources, full volume, centred pan and nothing pending; only the fields
    // whose start value is not zero are set below.
    memset(b, 0, sizeof *b);
    b->data = d;
    d->refs++;
    b->refs = 1;
    b->pitch = 1.0f;
    b->mode = STDSOUND_3D_DISABLE;
    b->minDistance = 1.0f;
    link(b);
    return b;
}

// Holds back source and listener changes so that they take effect together. Each call must be
// matched by endUpdate, which releases them.
void beginUpdate() {
    if (g.deferUpdates)
        g.deferUpdates();
    else
        alcSuspendContext(g.context);
}

void endUpdate() {
    if (g.processUpdates)
        g.processUpdates();
    else
        alcProcessContext(g.context);
}

bool sameTag(const uint8_t* p, const char* tag) {
    return memcmp(p, tag, 4) == 0;
}

// Reads the WAVE header from the reader's start; the reader covers the
// whole file.
uint32_t parseWave(tBinReader* r, tWaveFormat* out) {
    // Taken as the whole file size, which is why the reader must stand at its start. A return of 0
    // means failure, so a data chunk of zero bytes looks like one too.
    int64_t fileSize = stdBinReader_Left(r);
    uint8_t tag[4];
    if (!stdBinReader_Seek(r, 8) || !stdBinReader_Bytes(r, tag, 4) || !sameTag(tag, "WAVE")) {
        STD_ERROR("not a WAVE file\n");
        return 0;
    }
    // The format chunk is taken to follow at once; its tag is not compared.
    uint32_t fmtSize = 0, rate = 0;
    uint16_t channels = 0, blockAlign = 0;
    // Offset 16 holds the size of the format chunk. The reads then pass over the format code, take
    // channels and rate, pass over the byte rate, take the block size and pass over the sample
    // size.
    if (!stdBinReader_Seek(r, 16) || !stdBinReader_U32(r, &fmtSize) || !stdBinReader_Skip(r, 2) ||
        !stdBinReader_U16(r, &channels) || !stdBinReader_U32(r, &rate) ||
        !stdBinReader_Skip(r, 4) || !stdBinReader_U16(r, &blockAlign) || !stdBinReader_Skip(r, 2)) {
        STD_ERROR("WAVE file too short for its format\n");
        return 0;
    }
    if (fmtSize < 16) {
        STD_ERROR("WAVE format chunk of %u bytes is too short\n", fmtSize);
        return 0;
    }
    // Needed because the sample size below is found by dividing by the channel count.
    if (channels == 0) {
        STD_ERROR("WAVE file has no channels\n");
        return 0;
    }
    // Chunks are walked by their sizes as they stand.
    int64_t pos = 20 + (int64_t)fmtSize;
    uint32_t dataSize = 0;
    bool found = false;
    // The position is 64 bits wide, so adding a 32-bit chunk size cannot wrap round and the walk
    // always moves forward. It ends when no full 8-byte chunk header fits.
    while (pos + 8 <= fileSize) {
        uint8_t head[4];
        uint32_t size;
        if (!stdBinReader_Seek(r, pos) || !stdBinReader_Bytes(r, head, 4) ||
            !stdBinReader_U32(r, &size))
            break;
        pos += 8;
        if (sameTag(head, "data")) {
            dataSize = size;
            found = true;
            break;
        }
        pos += size;
    }
    if (!found) {
        STD_ERROR("WAVE file has no data chunk\n");
        return 0;
    }
    // The start must also fit the 32-bit dataOffset it is stored in.
    if ((int64_t)dataSize > fileSize - pos || pos > (int64_t)UINT32_MAX) {
        STD_ERROR("WAVE data of %u bytes runs past the end of the file\n", dataSize);
        return 0;
    }
    out->rate = rate;
    // Worked out from the block size: 4 bytes over 2 channels is 2 bytes a sample, so 16 bits.
    out->bits = (uint32_t)(blockAlign / channels) * 8;
    out->stereo = channels == 2;
    out->dataOffset = (uint32_t)pos;
    return dataSize;
}

} // namespace

// The quadratic curve spends most of its range near the quiet end: 1.0 gives 0, 0.5 gives -1250
// and 0.0 gives -5000, which is very quiet but not silent.
int32_t stdSound_MasterVolumeToMB(float v) {
    return clampMB(stdMath_TruncToInt((1.0f - v) * (1.0f - v) * -5000.0f), kMinMB, 0);
}

int32_t stdSound_BufferVolumeToMB(float v, int threeD) {
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0.
    if (!(v >= 0.0f)) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    int32_t mB = stdMath_TruncToInt((1.0f - v) * (1.0f - v) * -2500.0f);
    // For plain sounds 0.5 gives -625 - 200 = -825, and even full volume stays at -200.
    if (!threeD) mB -= 200;
    return mB;
}

// A full pan of 1.0 gives 2000, which brings the left side down to a gain of 0.1 and leaves the
// right untouched. A negative pan quiets the right side.
int32_t stdSound_PanToMB(float pan) {
    return clampMB(stdMath_TruncToInt(pan * 2000.0f), kMinMB, -kMinMB);
}

float stdSound_GainFromMB(int32_t mB) {
    // The lower limit is exact silence, not the 0.00001 the formula would give. Values from 0
    // upwards are held at 1, so nothing is amplified.
    if (mB <= kMinMB) return 0.0f;
    if (mB >= 0) return 1.0f;
    return std::pow(10.0f, (float)mB / 2000.0f);
}

// Must be called before stdSound_Startup, which reads the rate to choose the device. A rate of 0
// goes back to the real output.
void stdSound_UseLoopback(uint32_t rate) {
    g_loopbackRate = rate;
}

// Tells real output apart from a startup that returned 1 with a device but no context.
int stdSound_HasOutput() {
    return g.context != nullptr;
}

// Returns 0 if sound is already up or no device opens. It returns 1 even when the context fails,
// and then stdSound_Shutdown is still needed to close the device.
int stdSound_Startup() {
    if (g.device) return 0;
    // No 3-D audio provider exists: the plain path, without 3-D sound.
    stdSound_bProviderInUse = 0;
    stdSound_b3DSound = 0;
    g = tSoundState{};
    uint32_t rate = stdSound_bLowRate ? 11025 : 22050;
    if (g_loopbackRate) {
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        g.renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
            alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!open || !g.renderSamples) return 0;
        g.device = open(nullptr);
        g.loopback = 1;
        rate = g_loopbackRate;
    } else {
        g.device = alcOpenDevice(nullptr);
    }
    if (!g.device) return 0;

    const ALCint attrs[] = {ALC_FREQUENCY,
                            (ALCint)rate,
                            ALC_FORMAT_CHANNELS_SOFT,
                            ALC_STEREO_SOFT,
                            ALC_FORMAT_TYPE_SOFT,
                            ALC_FLOAT_SOFT,
                            ALC_HRTF_SOFT,
                            ALC_FALSE,
                            ALC_OUTPUT_LIMITER_SOFT,
                            ALC_FALSE,
                            0};
    // A loopback device renders exactly what it is asked for, without a
    // head model or limiter, so that what is written can be measured.
    const ALCint deviceAttrs[] = {ALC_FREQUENCY, (ALCint)rate, 0};
    // The full list goes to a loopback device; a real one is asked only for a rate and keeps its
    // own format.
    g.context = alcCreateContext(g.device, g.loopback ? attrs : deviceAttrs);
    if (!g.context || !alcMakeContextCurrent(g.context)) {
        // Sound is up without output: every buffer operation then fails.
        if (g.context) alcDestroyContext(g.context);
        g.context = nullptr;
        return 1;
    }
    // Without the extension both pointers stay null, and beginUpdate and endUpdate fall back to
    // suspending and processing the context.
    if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
        g.deferUpdates =
            reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
        g.processUpdates =
            reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
    }
    g.masterGain = stdSound_GainFromMB(stdSound_MasterVolumeToMB(stdSound_masterVolume));
    // World units are half metres, as the listener's distance factor says.
    alSpeedOfSound(343.3f / 0.5f);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    return 1;
}

void stdSound_Shutdown() {
    if (!g.device) return;
    // The CD music plays through this context.
    stdCDAudio_Shutdown();
    // The count is forced to 1 so that the release frees the record even if a 3-D handle still
    // refers to it. No buffer handle may be used after shutdown.
    while (g.buffers) {
        tSoundBuffer* b = g.buffers;
        b->refs = 1;
        releaseBuffer(b);
    }
    while (g.streams) stdSound_FreeStream(g.streams);
    // Sources and buffers are gone by now, as their deletion needs a current context. The context
    // is then made non-current before it is destroyed.
    if (g.context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(g.context);
    }
    alcCloseDevice(g.device);
    g = tSoundState{};
}

void stdSound_SetMasterVolume(float volume) {
    if (!g.context) return;
    g.masterGain = stdSound_GainFromMB(stdSound_MasterVolumeToMB(volume));
    // The master gain is multiplied into each source's gain, so each live buffer and stream has to
    // be set again.
    for (tSoundBuffer* b = g.buffers; b; b = b->next) applySettings(b);
    for (tSoundStream* st = g.streams; st; st = st->next)
        stdSound_SetStreamVolume(st, st->volumeMB);
}

int stdSound_SetPrimaryFormat(int bits, uint32_t rate) {
    if (!g.context || (bits != 8 && bits != 16) || rate == 0 || rate > 192000) return 0;
    // The mixing rate follows; the sample size is the mixer's own concern.
    auto reset = reinterpret_cast<ALCboolean(ALC_APIENTRY*)(ALCdevice*, const ALCint*)>(
        alcGetProcAddress(g.device, "alcResetDeviceSOFT"));
    // Reports success with the rate unchanged when the device cannot be reset, or when it is a
    // loopback device, whose rate was fixed at startup.
    if (!reset || g.loopback) return 1;
    const ALCint attrs[] = {ALC_FREQUENCY, (ALCint)rate, 0};
    return reset(g.device, attrs) ? 1 : 0;
}

tSoundBuffer* stdSound_NewBuffer(int stereo, uint32_t rate, int bits, uint32_t size) {
    if (!g.context) return nullptr;
    int channels = stereo ? 2 : 1;
    // The size must hold at least one sample frame, and its upper limit keeps it within the signed
    // size that OpenAL takes.
    if ((bits != 8 && bits != 16) || rate < 100 || rate > 200000 ||
        size < (uint32_t)(channels * bits / 8) || size > 0x0FFFFFFF)
        return nullptr;
    auto* d = static_cast<tSoundData*>(stdPlatform_pHS->memAlloc(sizeof(tSoundData)));
    if (!d) return nullptr;
    memset(d, 0, sizeof *d);
    d->bytes = static_cast<uint8_t*>(stdPlatform_pHS->memAlloc(size));
    if (!d->bytes) {
        stdPlatform_pHS->memFree(d);
        return nullptr;
    }
    // A new buffer holds silence.
    memset(d->bytes, bits == 8 ? 0x80 : 0, size);
    d->size = size;
    d->rate = rate;
    d->channels = channels;
    d->bits = bits;
    alGetError();
    alGenBuffers(1, &d->buffer);
    if (alGetError() != AL_NO_ERROR) {
        stdPlatform_pHS->memFree(d->bytes);
        stdPlatform_pHS->memFree(d);
        return nullptr;
    }
    // Held by this function until the record has its own reference.
    d->refs = 1;
    if (!upload(d)) {
        releaseData(d);
        return nullptr;
    }
    // If this returns null, the release below drops the last reference and frees the data, so the
    // failure needs no extra branch.
    tSoundBuffer* b = newBufferRecord(d);
    releaseData(d); // the record holds the reference now
    return b;
}

// Shares the samples, so a later write through either buffer changes both. Volume, pan and pitch
// are copied; 3-D mode, position, looping and play state are not.
tSoundBuffer* stdSound_DuplicateBuffer(tSoundBuffer* buffer) {
    if (!g.context || !buffer) return nullptr;
    tSoundBuffer* b = newBufferRecord(buffer->data);
    if (!b) return nullptr;
    b->volumeMB = buffer->volumeMB;
    b->panMB = buffer->panMB;
    b->pitch = buffer->pitch;
    return b;
}

tSound3DBuffer* stdSound_Get3DBuffer(tSoundBuffer* buffer) {
    // Only a mono sound can be placed.
    if (!g.context || !buffer || buffer->data->channels != 1) return nullptr;
    auto* b3 = static_cast<tSound3DBuffer*>(stdPlatform_pHS->memAlloc(sizeof(tSound3DBuffer)));
    if (!b3) return nullptr;
    b3->buffer = buffer;
    // Each call returns a new handle with a reference of its own, to be given back through
    // stdSound_Free3DBuffer.
    buffer->refs++;
    return b3;
}

int stdSound_Play(tSoundBuffer* buffer, int loop) {
    if (!g.context || !buffer || !makeSources(buffer)) return 0;
    buffer->loop = loop ? 1 : 0;
    alGetError();
    // Playing a sound that is already playing starts it over from the beginning.
    alSourceRewindv(buffer->numSources, buffer->sources);
    for (int i = 0; i < buffer->numSources; ++i)
        alSourcei(buffer->sources[i], AL_LOOPING, buffer->loop);
    // Started together, the two sides of a mono sound stay in step.
    alSourcePlayv(buffer->numSources, buffer->sources);
    return alGetError() == AL_NO_ERROR;
}

int stdSound_Stop(tSoundBuffer* buffer) {
    if (!g.context || !buffer) return 0;
    // Rewinding also puts the position back to the start. A buffer that was never played has no
    // sources, and stopping it still counts as success.
    if (buffer->numSources) alSourceRewindv(buffer->numSources, buffer->sources);
    return 1;
}

int stdSound_Pause(tSoundBuffer* buffer) {
    if (!g.context || !buffer) return 0;
    if (buffer->numSources) alSourcePausev(buffer->numSources, buffer->sources);
    return 1;
}

// Returns 1 while playing, 0 when not and -1 on an OpenAL error. The position is a byte offset
// into the sound and stays 0 unless the result is 1.
int stdSound_IsPlaying(tSoundBuffer* buffer, uint32_t* playPosition) {
    if (!g.context || !buffer) return 0;
    if (playPosition) *playPosition = 0;
    if (!buffer->numSources) return 0;
    ALint state = 0, offset = 0;
    alGetError();
    // The first source can answer for both, since they are started, paused and rewound together.
    alGetSourcei(buffer->sources[0], AL_SOURCE_STATE, &state);
    alGetSourcei(buffer->sources[0], AL_BYTE_OFFSET, &offset);
    if (alGetError() != AL_NO_ERROR) return -1;
    if (state != AL_PLAYING) return 0;
    if (playPosition) *playPosition = offset < 0 ? 0 : (uint32_t)offset;
    return 1;
}

void stdSound_SetVolume(tSoundBuffer* buffer, float volume) {
    if (!g.context || !buffer) return;
    buffer->volumeMB = stdSound_BufferVolumeToMB(volume, stdSound_b3DSound);
    applySettings(buffer);
}

void stdSound_SetPan(tSoundBuffer* buffer, float pan) {
    if (!g.context || !buffer) return;
    buffer->panMB = stdSound_PanToMB(pan);
    applySettings(buffer);
}

void stdSound_SetFrequency(tSoundBuffer* buffer, uint32_t hz) {
    if (!g.context || !buffer) return;
    // The ratio to the recorded rate: 44100 on a 22050 sound gives 2.0. Zero brings back the
    // natural rate.
    float pitch = hz == 0 ? 1.0f : (float)hz / (float)buffer->data->rate;
    // OpenAL needs a positive pitch and mixes up to a bounded step.
    if (pitch < 0.001f) pitch = 0.001f;
    if (pitch > 64.0f) pitch = 64.0f;
    buffer->pitch = pitch;
    applySettings(buffer);
}

void stdSound_Set3DPosition(tSound3DBuffer* b3, const float* position) {
    if (!g.context || !b3 || !position) return;
    // Only stored here; it reaches the source at the next stdSound_CommitListener.
    toAL(position, b3->buffer->pendingPosition);
    b3->buffer->pending |= PENDING_POSITION;
}

void stdSound_Set3DVelocity(tSound3DBuffer* b3, const float* velocity) {
    if (!g.context || !b3 || !velocity) return;
    toAL(velocity, b3->buffer->pendingVelocity);
    b3->buffer->pending |= PENDING_VELOCITY;
}

void stdSound_Set3DMinDistance(tSound3DBuffer* b3, int, float distance) {
    if (!g.context || !b3) return;
    // The caller's distance is scaled down to a tenth before it is kept.
    b3->buffer->pendingMinDistance = distance * 0.1f;
    b3->buffer->pending |= PENDING_MINDISTANCE;
}

void stdSound_Set3DMode(tSound3DBuffer* b3, int mode) {
    if (!g.context || !b3) return;
    if (mode != STDSOUND_3D_NORMAL && mode != STDSOUND_3D_HEADRELATIVE &&
        mode != STDSOUND_3D_DISABLE)
        return;
    // Unlike position and velocity, the mode takes effect at once, using the last committed
    // placement.
    b3->buffer->mode = mode;
    applySettings(b3->buffer);
}

void stdSound_SetListener(const float* position, const float* front, const float* top) {
    if (!g.context || !position || !front || !top) return;
    toAL(position, g.listenerPosition);
    toAL(front, g.listenerAt);
    toAL(top, g.listenerUp);
    g.listenerPending = 1;
    // This commits every buffer's pending values too, so sounds moved before this call change
    // together with the listener.
    stdSound_CommitListener();
}

void stdSound_CommitListener() {
    if (!g.context) return;
    beginUpdate();
    if (g.listenerPending) {
        alListenerfv(AL_POSITION, g.listenerPosition);
        const float orientation[6] = {g.listenerAt[0], g.listenerAt[1], g.listenerAt[2],
                                      g.listenerUp[0], g.listenerUp[1], g.listenerUp[2]};
        alListenerfv(AL_ORIENTATION, orientation);
        g.listenerPending = 0;
    }
    for (tSoundBuffer* b = g.buffers; b; b = b->next) {
        // Buffers with nothing new are passed over, which avoids resending all their settings on
        // each commit.
        if (!b->pending) continue;
        if (b->pending & PENDING_POSITION)
            memcpy(b->position, b->pendingPosition, sizeof(float) * 3);
        if (b->pending & PENDING_VELOCITY)
            memcpy(b->velocity, b->pendingVelocity, sizeof(float) * 3);
        if (b->pending & PENDING_MINDISTANCE) b->minDistance = b->pendingMinDistance;
        b->pending = 0;
        // Called between beginUpdate and endUpdate, so all moved sounds change at the same moment.
        applySettings(b);
    }
    endUpdate();
}

void stdSound_SetProviderLevel(float) {
    // No 3-D audio provider: nothing to tell.
}

// Returns the start of the shared copy in memory. Writing there is not heard until
// stdSound_UnlockBuffer uploads it, and there is no offset or wrap-around.
void* stdSound_LockBuffer(tSoundBuffer* buffer, uint32_t size, uint32_t* lockedSize) {
    if (lockedSize) *lockedSize = 0;
    if (!g.context || !buffer || size == 0 || size > buffer->data->size) return nullptr;
    if (lockedSize) *lockedSize = size;
    return buffer->data->bytes;
}

int stdSound_UnlockBuffer(tSoundBuffer* buffer, void* block, uint32_t size) {
    if (!g.context || !buffer || block != buffer->data->bytes || size > buffer->data->size)
        return 0;
    // The whole sound is uploaded whatever size was written. If it is playing, the upload stops
    // it, along with any duplicate.
    return upload(buffer->data);
}

int stdSound_FillBuffer(tSoundBuffer* buffer, const void* data, uint32_t size) {
    uint32_t locked;
    void* block = stdSound_LockBuffer(buffer, size, &locked);
    if (!block) return 0;
    // Fills from the start; bytes beyond size keep what they held before.
    memcpy(block, data, size);
    return stdSound_UnlockBuffer(buffer, block, size);
}

void stdSound_FreeBuffer(tSoundBuffer* buffer) {
    if (!g.context || !buffer) return;
    releaseBuffer(buffer);
}

void stdSound_Free3DBuffer(tSound3DBuffer* b3) {
    if (!g.context || !b3) return;
    // The buffer is released first because its pointer is read from the handle that is freed next.
    releaseBuffer(b3->buffer);
    stdPlatform_pHS->memFree(b3);
}

// The device renders stereo floats, so the output needs room for two floats per frame.
int stdSound_RenderLoopback(float* out, uint32_t frames) {
    if (!g.loopback || !g.context || !g.renderSamples || !out) return 0;
    g.renderSamples(g.device, out, (ALCsizei)frames);
    return 1;
}

uint32_t stdSound_ParseWaveHeader(const uint8_t* bytes, size_t size, tWaveFormat* format) {
    if (!format || (!bytes && size)) return 0;
    tBinReader r;
    stdBinReader_InitMemory(&r, bytes, size);
    return parseWave(&r, format);
}

uint32_t stdSound_ReadWaveHeader(stdFile_t file, uint32_t* rate, uint32_t* bits, int32_t* stereo,
                                 uint32_t* dataOffset, tHostServices* hs) {
    if (!file) return 0;
    if (!hs) hs = stdPlatform_pHS;
    tBinReader r;
    // The file is moved to its start first, because parseWave measures sizes and offsets from
    // there.
    if (hs->fileSeek(file, 0, 0) != 0 || !stdBinReader_InitFile(&r, file, hs)) return 0;
    tWaveFormat f{};
    uint32_t size = parseWave(&r, &f);
    if (!size) return 0;
    // Leaves the file at the first sample byte, ready for the caller to read. The outputs are
    // written only on success.
    hs->fileSeek(file, f.dataOffset, 0);
    if (rate) *rate = f.rate;
    if (bits) *bits = f.bits;
    if (stereo) *stereo = f.stereo;
    if (dataOffset) *dataOffset = f.dataOffset;
    return size;
}

// ---------------------------------------------------------------------------
// Streams.

namespace {

// Takes the buffers the source has finished off its queue, counting their
// bytes as played, and keeps them for reuse.
void unqueueProcessed(tSoundStream* st) {
    ALint processed = 0;
    alGetSourcei(st->source, AL_BUFFERS_PROCESSED, &processed);
    // The test on numQueued keeps the ring from running below empty if OpenAL reports more buffers
    // than are recorded.
    while (processed-- > 0 && st->numQueued > 0) {
        ALuint b = 0;
        alSourceUnqueueBuffers(st->source, 1, &b);
        // OpenAL gives buffers back oldest first, so the entry at the head is the size of the one
        // just removed.
        uint32_t size = st->queuedSizes[st->queueHead];
        st->queueHead = (st->queueHead + 1) % kStreamBuffers;
        st->numQueued--;
        st->unqueuedBytes += size;
        st->free[st->numFree] = b;
        st->freeSizes[st->numFree++] = size;
    }
}

// A source stops only by running dry: then every buffer on its queue has
// been played and counts as processed, and so would any buffer queued next.
// They go, and the rewind makes what is queued next unplayed.
void settleDry(tSoundStream* st) {
    ALint state = 0;
    alGetSourcei(st->source, AL_SOURCE_STATE, &state);
    // A source that is playing, paused or not yet started keeps its queue.
    if (state != AL_STOPPED) return;
    unqueueProcessed(st);
    alSourceRewind(st->source);
}

} // namespace

tSoundStream* stdSound_NewStream(int stereo, uint32_t rate, int bits, uint32_t maxChunk) {
    if (!g.context || (bits != 8 && bits != 16) || rate < 100 || rate > 200000 || maxChunk == 0 ||
        maxChunk > 0x0FFFFFFF)
        return nullptr;
    auto* st = static_cast<tSoundStream*>(stdPlatform_pHS->memAlloc(sizeof(tSoundStream)));
    if (!st) return nullptr;
    memset(st, 0, sizeof *st);
    st->staging = static_cast<uint8_t*>(stdPlatform_pHS->memAlloc(maxChunk));
    alGetError();
    alGenSources(1, &st->source);
    if (!st->staging || alGetError() != AL_NO_ERROR) {
        if (st->staging) stdPlatform_pHS->memFree(st->staging);
        stdPlatform_pHS->memFree(st);
        return nullptr;
    }
    // A temporary record, used only so that alFormat can choose the format.
    tSoundData d = {};
    d.channels = stereo ? 2 : 1;
    d.bits = bits;
    st->format = alFormat(&d);
    st->align = (uint32_t)(d.channels * bits / 8);
    st->rate = rate;
    st->maxChunk = maxChunk;
    // The position stays at its default of zero, which relative to the listener means at the
    // listener.
    alSourcei(st->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(st->source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(st->source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    st->next = g.streams;
    g.streams = st;
    // Comes after the context check and the setup above, and applies the current master gain to
    // the new source.
    stdSound_SetStreamVolume(st, 0);
    return st;
}

int stdSound_FreeStream(tSoundStream* st) {
    if (!st) return 0;
    alGetError();
    for (tSoundStream** p = &g.streams; *p; p = &(*p)->next)
        if (*p == st) {
            *p = st->next;
            break;
        }
    alSourceStop(st->source);
    // Detaching empties the queue, without which the buffers could not be deleted.
    alSourcei(st->source, AL_BUFFER, 0);
    alDeleteSources(1, &st->source);
    alDeleteBuffers(st->numMade, st->made);
    const bool released = alGetError() == AL_NO_ERROR;
    stdPlatform_pHS->memFree(st->staging);
    stdPlatform_pHS->memFree(st);
    return released ? 1 : 0;
}

void* stdSound_LockStream(tSoundStream* st, uint32_t size) {
    if (!g.context || !st || size == 0 || size > st->maxChunk) return nullptr;
    return st->staging;
}

int stdSound_UnlockStream(tSoundStream* st, uint32_t size) {
    if (!g.context || !st || size > st->maxChunk) return 0;
    // Drops a trailing partial frame: with a 4-byte frame, 10 bytes become 8. If nothing is left,
    // the call succeeds without queuing.
    size -= size % st->align;
    if (size == 0) return 1;
    // Must come before the new buffer is queued, or a source that ran dry would count that buffer
    // as already played.
    settleDry(st);
    unqueueProcessed(st);
    ALuint b;
    if (st->numFree > 0) {
        b = st->free[--st->numFree];
    } else {
        // With all 256 buffers still queued the chunk is refused, and the caller has to try again
        // after some have played.
        if (st->numMade == kStreamBuffers) return 0;
        alGetError();
        alGenBuffers(1, &b);
        if (alGetError() != AL_NO_ERROR) return 0;
        // Recorded before it is filled, so the buffer is deleted with the stream even if the
        // upload below fails.
        st->made[st->numMade++] = b;
    }
    alGetError();
    alBufferData(b, st->format, st->staging, (ALsizei)size, (ALsizei)st->rate);
    alSourceQueueBuffers(st->source, 1, &b);
    if (alGetError() != AL_NO_ERROR) {
        // The buffer never joined the queue, so it goes back to the free list for the next chunk.
        st->free[st->numFree++] = b;
        return 0;
    }
    // The slot just past the newest entry, wrapped: head 254 with 3 queued gives 257 % 256 = 1.
    st->queuedSizes[(st->queueHead + st->numQueued) % kStreamBuffers] = size;
    st->numQueued++;
    // Queuing does not start the source. After running dry, the stream is silent until
    // stdSound_PlayStream is called again.
    return 1;
}

int stdSound_PlayStream(tSoundStream* st) {
    if (!g.context || !st) return 0;
    // A source that ran dry would start its queue over: what it played goes.
    settleDry(st);
    alGetError();
    alSourcePlay(st->source);
    return alGetError() == AL_NO_ERROR;
}

int stdSound_StopStream(tSoundStream* st) {
    if (!g.context || !st) return 0;
    alGetError();
    // A pause rather than a stop, so the queue and position are kept and stdSound_PlayStream goes
    // on from the same point.
    alSourcePause(st->source);
    return alGetError() == AL_NO_ERROR;
}

int stdSound_GetStreamPosition(tSoundStream* st, uint64_t* played) {
    if (!g.context || !st) return 0;
    alGetError();
    settleDry(st);
    unqueueProcessed(st);
    ALint offset = 0;
    // The offset counts from the start of what is still queued, so it adds to the bytes already
    // taken off: 8192 removed and 1000 into the rest gives 9192.
    alGetSourcei(st->source, AL_BYTE_OFFSET, &offset);
    if (alGetError() != AL_NO_ERROR) return 0;
    *played = st->unqueuedBytes + (uint64_t)(offset > 0 ? offset : 0);
    return 1;
}

void stdSound_SetStreamVolume(tSoundStream* st, int32_t mB) {
    if (!g.context || !st) return;
    // Stored without the master gain, so that stdSound_SetMasterVolume can apply it again with a
    // new one.
    st->volumeMB = mB;
    alSourcef(st->source, AL_GAIN, stdSound_GainFromMB(mB) * g.masterGain);
}
