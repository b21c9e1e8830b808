#include "Platform/stdCDAudio.h"

#include <AL/al.h>
#include <AL/alext.h>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "General/stdMath.h"
#include "General/stdPlatform.h"
#include "General/stdUtil.h"
#include "Platform/stdSound.h"

namespace {

constexpr int kNumBuffers = 4;
constexpr int kChunkFrames = 4096;

enum TRACK_KIND { TRACK_NONE, TRACK_OGG, TRACK_WAV };

// One open track, decoded to 16-bit stereo.
struct tDecoder {
    int kind;
    stdFile_t file;
    OggVorbis_File* vf;
    uint32_t rate;
    int channels;
    int bits;
    uint32_t remaining; // WAV bytes left
};

struct tCDState {
    int started;
    uint8_t tracks[STDCDAUDIO_MAX_TRACK + 1]; // TRACK_KIND by number
    int lastTrack;
    ALuint source;
    ALuint buffers[kNumBuffers];
    ALuint freeBuffers[kNumBuffers];
    int numFree;
    // The range being played.
    int active;
    int track;     // the track being decoded
    int stopTrack; // the last track of the range
    int decodeDone;
    tDecoder dec;
    uint32_t queueRate; // rate of the buffers in the queue
    int16_t chunk[kChunkFrames * 2];
    int chunkFrames;
    uint32_t chunkRate;
    uint8_t raw[kChunkFrames * 4];
};

tCDState g;
std::mutex g_lock;
std::condition_variable g_wake;
bool g_quit = false;

// The feeder thread; joined at exit should a shutdown never come.
struct tFeeder {
    std::thread thread;
    ~tFeeder() {
        {
            std::lock_guard<std::mutex> lock(g_lock);
            g_quit = true;
        }
        g_wake.notify_all();
        if (thread.joinable()) thread.join();
    }
};
tFeeder g_feeder;

void trackName(char* out, size_t size, int track, const char* ext) {
    snprintf(out, size, "music\\track%02d.%s", track, ext);
}

size_t ovRead(void* ptr, size_t size, size_t nmemb, void* source) {
    if (size == 0) return 0;
    auto* d = static_cast<tDecoder*>(source);
    return stdPlatform_pHS->fileRead(d->file, ptr, size * nmemb) / size;
}

int ovSeek(void* source, ogg_int64_t offset, int whence) {
    auto* d = static_cast<tDecoder*>(source);
    int origin = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? 1 : 2;
    return stdPlatform_pHS->fileSeek(d->file, offset, origin) == 0 ? 0 : -1;
}

long ovTell(void* source) {
    auto* d = static_cast<tDecoder*>(source);
    return (long)stdPlatform_pHS->fileTell(d->file);
}

void decoderClose(tDecoder* d) {
    if (d->vf) {
        ov_clear(d->vf);
        stdPlatform_pHS->memFree(d->vf);
    }
    if (d->file) stdPlatform_pHS->fileClose(d->file);
    memset(d, 0, sizeof *d);
}

int decoderOpen(tDecoder* d, int track) {
    memset(d, 0, sizeof *d);
    if (track < 1 || track > STDCDAUDIO_MAX_TRACK || g.tracks[track] == TRACK_NONE) return 0;
    char name[64];
    tHostServices* hs = stdPlatform_pHS;
    if (g.tracks[track] == TRACK_OGG) {
        trackName(name, sizeof name, track, "ogg");
        d->file = hs->fileOpen(name, "rb");
        if (!d->file) return 0;
        d->vf = static_cast<OggVorbis_File*>(hs->memAlloc(sizeof(OggVorbis_File)));
        if (!d->vf) {
            decoderClose(d);
            return 0;
        }
        ov_callbacks callbacks{ovRead, ovSeek, nullptr, ovTell};
        if (ov_open_callbacks(d, d->vf, nullptr, 0, callbacks) != 0) {
            hs->memFree(d->vf);
            d->vf = nullptr;
            decoderClose(d);
            STD_ERROR("%s is not an Ogg Vorbis file\n", name);
            return 0;
        }
        const vorbis_info* info = ov_info(d->vf, -1);
        if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0) {
            decoderClose(d);
            STD_ERROR("%s: only mono and stereo music is played\n", name);
            return 0;
        }
        d->kind = TRACK_OGG;
        d->rate = (uint32_t)info->rate;
        d->channels = info->channels;
        d->bits = 16;
        return 1;
    }
    trackName(name, sizeof name, track, "wav");
    d->file = hs->fileOpen(name, "rb");
    if (!d->file) return 0;
    uint32_t rate = 0, bits = 0, offset = 0;
    int32_t stereo = 0;
    uint32_t size = stdSound_ReadWaveHeader(d->file, &rate, &bits, &stereo, &offset);
    if (!size || (bits != 8 && bits != 16) || rate == 0) {
        decoderClose(d);
        STD_ERROR("%s: not a playable WAVE file\n", name);
        return 0;
    }
    d->kind = TRACK_WAV;
    d->rate = rate;
    d->channels = stereo ? 2 : 1;
    d->bits = (int)bits;
    d->remaining = size;
    return 1;
}

// Decodes up to kChunkFrames frames as 16-bit stereo. The number of frames,
// 0 at the end of the track, -1 on a decoding failure.
int decoderRead(tDecoder* d, int16_t* out, uint32_t* rate) {
    if (d->kind == TRACK_OGG) {
        int bitstream = 0;
        // A chained stream may change format between links: take one read
        // and ask for its own format.
        long got = ov_read(d->vf, reinterpret_cast<char*>(g.raw), (int)sizeof g.raw / 2, 0, 2, 1,
                           &bitstream);
        if (got == OV_HOLE) return decoderRead(d, out, rate);
        if (got < 0) return -1;
        if (got == 0) return 0;
        const vorbis_info* info = ov_info(d->vf, bitstream);
        if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0) return -1;
        auto* pcm = reinterpret_cast<const int16_t*>(g.raw);
        int frames = (int)(got / 2 / info->channels);
        for (int i = 0; i < frames; ++i) {
            out[2 * i] = pcm[i * info->channels];
            out[2 * i + 1] = pcm[i * info->channels + info->channels - 1];
        }
        *rate = (uint32_t)info->rate;
        return frames;
    }
    uint32_t frameBytes = (uint32_t)(d->channels * d->bits / 8);
    uint32_t frames = d->remaining / frameBytes;
    if (frames > (uint32_t)kChunkFrames) frames = kChunkFrames;
    if (frames == 0) return 0;
    size_t want = (size_t)frames * frameBytes;
    size_t got = stdPlatform_pHS->fileRead(d->file, g.raw, want);
    frames = (uint32_t)(got / frameBytes);
    d->remaining = got < want ? 0 : d->remaining - (uint32_t)want;
    for (uint32_t i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            int ch = d->channels == 2 ? c : 0;
            const uint8_t* p = g.raw + i * frameBytes + (size_t)ch * (size_t)(d->bits / 8);
            out[2 * i + c] =
                d->bits == 8 ? (int16_t)((p[0] - 128) * 256) : (int16_t)(p[0] | p[1] << 8);
        }
    }
    *rate = d->rate;
    return (int)frames;
}

// The next track of the range that opens, or none.
void openNextTrack() {
    decoderClose(&g.dec);
    while (++g.track <= g.stopTrack)
        if (decoderOpen(&g.dec, g.track)) return;
    g.decodeDone = 1;
}

// Fills the staging chunk from the range. 0 when the range is exhausted.
int fillChunk() {
    while (!g.decodeDone) {
        int n = decoderRead(&g.dec, g.chunk, &g.chunkRate);
        if (n > 0) {
            g.chunkFrames = n;
            return 1;
        }
        if (n < 0)
            STD_ERROR("music track %d could not be decoded; skipping the rest of it\n", g.track);
        openNextTrack();
    }
    return 0;
}

void stopStream() {
    if (!g.started) return;
    alSourceStop(g.source);
    alSourcei(g.source, AL_BUFFER, 0); // unqueues everything of a stopped source
    g.numFree = kNumBuffers;
    memcpy(g.freeBuffers, g.buffers, sizeof g.buffers);
    decoderClose(&g.dec);
    g.active = 0;
    g.chunkFrames = 0;
    g.decodeDone = 0;
}

void serviceLocked() {
    if (!g.started || !g.active) return;
    ALint processed = 0;
    alGetSourcei(g.source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && g.numFree < kNumBuffers) {
        ALuint b;
        alSourceUnqueueBuffers(g.source, 1, &b);
        g.freeBuffers[g.numFree++] = b;
    }
    ALint queued = 0;
    alGetSourcei(g.source, AL_BUFFERS_QUEUED, &queued);
    while (g.numFree > 0) {
        if (!g.chunkFrames && !fillChunk()) break;
        // Buffers of one queue share a rate: a track at another rate waits
        // until the queue has played out.
        if (queued > 0 && g.chunkRate != g.queueRate) break;
        ALuint b = g.freeBuffers[--g.numFree];
        alBufferData(b, AL_FORMAT_STEREO16, g.chunk, g.chunkFrames * 4, (ALsizei)g.chunkRate);
        alSourceQueueBuffers(g.source, 1, &b);
        g.queueRate = g.chunkRate;
        g.chunkFrames = 0;
        ++queued;
    }
    ALint state = 0;
    alGetSourcei(g.source, AL_SOURCE_STATE, &state);
    if (queued > 0 && state != AL_PLAYING) {
        // Starting, or catching up after the queue ran dry (a stopped source
        // has handed back every buffer above, so a track at a new rate
        // starts a fresh queue).
        alSourcePlay(g.source);
    } else if (queued == 0 && g.decodeDone && !g.chunkFrames) {
        g.active = 0; // the range has played out
        decoderClose(&g.dec);
    }
}

void feederLoop() {
    std::unique_lock<std::mutex> lock(g_lock);
    while (!g_quit) {
        serviceLocked();
        g_wake.wait_for(lock, std::chrono::milliseconds(10));
    }
}

} // namespace

int stdCDAudio_Startup() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g.started) return 1;
    if (!stdSound_HasOutput()) return 0;
    memset(&g, 0, sizeof g);
    char name[64];
    for (int t = 1; t <= STDCDAUDIO_MAX_TRACK; ++t) {
        for (int kind = TRACK_OGG; kind <= TRACK_WAV; ++kind) {
            trackName(name, sizeof name, t, kind == TRACK_OGG ? "ogg" : "wav");
            if (!stdUtil_FileExists(name)) continue;
            g.tracks[t] = (uint8_t)kind;
            g.lastTrack = t;
            break;
        }
    }
    if (!g.lastTrack) return 0; // no tracks: no device

    alGetError();
    alGenSources(1, &g.source);
    if (alGetError() != AL_NO_ERROR) return 0;
    alGenBuffers(kNumBuffers, g.buffers);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &g.source);
        return 0;
    }
    // Music plays straight to the speakers, independent of the listener.
    alSourcei(g.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(g.source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(g.source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    g.numFree = kNumBuffers;
    memcpy(g.freeBuffers, g.buffers, sizeof g.buffers);
    g.started = 1;
    g_quit = false;
    g_feeder.thread = std::thread(feederLoop);
    return 1;
}

void stdCDAudio_Shutdown() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g.started) return;
        g_quit = true;
    }
    g_wake.notify_all();
    if (g_feeder.thread.joinable()) g_feeder.thread.join();
    std::lock_guard<std::mutex> lock(g_lock);
    stopStream();
    alDeleteSources(1, &g.source);
    alDeleteBuffers(kNumBuffers, g.buffers);
    g.started = 0;
}

int stdCDAudio_PlayTracks(uint32_t first, uint32_t last) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g.started) return 0;
    stopStream();
    // Track numbers are 8-bit; the end is the track after the range. An end
    // beyond the last track plays to the end of the disc.
    int start = (int)(first & 0xFF);
    int end = (int)((last < first ? first + 1 : last + 1) & 0xFF);
    int stop = end > start && end - 1 <= g.lastTrack ? end - 1 : g.lastTrack;
    if (start < 1 || start > g.lastTrack || g.tracks[start] == TRACK_NONE) return 0;
    if (!decoderOpen(&g.dec, start)) return 0;
    g.track = start;
    g.stopTrack = stop;
    g.decodeDone = 0;
    g.chunkFrames = 0;
    g.active = 1;
    serviceLocked();
    return 1;
}

int stdCDAudio_SetVolume(float volume) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g.started) return 0;
    // Both channels get the same 16-bit level; beyond full scale the level
    // word would wrap, so the volume is held to 0..1.
    if (!(volume >= 0.0f)) volume = 0.0f;
    if (volume > 1.0f) volume = 1.0f;
    int32_t level = stdMath_TruncToInt(volume * 65535.0f);
    alSourcef(g.source, AL_GAIN, (float)level / 65535.0f);
    return 0;
}

void stdCDAudio_Stop() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g.started) stopStream();
}

int stdCDAudio_IsPlaying() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g.started) return 0;
    serviceLocked();
    return g.active;
}

float stdCDAudio_GetTrackLength(uint32_t track) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g.started || track > STDCDAUDIO_MAX_TRACK) return 0.0f;
    tDecoder d;
    if (!decoderOpen(&d, (int)track)) return 0.0f;
    double seconds = 0.0;
    if (d.kind == TRACK_OGG) {
        seconds = ov_time_total(d.vf, -1);
        if (seconds < 0.0) seconds = 0.0;
    } else {
        seconds = (double)d.remaining / ((double)d.rate * d.channels * (d.bits / 8));
    }
    decoderClose(&d);
    return (float)seconds;
}

void stdCDAudio_Service() {
    std::lock_guard<std::mutex> lock(g_lock);
    serviceLocked();
}
