#include "Platform/stdCDAudio.h"

#include <AL/al.h>
#include <AL/alext.h>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "General/stdBinReader.h"
#include "General/stdMath.h"
#include "General/stdPlatform.h"
#include "General/stdUtil.h"
#include "Platform/stdSound.h"

// The feeder thread never touches the host services: they serve the main
// thread only (the allocator takes no lock, the file entries keep shared
// state). The main thread opens every track: it reads the whole file through
// the host's file entries into memory of the C heap and opens the decoder
// over it; the thread only decodes from memory, queues buffers and swaps to
// the track the main thread has made ready. What goes wrong on the thread is
// reported by the main thread on its next call.

namespace {

constexpr int kNumBuffers = 4;
constexpr int kChunkFrames = 4096;
// A track file is read whole; larger ones are refused.
constexpr int64_t kMaxTrackBytes = 256 << 20;

enum TRACK_KIND { TRACK_NONE, TRACK_OGG, TRACK_WAV };

// A track file's bytes and the read position in them; the Ogg decoder keeps
// its address.
struct tTrackData {
    uint8_t* bytes;
    size_t size;
    size_t pos; // the Ogg reader's position, or the next WAV byte
};

// One open track, decoded to 16-bit stereo from its file's bytes. The bytes
// and the Ogg decoder live on the C heap, so that either thread may close
// it, and the record may be copied.
struct tDecoder {
    int kind;
    int track;
    tTrackData* data;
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
    int stopTrack;  // the last track of the range
    int nextToOpen; // the next track the main thread tries to open
    int decodeDone;
    tDecoder dec;       // the track being decoded
    tDecoder next;      // the following track, opened ahead by the main thread
    int badTrack;       // a track the thread could not decode, to report
    uint32_t queueRate; // rate of the buffers in the queue
    int16_t chunk[kChunkFrames * 2];
    int chunkFrames;
    uint32_t chunkRate;
    int chunkTrack;
    // The track of each buffer in the source's queue, oldest first: the
    // first is the one heard.
    int queueTracks[kNumBuffers];
    int queueHead, queueCount;
    uint8_t raw[kChunkFrames * 4];
};

tCDState g;
std::mutex g_lock;
std::condition_variable g_wake;
bool g_quit = false;
// The feeder's pace: the real clock, or a test's (with the time of its last
// round, and the signal that a round is done).
constexpr uint32_t kFeederMs = 10;
tCDAudioClock g_clock = nullptr;
uint32_t g_servicedAt = 0;
std::condition_variable g_serviced;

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

// The Ogg decoder reads the track's bytes in memory.
size_t ovRead(void* ptr, size_t size, size_t nmemb, void* source) {
    auto* d = static_cast<tTrackData*>(source);
    if (size == 0 || d->pos >= d->size) return 0;
    size_t n = (d->size - d->pos) / size;
    if (n > nmemb) n = nmemb;
    memcpy(ptr, d->bytes + d->pos, n * size);
    d->pos += n * size;
    return n;
}

int ovSeek(void* source, ogg_int64_t offset, int whence) {
    auto* d = static_cast<tTrackData*>(source);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (int64_t)d->pos : (int64_t)d->size;
    int64_t at = base + offset;
    if (at < 0 || at > (int64_t)d->size) return -1;
    d->pos = (size_t)at;
    return 0;
}

long ovTell(void* source) {
    return (long)static_cast<tTrackData*>(source)->pos;
}

// Either thread, with the lock held (or on a decoder of its own).
void decoderClose(tDecoder* d) {
    if (d->vf) {
        ov_clear(d->vf);
        free(d->vf);
    }
    if (d->data) free(d->data->bytes);
    free(d->data);
    memset(d, 0, sizeof *d);
}

// The whole file on the C heap; null (reported) when it cannot be read.
uint8_t* readTrackFile(const char* name, size_t* size) {
    tHostServices* hs = stdPlatform_pHS;
    stdFile_t file = hs->fileOpen(name, "rb");
    if (!file) return nullptr;
    tBinReader in;
    uint8_t* bytes = nullptr;
    if (!stdBinReader_InitFile(&in, file) || stdBinReader_Left(&in) > kMaxTrackBytes) {
        STD_ERROR("%s cannot be read or is too large\n", name);
    } else {
        *size = (size_t)stdBinReader_Left(&in);
        bytes = static_cast<uint8_t*>(malloc(*size ? *size : 1));
        if (bytes && !stdBinReader_Bytes(&in, bytes, *size)) {
            STD_ERROR("%s cannot be read\n", name);
            free(bytes);
            bytes = nullptr;
        }
    }
    hs->fileClose(file);
    return bytes;
}

// Main thread only: reads and opens the track into a decoder of the
// caller's. 1 / 0 (reported).
int decoderOpen(tDecoder* d, int track) {
    memset(d, 0, sizeof *d);
    int kind;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (track < 1 || track > STDCDAUDIO_MAX_TRACK || g.tracks[track] == TRACK_NONE) return 0;
        kind = g.tracks[track];
    }
    char name[64];
    trackName(name, sizeof name, track, kind == TRACK_OGG ? "ogg" : "wav");
    d->track = track;
    d->data = static_cast<tTrackData*>(calloc(1, sizeof(tTrackData)));
    if (!d->data) return 0;
    d->data->bytes = readTrackFile(name, &d->data->size);
    if (!d->data->bytes) {
        decoderClose(d);
        return 0;
    }
    if (kind == TRACK_OGG) {
        d->vf = static_cast<OggVorbis_File*>(malloc(sizeof(OggVorbis_File)));
        if (!d->vf) {
            decoderClose(d);
            return 0;
        }
        ov_callbacks callbacks = {
            .read_func = ovRead, .seek_func = ovSeek, .close_func = nullptr, .tell_func = ovTell};
        if (ov_open_callbacks(d->data, d->vf, nullptr, 0, callbacks) != 0) {
            free(d->vf);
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
    tWaveFormat f{};
    uint32_t size = stdSound_ParseWaveHeader(d->data->bytes, d->data->size, &f);
    if (!size || (f.bits != 8 && f.bits != 16) || f.rate == 0) {
        decoderClose(d);
        STD_ERROR("%s: not a playable WAVE file\n", name);
        return 0;
    }
    d->kind = TRACK_WAV;
    d->rate = f.rate;
    d->channels = f.stereo ? 2 : 1;
    d->bits = (int)f.bits;
    d->data->pos = f.dataOffset;
    d->remaining = size;
    return 1;
}

// Decodes up to kChunkFrames frames as 16-bit stereo. The number of frames,
// 0 at the end of the track, -1 on a decoding failure. Either thread, with
// the lock held.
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
    // The header was checked against the file's size when it opened.
    const uint8_t* raw = d->data->bytes + d->data->pos;
    d->data->pos += (size_t)frames * frameBytes;
    d->remaining -= frames * frameBytes;
    for (uint32_t i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            int ch = d->channels == 2 ? c : 0;
            const uint8_t* p = raw + i * frameBytes + (size_t)ch * (size_t)(d->bits / 8);
            out[2 * i + c] =
                d->bits == 8 ? (int16_t)((p[0] - 128) * 256) : (int16_t)(p[0] | p[1] << 8);
        }
    }
    *rate = d->rate;
    return (int)frames;
}

// After a track: the following one when the main thread has opened it, the
// end of the range when there is none left to open; otherwise nothing yet.
void takeNextTrack() {
    if (g.next.kind != TRACK_NONE) {
        g.dec = g.next;
        memset(&g.next, 0, sizeof g.next);
    } else if (g.nextToOpen > g.stopTrack) {
        g.decodeDone = 1;
    }
}

// Fills the staging chunk from the range. 0 when the range is exhausted or
// the next track is not open yet.
int fillChunk() {
    while (!g.decodeDone) {
        if (g.dec.kind == TRACK_NONE) {
            takeNextTrack();
            if (g.dec.kind == TRACK_NONE) return 0;
            continue;
        }
        int n = decoderRead(&g.dec, g.chunk, &g.chunkRate);
        if (n > 0) {
            g.chunkFrames = n;
            g.chunkTrack = g.dec.track;
            return 1;
        }
        if (n < 0) g.badTrack = g.dec.track;
        decoderClose(&g.dec);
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
    decoderClose(&g.next);
    g.active = 0;
    g.chunkFrames = 0;
    g.decodeDone = 0;
    g.queueCount = 0;
}

void serviceLocked() {
    if (!g.started || !g.active) return;
    ALint processed = 0;
    alGetSourcei(g.source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && g.numFree < kNumBuffers) {
        ALuint b;
        alSourceUnqueueBuffers(g.source, 1, &b);
        g.freeBuffers[g.numFree++] = b;
        if (g.queueCount > 0) {
            g.queueHead = (g.queueHead + 1) % kNumBuffers;
            --g.queueCount;
        }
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
        if (g.queueCount < kNumBuffers)
            g.queueTracks[(g.queueHead + g.queueCount++) % kNumBuffers] = g.chunkTrack;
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

// Whether the feeder has serviced the stream at the test clock's time.
bool caughtUp() {
    return !g_clock || g_clock() - g_servicedAt < kFeederMs;
}

void feederLoop() {
    std::unique_lock<std::mutex> lock(g_lock);
    while (!g_quit) {
        serviceLocked();
        if (!g_clock) {
            g_wake.wait_for(lock, std::chrono::milliseconds(kFeederMs));
            continue;
        }
        g_servicedAt = g_clock();
        g_serviced.notify_all();
        g_wake.wait(lock, [] { return g_quit || !g_clock || !caughtUp(); });
    }
    g_serviced.notify_all();
}

// Main thread: reports what the thread could not decode, and opens the
// following track of the range ahead of time, outside the lock (reading a
// file takes a while; the thread plays on meanwhile).
void prepare() {
    int from, to, bad;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        bad = g.badTrack;
        g.badTrack = 0;
        bool wanted = g.started && g.active && g.next.kind == TRACK_NONE && !g.decodeDone;
        from = wanted ? g.nextToOpen : 1;
        to = wanted ? g.stopTrack : 0;
    }
    if (bad) STD_ERROR("music track %d could not be decoded; skipping the rest of it\n", bad);
    if (from > to) return;
    tDecoder d;
    int track = from;
    while (track <= to && !decoderOpen(&d, track)) ++track;
    std::lock_guard<std::mutex> lock(g_lock);
    // Only the main thread starts, stops or changes a range, so the range
    // is the one the track was opened for.
    g.nextToOpen = track + 1;
    if (track <= to) g.next = d;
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
    int start, stop;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g.started) return 0;
        stopStream();
        // Track numbers are 8-bit; the end is the track after the range. An
        // end beyond the last track plays to the end of the disc.
        start = (int)(first & 0xFF);
        int end = (int)((last < first ? first + 1 : last + 1) & 0xFF);
        stop = end > start && end - 1 <= g.lastTrack ? end - 1 : g.lastTrack;
        if (start < 1 || start > g.lastTrack || g.tracks[start] == TRACK_NONE) return 0;
    }
    tDecoder d;
    if (!decoderOpen(&d, start)) return 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g.dec = d;
        g.stopTrack = stop;
        g.nextToOpen = start + 1;
        g.decodeDone = 0;
        g.chunkFrames = 0;
        g.active = 1;
    }
    prepare();
    std::lock_guard<std::mutex> lock(g_lock);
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
    prepare();
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g.started) return 0;
    serviceLocked();
    return g.active;
}

int stdCDAudio_GetTrack() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g.started || !g.active) return 0;
    if (g.queueCount > 0) return g.queueTracks[g.queueHead];
    return g.dec.kind != TRACK_NONE ? g.dec.track : 0;
}

float stdCDAudio_GetTrackLength(uint32_t track) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g.started || track > STDCDAUDIO_MAX_TRACK) return 0.0f;
    }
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
    prepare();
    std::lock_guard<std::mutex> lock(g_lock);
    serviceLocked();
}

void stdCDAudio_SetClock(tCDAudioClock clock) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_clock = clock;
        g_servicedAt = clock ? clock() - kFeederMs : 0; // a round is owed at once
    }
    g_wake.notify_all();
}

void stdCDAudio_ClockMoved() {
    g_wake.notify_all();
}

void stdCDAudio_WaitFeeder() {
    g_wake.notify_all();
    std::unique_lock<std::mutex> lock(g_lock);
    g_serviced.wait(lock, [] { return !g.started || g_quit || caughtUp(); });
}
