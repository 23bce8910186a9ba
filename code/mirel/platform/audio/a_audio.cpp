/*
 * Mixes sounds in software behind FSOUND-style calls. FSOUND_Init builds one global Mixer with a
 * fixed set of channels and an output that pulls 16-bit stereo through mix. libsndfile decodes
 * every sound from memory. A sample is normally decoded whole into at most two interleaved float
 * channels. A sample too long for that keeps its encoded bytes and gets a private stream on each
 * play. An opened stream decodes in 4096-frame buffers while it plays. A channel handle packs a
 * generation above a 10-bit index, so handles to stopped or reused channels are rejected. Every
 * call that touches channels, samples or streams holds the mixer's mutex, which mix holds too.
 */
#include "mirel/platform/audio/a_audio.h"

#include "mirel/base/a_log.h"
#include "mirel/base/a_memory.h"
#include "mirel/platform/audio/a_audiomixer.h"
#include "mirel/platform/audio/a_audiooutput.h"
#include "mirel/platform/audio/a_resample.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace {

// A read-only file in memory for libsndfile's virtual I/O.
struct MemoryFile {
    const unsigned char* data = nullptr;
    sf_count_t size = 0;
    sf_count_t pos = 0;
};

sf_count_t memLength(void* user) {
    return static_cast<MemoryFile*>(user)->size;
}

// whence picks the base (start, current or end). A target outside 0..size is refused with -1 and
// leaves pos unchanged.
sf_count_t memSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->size : 0;
    sf_count_t target = base + offset;
    if (target < 0 || target > f->size) {
        return -1;
    }
    f->pos = target;
    return f->pos;
}

sf_count_t memRead(void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    // The count is clamped to the bytes left, and to zero if pos is at or past the end, so a read
    // never runs off the buffer.
    sf_count_t n = std::max<sf_count_t>(0, std::min(count, f->size - f->pos));
    if (n > 0) {
        std::memcpy(ptr, f->data + f->pos, static_cast<size_t>(n));
    }
    f->pos += n;
    return n;
}

// The file is read-only; writes store nothing.
sf_count_t memWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t memTell(void* user) {
    return static_cast<MemoryFile*>(user)->pos;
}

SF_VIRTUAL_IO g_memoryIo = {memLength, memSeek, memRead, memWrite, memTell};

SNDFILE* openMemory(MemoryFile& file, SF_INFO& info) {
    std::memset(&info, 0, sizeof info);
    // An open that fails leaves its error in libsndfile's globals: opens on
    // several threads take turns (decoding afterwards is the handle's own).
    static std::mutex opening;
    std::unique_lock<std::mutex> lock(opening);
    SNDFILE* sf = sf_open_virtual(&g_memoryIo, SFM_READ, &info, &file);
    lock.unlock();
    // Rejects files that report no channels or no rate, since later code divides by the channel
    // count and computes the step from the rate.
    if (sf && (info.channels < 1 || info.samplerate < 1)) {
        sf_close(sf);
        return nullptr;
    }
    return sf;
}

// The largest sound file read by name; only plain files are read (a pipe
// would block, a device never end).
constexpr off_t kMaxSoundFile = off_t(64) << 20;

bool readWholeFile(const char* path, std::vector<unsigned char>& out) {
    struct stat st;
    // stat is checked before opening, so pipes, devices and files over 64 MB are refused without
    // reading them.
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxSoundFile) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Keeps the first two channels of a decoded block (mono stays mono).
void keepTwoChannels(const float* in, int inChannels, float* out, sf_count_t frames) {
    // Each output frame holds min(inChannels, 2) values. A 6-channel frame keeps channels 0 and 1;
    // a mono frame keeps its one value.
    int c = std::min(inChannels, 2);
    for (sf_count_t i = 0; i < frames; ++i) {
        for (int k = 0; k < c; ++k) {
            out[i * c + k] = in[i * inChannels + k];
        }
    }
}

// count is frames.size() / channels. When encoded is non-empty, playback decodes from it through a
// stream instead of using frames.
struct SampleData {
    std::vector<float> frames; // interleaved, `channels` per frame
    int channels = 1;
    int64_t count = 0;
    int rate = 44100;
    std::vector<unsigned char> encoded; // a sound too long to hold decoded: its file, streamed when played
};

constexpr int kMaxChannelsLimit = 1024;
// 10 index bits give 1024 channel slots, matching kMaxChannelsLimit.
constexpr int kIndexBits = 10;
constexpr int kStreamBufferFrames = 4096;
// Mixing runs in blocks of this many frames, so the stereo accumulator fits on the stack.
constexpr int kMixBlock = 512;

} // namespace

struct FSOUND_SAMPLE {
    // Shared so that a playing channel's own copy keeps the data alive.
    std::shared_ptr<const SampleData> data;
};

struct FSOUND_STREAM {
    // file points into these bytes when the stream was opened by name, or into the caller's buffer
    // when opened from memory.
    std::vector<unsigned char> owned; // the file's bytes when opened by name
    MemoryFile file;
    SNDFILE* sf = nullptr;
    SF_INFO info{};
    int channels = 1;
    bool loop = false;
    std::vector<float> decoded; // file channels, scratch for one read
    std::vector<float> buf;     // `channels` per frame
    int bufFrames = 0;
    aMixPosition bufPos;
    bool ended = false;
    // The channel playing this stream, or -1; kept in step with the channel by stop and the play
    // calls.
    int channelIndex = -1;
    // Frames read since the file's start, and its length once a read came
    // up short (-1 before): reads ask for no more than the file still
    // holds, since the decoder clears whatever part of the request it
    // cannot fill, and a short file looped over many channels would
    // otherwise clear a whole buffer for every pass.
    sf_count_t readFrames = 0;
    sf_count_t knownFrames = -1;

    // readFrames is reset only when the seek succeeds.
    bool seekToStart() {
        if (sf_seek(sf, 0, SEEK_SET) != 0)
            return false;
        readFrames = 0;
        return true;
    }

    // Drops the buffer and the end flag, so the next refill decodes again from the file's start.
    void rewind() {
        seekToStart();
        bufFrames = 0;
        bufPos = aMixPosition();
        ended = false;
    }

    // Keeps the frames still needed for interpolation and decodes after them.
    void refill() {
        int first = static_cast<int>(std::min<int64_t>(bufFrames, bufPos.frame));
        int keep = bufFrames - first;
        if (keep > 0 && first > 0) {
            std::memmove(buf.data(), buf.data() + first * channels, sizeof(float) * keep * channels);
        }
        bufPos.frame -= first;
        bufFrames = keep;
        bool emptyPass = false;
        // Stops when the buffer is full or the stream has ended.
        while (bufFrames < kStreamBufferFrames && !ended) {
            sf_count_t want = kStreamBufferFrames - bufFrames;
            if (knownFrames >= 0)
                want = std::min(want, knownFrames - readFrames);
            const sf_count_t got = want > 0 ? sf_readf_float(sf, decoded.data(), want) : 0;
            if (got > 0) {
                keepTwoChannels(decoded.data(), info.channels, buf.data() + bufFrames * channels, got);
                bufFrames += static_cast<int>(got);
                readFrames += got;
                emptyPass = false;
            }
            // A short read fixes the file's length at the frames read so far.
            if (got < want)
                knownFrames = readFrames;
            if (got > 0)
                continue;
            // After a rewind, a second read that also yields nothing ends the stream, so an empty
            // looping file cannot spin forever.
            if (loop && !emptyPass && seekToStart())
                emptyPass = true; // a file that yields nothing even from its start ends
            else
                ended = true;
        }
    }
};

namespace {

// Closes and frees a stream owned by a single channel (a long sample's decoder).
struct StreamCloser {
    void operator()(FSOUND_STREAM* s) const {
        sf_close(s->sf);
        delete s;
    }
};

struct Channel {
    bool active = false;
    bool paused = false;
    // take never hands out generation 0; find compares it against the handle's upper bits.
    uint32_t generation = 0;
    FSOUND_SAMPLE* sample = nullptr;
    std::shared_ptr<const SampleData> data;
    FSOUND_STREAM* stream = nullptr;
    std::unique_ptr<FSOUND_STREAM, StreamCloser> ownStream; // decodes a long sample for this channel alone
    aMixPosition pos;
    // mixSample's fast path treats this step as one source frame per output frame.
    uint64_t step = uint64_t(1) << 32;
    bool loop = false;
    int volume = 255;
    // 128 is centre, where gains gives both sides full level.
    int pan = 128;
};

class Mixer : public aAudioMixer {
public:
    Mixer(int rate, int channels) : m_rate(rate), m_channels(static_cast<size_t>(channels)) {}

    ~Mixer() override {
        for (FSOUND_STREAM* s : m_streams) {
            sf_close(s->sf);
            delete s;
        }
        for (FSOUND_SAMPLE* s : m_samples) {
            delete s;
        }
    }

    // out is interleaved stereo, two values per frame. While the output is paused, silence is
    // still written. Each sum is clamped to -1..1 and scaled to 16 bits, so 0.5 gives 16384.
    void mix(int16_t* out, int frames) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        float acc[kMixBlock * 2];
        while (frames > 0) {
            int n = std::min(frames, kMixBlock);
            std::fill(acc, acc + n * 2, 0.0f);
            if (!m_outputPaused) {
                for (Channel& ch : m_channels) {
                    if (ch.active && !ch.paused) {
                        mixChannel(ch, acc, n);
                    }
                }
            }
            for (int i = 0; i < n * 2; ++i) {
                float v = std::clamp(acc[i], -1.0f, 1.0f);
                out[i] = static_cast<int16_t>(std::lrint(v * 32767.0f));
            }
            out += n * 2;
            frames -= n;
        }
    }

    // Guards every member below; mix and all API calls take it.
    std::mutex m_mutex;
    int m_rate;
    std::vector<Channel> m_channels;
    // Only pointers found here are played or freed, so unknown pointers are refused. The
    // destructor deletes whatever is still registered.
    std::set<FSOUND_SAMPLE*> m_samples;
    std::set<FSOUND_STREAM*> m_streams;
    bool m_outputPaused = false;
    int m_sfxMaster = 255;
    uint32_t m_nextGeneration = 1;
    std::unique_ptr<aAudioOutput> m_output;

    Channel* find(int handle) {
        if (handle < 0) {
            return nullptr;
        }
        // Worked example: handle 3077 is 3 << 10 | 5, giving index 5 and generation 3. Negative
        // handles, such as FSOUND_ALL and FSOUND_FREE if they are negative, are refused above.
        size_t index = static_cast<size_t>(handle & ((1 << kIndexBits) - 1));
        uint32_t gen = static_cast<uint32_t>(handle) >> kIndexBits;
        if (index >= m_channels.size() || !m_channels[index].active || m_channels[index].generation != gen) {
            return nullptr;
        }
        return &m_channels[index];
    }

    // Takes a channel (FSOUND_FREE: the first idle one) and returns its index, or -1.
    int take(int wanted) {
        size_t index = m_channels.size();
        // FSOUND_FREE takes the first inactive slot. A valid index stops whatever it was playing.
        // Any other value, or no free slot, gives -1.
        if (wanted == FSOUND_FREE) {
            for (size_t i = 0; i < m_channels.size(); ++i) {
                if (!m_channels[i].active) {
                    index = i;
                    break;
                }
            }
        } else if (wanted >= 0 && static_cast<size_t>(wanted) < m_channels.size()) {
            index = static_cast<size_t>(wanted);
            stop(m_channels[index]);
        }
        if (index == m_channels.size()) {
            return -1;
        }
        Channel& ch = m_channels[index];
        // The slot is reset to its defaults (volume 255, centre pan, no loop) before it gets a new
        // generation.
        ch = Channel();
        ch.active = true;
        ch.generation = m_nextGeneration;
        // Cycles through 1..0x1FFFFF and never reaches 0. 0x1FFFFF << 10 still fits below 2^31, so
        // handles stay non-negative.
        m_nextGeneration = m_nextGeneration % 0x1FFFFF + 1;
        return static_cast<int>(index);
    }

    int handleOf(int index) const {
        return static_cast<int>((m_channels[static_cast<size_t>(index)].generation << kIndexBits) |
                                static_cast<uint32_t>(index));
    }

    // Clearing channelIndex tells the stream it no longer plays. Resetting ownStream closes a long
    // sample's private decoder, and find rejects the slot once active is false.
    void stop(Channel& ch) {
        if (ch.stream) {
            ch.stream->channelIndex = -1;
        }
        ch.active = false;
        ch.paused = false;
        ch.sample = nullptr;
        ch.stream = nullptr;
        ch.ownStream.reset();
        ch.data.reset();
    }

    void gains(const Channel& ch, float& left, float& right) const {
        float g = (ch.volume / 255.0f) * (m_sfxMaster / 255.0f);
        // Pan 0 gives left 1 and right 0; pan 255 gives left 0 and right 1. Pan 192 gives left
        // 63/127 (about 0.5) and right 1. The opposite side stays at full level.
        float l = ch.pan <= 128 ? 1.0f : (255 - ch.pan) / 127.0f;
        float r = ch.pan >= 128 ? 1.0f : ch.pan / 128.0f;
        left = g * l;
        right = g * r;
    }

    void mixChannel(Channel& ch, float* acc, int n) {
        float gl, gr;
        gains(ch, gl, gr);
        // Long samples carry their private stream here, so they take the stream path too.
        if (ch.stream) {
            mixStream(ch, *ch.stream, acc, n, gl, gr);
        } else {
            mixSample(ch, acc, n, gl, gr);
        }
    }

    void mixSample(Channel& ch, float* acc, int n, float gl, float gr) {
        const SampleData& d = *ch.data;
        const float* f = d.frames.data();
        if (d.count <= 0) {
            stop(ch);
            return;
        }
        // With no resampling and no fraction, frames are added directly, wrapping to 0 when
        // looping or stopping the channel at the end.
        if (ch.step == (uint64_t(1) << 32) && ch.pos.frac == 0) {
            int64_t idx = ch.pos.frame;
            int i = 0;
            while (i < n) {
                if (idx >= d.count) {
                    if (!ch.loop) {
                        stop(ch);
                        return;
                    }
                    idx = 0;
                }
                int run = static_cast<int>(std::min<int64_t>(n - i, d.count - idx));
                float* a = acc + i * 2;
                if (d.channels == 1) {
                    const float* s = f + idx;
                    for (int k = 0; k < run; ++k) {
                        a[2 * k] += s[k] * gl;
                        a[2 * k + 1] += s[k] * gr;
                    }
                } else {
                    const float* s = f + idx * 2;
                    for (int k = 0; k < run; ++k) {
                        a[2 * k] += s[2 * k] * gl;
                        a[2 * k + 1] += s[2 * k + 1] * gr;
                    }
                }
                idx += run;
                i += run;
            }
            ch.pos.frame = idx;
            return;
        }
        const int c = d.channels;
        int i = 0;
        while (i < n) {
            if (ch.pos.frame >= d.count) {
                if (!ch.loop) {
                    stop(ch);
                    return;
                }
                // The modulo keeps any overshoot past the end. For example, with count 100, a
                // frame of 103 resumes at 3.
                ch.pos.frame %= d.count;
            }
            // Every frame up to the last but one has its next frame at hand.
            const int run = a_mixRun(ch.pos, ch.step, d.count - 1, n - i);
            if (run > 0) {
                a_mixResampled(acc + 2 * i, f, c, ch.pos, ch.step, run, gl, gr);
                i += run;
                continue;
            }
            // The last frame leads to the first when looping.
            const int64_t i0 = ch.pos.frame, i1 = ch.loop ? 0 : i0;
            const float t = a_mixWeight(ch.pos.frac);
            float l = f[i0 * c] + (f[i1 * c] - f[i0 * c]) * t;
            float r = c == 1 ? l : f[i0 * c + 1] + (f[i1 * c + 1] - f[i0 * c + 1]) * t;
            acc[2 * i] += l * gl;
            acc[2 * i + 1] += r * gr;
            a_mixAdvance(ch.pos, ch.step, 1);
            ++i;
        }
    }

    void mixStream(Channel& ch, FSOUND_STREAM& s, float* acc, int n, float gl, float gr) {
        const int c = s.channels;
        int i = 0;
        while (i < n) {
            // A refill is needed when the frame after the current one is not buffered, since
            // interpolation reads both.
            if (s.bufPos.frame + 1 >= s.bufFrames && !s.ended) {
                s.refill();
            }
            const int64_t i0 = s.bufPos.frame;
            // An empty buffer after the refill means the stream has ended, so the channel stops
            // and its handle becomes stale.
            if (i0 >= s.bufFrames) {
                stop(ch);
                return;
            }
            const float* b = s.buf.data();
            const int run = a_mixRun(s.bufPos, ch.step, s.bufFrames - 1, n - i);
            if (run > 0) {
                a_mixResampled(acc + 2 * i, b, c, s.bufPos, ch.step, run, gl, gr);
                i += run;
                continue;
            }
            // The last decoded frame of an ended stream: it has no next one.
            float l = b[i0 * c];
            float r = c == 1 ? l : b[i0 * c + 1];
            acc[2 * i] += l * gl;
            acc[2 * i + 1] += r * gr;
            a_mixAdvance(s.bufPos, ch.step, 1);
            ++i;
        }
    }
};

std::unique_ptr<Mixer> g_mixer;
// Chosen with FSOUND_SetOutput before init.
int g_outputType = FSOUND_OUTPUT_DEVICE;
aAudioOutputFactory g_factory = nullptr;

std::unique_ptr<aAudioOutput> makeOutput(int type) {
    // A missing factory, a NOSOUND request or a factory returning null all fall back to the null
    // output.
    if (g_factory && type != FSOUND_OUTPUT_NOSOUND) {
        if (auto out = g_factory(type)) {
            return out;
        }
    }
    return std::make_unique<aNullAudioOutput>();
}

SNDFILE* openSource(const char* nameOrData, unsigned mode, int offset, int length,
                    std::vector<unsigned char>& owned, MemoryFile& file, SF_INFO& info) {
    if (!nameOrData) {
        return nullptr;
    }
    if (mode & FSOUND_LOADMEMORY) {
        // In memory mode, length is the buffer's total size and offset is where the sound starts.
        // For example, length 1000 and offset 200 give an 800-byte file. The bytes are not copied,
        // so the caller's buffer must outlive the handle.
        if (length <= 0 || offset < 0 || offset >= length) {
            return nullptr;
        }
        file.data = reinterpret_cast<const unsigned char*>(nameOrData) + offset;
        file.size = length - offset;
    } else {
        // By name, the whole file is read into owned, and offset bytes are skipped from its start.
        if (!readWholeFile(nameOrData, owned) || offset < 0 || static_cast<size_t>(offset) >= owned.size()) {
            return nullptr;
        }
        file.data = owned.data() + offset;
        file.size = static_cast<sf_count_t>(owned.size()) - offset;
    }
    file.pos = 0;
    return openMemory(file, info);
}

// The buffers of a stream whose decoder is open.
void prepareStream(FSOUND_STREAM& s, bool loop) {
    s.channels = std::min(s.info.channels, 2);
    s.loop = loop;
    // decoded holds every file channel for one full buffer's read; buf holds at most two.
    s.decoded.resize(static_cast<size_t>(kStreamBufferFrames * s.info.channels));
    s.buf.resize(static_cast<size_t>(kStreamBufferFrames * s.channels));
}

} // namespace

void a_setAudioOutputFactory(aAudioOutputFactory factory) {
    g_factory = factory;
}
aAudioOutputFactory a_getAudioOutputFactory() {
    return g_factory;
}

bool FSOUND_SetOutput(int outputType) {
    if (g_mixer) {
        return false; // only before init
    }
    g_outputType = outputType;
    return true;
}

bool FSOUND_SetHWND(void*) {
    return true;
}

// A second call keeps the running mixer and ignores its arguments. The flags argument is ignored.
bool FSOUND_Init(int mixRate, int maxChannels, unsigned) {
    if (g_mixer) {
        return true;
    }
    if (mixRate < 4000 || mixRate > 192000 || maxChannels < 1 || maxChannels > kMaxChannelsLimit) {
        a_log("FSOUND_Init - invalid mix rate %d or channel count %d", mixRate, maxChannels);
        return false;
    }
    g_mixer = std::make_unique<Mixer>(mixRate, maxChannels);
    auto out = makeOutput(g_outputType);
    // A device that fails to open is replaced by the null output, so init still succeeds and mix
    // keeps running silently.
    if (!out->open(*g_mixer, mixRate)) {
        a_log("FSOUND_Init - no sound device, sound plays silently");
        out = std::make_unique<aNullAudioOutput>();
        out->open(*g_mixer, mixRate);
    }
    g_mixer->m_output = std::move(out);
    return true;
}

void FSOUND_Close() {
    if (!g_mixer) {
        return;
    }
    // The output is closed before the mixer it calls is destroyed. The mixer's destructor then
    // frees every registered sample and stream, so all pointers and handles become invalid.
    g_mixer->m_output->close();
    g_mixer->m_output.reset();
    g_mixer.reset();
}

void FSOUND_SetSFXMasterVolume(int volume) {
    if (!g_mixer) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_mixer->m_mutex);
    g_mixer->m_sfxMaster = std::clamp(volume, 0, 255);
}

FSOUND_SAMPLE* FSOUND_Sample_Load(int index, const char* nameOrData, unsigned mode, int offset, int length) {
    if (!g_mixer) {
        return nullptr;
    }
    // The index is not used by the decoder. Decoding runs without the mixer lock; only
    // registration takes it.
    return FSOUND_Sample_Adopt(FSOUND_Sample_Decode(index, nameOrData, mode, offset, length));
}

// Needs no mixer and takes no lock, so it can run on a loader thread and be handed to Adopt or
// Discard later.
FSOUND_SAMPLE* FSOUND_Sample_Decode(int, const char* nameOrData, unsigned mode, int offset, int length) {
    std::vector<unsigned char> owned;
    MemoryFile file;
    SF_INFO info;
    SNDFILE* sf = openSource(nameOrData, mode, offset, length, owned, file, info);
    if (!sf) {
        return nullptr;
    }
    auto data = std::make_shared<SampleData>();
    data->channels = std::min(info.channels, 2);
    data->rate = info.samplerate;
    std::vector<float> block(static_cast<size_t>(4096 * info.channels));
    std::vector<float> kept(static_cast<size_t>(4096 * data->channels));
    // A header that claims too many frames skips decoding entirely. A header that understates is
    // caught by the running check below.
    bool tooLong = info.frames > FSOUND_MAX_SAMPLE_FRAMES; // as the header claims it
    // The frames the header claims, held in one block of their size (growing
    // it block by block would leave up to as much again unused).
    if (!tooLong && info.frames > 0) {
        a_reserveResident(data->frames,
                          static_cast<size_t>(info.frames) * static_cast<size_t>(data->channels));
    }
    while (!tooLong) {
        sf_count_t got = sf_readf_float(sf, block.data(), 4096);
        if (got <= 0) {
            break;
        }
        // Counts the frames kept so far plus this block against the limit, so a file longer than
        // its header claims also switches to the encoded form.
        if (static_cast<int64_t>(data->frames.size()) / data->channels + got > FSOUND_MAX_SAMPLE_FRAMES) {
            tooLong = true;
            break;
        }
        keepTwoChannels(block.data(), info.channels, kept.data(), got);
        data->frames.insert(data->frames.end(), kept.begin(), kept.begin() + got * data->channels);
    }
    sf_close(sf);
    data->count = static_cast<int64_t>(data->frames.size()) / data->channels;
    if (tooLong) {
        // Played as a stream of the file's bytes, which the sample keeps.
        data->frames = std::vector<float>();
        // Copies the file from its offset, so the sample no longer depends on the caller's buffer
        // or the owned vector.
        data->encoded.assign(file.data, file.data + file.size);
    } else if (data->count == 0) {
        return nullptr;
    } else if (data->frames.capacity() > data->frames.size() + data->frames.size() / 8) {
        data->frames.shrink_to_fit(); // the header claimed more than the file held
    }
    auto* sample = new FSOUND_SAMPLE;
    sample->data = std::move(data);
    return sample;
}

// Ownership passes to the mixer's sample set. Without a mixer, the sample is deleted and null is
// returned.
FSOUND_SAMPLE* FSOUND_Sample_Adopt(FSOUND_SAMPLE* decoded) {
    if (!decoded) {
        return nullptr;
    }
    if (!g_mixer) {
        delete decoded;
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_mixer->m_mutex);
    g_mixer->m_samples.insert(decoded);
    return decoded;
}

// For decoded samples that were never adopted; adopted ones go through FSOUND_Sample_Free.
void FSOUND_Sample_Discard(FSOUND_SAMPLE* decoded) {
    delete decoded;
}

size_t FSOUND_Sample_GetMemory(const FSOUND_SAMPLE* sample) {
    if (!sample || !sample->data) {
        return 0;
    }
    return sample->data->frames.capacity() * sizeof(float) + sample->data->encoded.capacity();
}

void FSOUND_Sample_Free(FSOUND_SAMPLE* sample) {
    if (!g_mixer || !sample) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_mixer->m_mutex);
    // Unregistered pointers are ignored. Channels playing the sample are stopped before it is
    // deleted.
    if (!g_mixer->m_samples.erase(sample)) {
        return;
    }
    for (Channel& ch : g_mixer->m_channels) {
        if (ch.active && ch.sample == sample) {
            g_mixer->stop(ch);
        }
    }
    delete sample;
}

int FSOUND_PlaySoundEx(int channel, FSOUND_SAMPLE* sample, FSOUND_DSPUNIT*, bool startPaused) {
    if (!g_mixer || !sample) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(g_mixer->m_mutex);
    // The sample must be registered; a freed or unadopted pointer gives -1.
    if (!g_mixer->m_samples.count(sample)) {
        return -1;
    }
    int index = g_mixer->take(channel);
    if (index < 0) {
        return -1;
    }
    Channel& ch = g_mixer->m_channels[static_cast<size_t>(index)];
    ch.sample = sample;
    ch.data = sample->data;
    ch.step = a_mixStep(sample->data->rate, g_mixer->m_rate);
    ch.paused = startPaused;
    if (!sample->data->encoded.empty()) {
        // Each play of a long sample opens its own decoder over the shared encoded bytes. On
        // failure, the taken channel is released again.
        std::unique_ptr<FSOUND_STREAM, StreamCloser> s(new FSOUND_STREAM);
        const std::vector<unsigned char>& bytes = sample->data->encoded; // kept alive by ch.data
        s->file = MemoryFile{bytes.data(), static_cast<sf_count_t>(bytes.size()), 0};
        s->sf = openMemory(s->file, s->info);
        if (!s->sf) {
            delete s.release();
            g_mixer->stop(ch);
            return -1;
        }
        prepareStream(*s, false);
        s->channelIndex = index;
        ch.stream = s.get();
        ch.ownStream = std::move(s);
    }
    return g_mixer->handleOf(index);
}

namespace {

// f runs under the mixer lock. A missing mixer or a stale handle gives false without calling it.
template <typename F> bool withChannel(int handle, F f) {
    if (!g_mixer) {
        return false;
    }
    std::lock_guard<std::mutex> lock(g_mixer->m_mutex);
    Channel* ch = g_mixer->find(handle);
    if (!ch) {
        return false;
    }
    f(*ch);
    return true;
}

} // namespace

bool FSOUND_SetVolume(int channel, int volume) {
    return withChannel(channel, [&](Channel& ch) { ch.volume = std::clamp(volume, 0, 255); });
}

bool FSOUND_SetPan(int channel, int pan) {
    if (pan == FSOUND_STEREOPAN) {
        pan = 128;
    }
    return withChannel(channel, [&](Channel& ch) { ch.pan = std::clamp(pan, 0, 255); });
}

bool FSOUND_SetPaused(int channel, bool paused) {
    // FSOUND_ALL sets the output-level flag; channels keep their own pause flags underneath it.
    if (channel == FSOUND_ALL) {
        if (!g_mixer) {
            return false;
        }
        // The whole output stops; each channel keeps its own pause state.
        std::lock_guard<std::mutex> lock(g_mixer->m_mutex);
        g_mixer->m_outputPaused = paused;
        return true;
    }
    return withChannel(channel, [&](Channel& ch) { ch.paused = paused; });
}

bool FSOUND_GetPaused(int channel) {
    if (channel == FSOUND_ALL) {
        if (!g_mixer) {
            return false;
        }
        std::lock_guard<std::mutex> lock(g_mixer->m_mutex);
        return g_mixer->m_outputPaused;
    }
    bool paused = false;
    // A stale handle reads as not paused.
    withChannel(channel, [&](Channel& ch) { paused = ch.paused; });
    return paused;
}

bool FSOUND_SetLoopMode(int channel, unsigned loopMode) {
    if (loopMode != FSOUND_LOOP_OFF && loopMode != FSOUND_LOOP_NORMAL) {
        return false;
    }
    return withChannel(channel, [&](Channel& ch) {
        ch.loop = loopMode == FSOUND_LOOP_NORMAL;
        // Streams read loop themselves at their end, so the flag is copied to a long sample's
        // private stream or to an opened stream.
        if (ch.stream) {
            ch.stream->loop = ch.loop;
        }
    });
}

bool FSOUND_StopSound(int channel) {
    if (channel == FSOUND_ALL) {
        if (!g_mixer) {
            return false;
        }
        std::lock_guard<std::mutex> lock(g_mixer->m_mutex);
        for (Channel& ch : g_mixer->m_channels) {
            if (ch.active) {
                g_mixer->stop(ch);
            }
        }
        return true;
    }
    if (!g_mixer) {
        return false;
    }
    std::lock_guard<std::mutex> lock(g_mixer->m_mutex);
    Channel* ch = g_mixer->find(channel);
    if (!ch) {
        return false;
    }
    g_mixer->stop(*ch);
    return true;
}

bool FSOUND_IsPlaying(int channel) {
    // True while the handle is current. Channels stop themselves at the end of a sound, so a
    // finished sound reads as not playing.
    return withChannel(channel, [](Channel&) {});
}

int FSOUND_GetVolume(int channel) {
    int v = 0;
    withChannel(channel, [&](Channel& ch) { v = ch.volume; });
    return v;
}

int FSOUND_GetPan(int channel) {
    int p = 0;
    withChannel(channel, [&](Channel& ch) { p = ch.pan; });
    return p;
}

// Counts paused channels as well.
int FSOUND_GetChannelsPlaying() {
    if (!g_mixer) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_mixer->m_mutex);
    return static_cast<int>(std::count_if(g_mixer->m_channels.begin(), g_mixer->m_channels.end(),
                                          [](const Channel& ch) { return ch.active; }));
}

int FSOUND_GetMaxChannels() {
    // Read without the lock; the channel count is fixed when the mixer is built.
    return g_mixer ? static_cast<int>(g_mixer->m_channels.size()) : 0;
}

FSOUND_STREAM* FSOUND_Stream_Open(const char* nameOrData, unsigned mode, int offset, int length) {
    if (!g_mixer) {
        return nullptr;
    }
    auto s = std::make_unique<FSOUND_STREAM>();
    s->sf = openSource(nameOrData, mode, offset, length, s->owned, s->file, s->info);
    if (!s->sf) {
        return nullptr;
    }
    // A stream's loop comes from its open mode and can be changed later per channel through
    // FSOUND_SetLoopMode.
    prepareStream(*s, (mode & FSOUND_LOOP_NORMAL) != 0);
    FSOUND_STREAM* raw = s.release();
    std::lock_guard<std::mutex> lock(g_mixer->m_mutex);
    g_mixer->m_streams.insert(raw);
    return raw;
}

int FSOUND_Stream_PlayEx(int channel, FSOUND_STREAM* stream, FSOUND_DSPUNIT*, bool startPaused) {
    if (!g_mixer || !stream) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(g_mixer->m_mutex);
    if (!g_mixer->m_streams.count(stream)) {
        return -1;
    }
    // A stream plays on at most one channel, so any earlier playback stops first. If no channel is
    // then free, the stream stays stopped and -1 is returned.
    if (stream->channelIndex >= 0) {
        g_mixer->stop(g_mixer->m_channels[static_cast<size_t>(stream->channelIndex)]);
    }
    int index = g_mixer->take(channel);
    if (index < 0) {
        return -1;
    }
    // Each play restarts the stream from the file's start.
    stream->rewind();
    Channel& ch = g_mixer->m_channels[static_cast<size_t>(index)];
    ch.stream = stream;
    ch.step = a_mixStep(stream->info.samplerate, g_mixer->m_rate);
    ch.paused = startPaused;
    stream->channelIndex = index;
    return g_mixer->handleOf(index);
}

bool FSOUND_Stream_Stop(FSOUND_STREAM* stream) {
    if (!g_mixer || !stream) {
        return false;
    }
    std::lock_guard<std::mutex> lock(g_mixer->m_mutex);
    if (!g_mixer->m_streams.count(stream)) {
        return false;
    }
    if (stream->channelIndex >= 0) {
        g_mixer->stop(g_mixer->m_channels[static_cast<size_t>(stream->channelIndex)]);
    }
    // The stream stays open and registered, rewound for the next play.
    stream->rewind();
    return true;
}

bool FSOUND_Stream_Close(FSOUND_STREAM* stream) {
    if (!g_mixer || !stream) {
        return false;
    }
    std::lock_guard<std::mutex> lock(g_mixer->m_mutex);
    // Unregistering first makes any later call with this pointer fail its lookup. The pointer is
    // freed below.
    if (!g_mixer->m_streams.erase(stream)) {
        return false;
    }
    if (stream->channelIndex >= 0) {
        g_mixer->stop(g_mixer->m_channels[static_cast<size_t>(stream->channelIndex)]);
    }
    sf_close(stream->sf);
    delete stream;
    return true;
}
