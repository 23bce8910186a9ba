/*
 * Renders sine or constant tones as interleaved float samples and encodes them with libsndfile
 * into an in-memory byte vector, which writeFile then copies to disk. libsndfile writes through
 * virtual I/O callbacks that treat a Buffer (a vector plus a cursor) as a seekable file, so the
 * encoder can seek back and patch its header. encode runs render, then encodeSamples, which hands
 * the samples to writeFrames in blocks. formatFromPath maps a file extension to the Format used
 * throughout, and levelsWav sends caller-given 16-bit values down the same encoding path.
 */
#include "soundgen.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace soundgen {

namespace {

// The file the virtual I/O callbacks see: the bytes live in the caller's vector, and pos is the
// cursor, which a seek may move past the end.
struct Buffer {
    std::vector<unsigned char>* bytes;
    sf_count_t pos;
};

sf_count_t bufLength(void* u) {
    return static_cast<sf_count_t>(static_cast<Buffer*>(u)->bytes->size());
}

// Any whence other than SEEK_CUR or SEEK_END counts from 0. A target before 0 returns -1 and
// leaves pos as it was; for example, with 100 bytes, SEEK_END and offset -44 give 56.
sf_count_t bufSeek(sf_count_t offset, int whence, void* u) {
    auto* b = static_cast<Buffer*>(u);
    sf_count_t base = whence == SEEK_CUR ? b->pos : whence == SEEK_END ? bufLength(u) : 0;
    if (base + offset < 0) {
        return -1;
    }
    b->pos = base + offset;
    return b->pos;
}

sf_count_t bufRead(void* ptr, sf_count_t count, void* u) {
    auto* b = static_cast<Buffer*>(u);
    sf_count_t size = bufLength(u);
    // At or past the end this reads nothing and returns 0, which libsndfile takes as end of file.
    sf_count_t n = b->pos >= size ? 0 : std::min(count, size - b->pos);
    if (n > 0) {
        std::memcpy(ptr, b->bytes->data() + b->pos, static_cast<size_t>(n));
    }
    b->pos += n;
    return n;
}

sf_count_t bufWrite(const void* ptr, sf_count_t count, void* u) {
    auto* b = static_cast<Buffer*>(u);
    // Grows the vector to pos + count, so writing after a seek past the end leaves zero bytes in
    // the gap, because resize value-initializes them; the full count is always reported as
    // written.
    size_t end = static_cast<size_t>(b->pos + count);
    if (end > b->bytes->size()) {
        b->bytes->resize(end);
    }
    std::memcpy(b->bytes->data() + b->pos, ptr, static_cast<size_t>(count));
    b->pos += count;
    return count;
}

sf_count_t bufTell(void* u) {
    return static_cast<Buffer*>(u)->pos;
}

// Values outside the enum give 0, which encodeSamples passes to sf_format_check.
int formatCode(Format f) {
    switch (f) {
    case Format::Wav:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case Format::Ogg:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case Format::Flac:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case Format::Mp3:
        return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    }
    return 0;
}

// Encodes interleaved samples into file bytes.
bool encodeSamples(const std::vector<float>& samples, int channels, int rate, Format format,
                   std::vector<unsigned char>& out) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = formatCode(format);
    // Checks the format before opening anything, so an unsupported format returns false with out
    // left untouched.
    if (!sf_format_check(&info)) {
        return false;
    }
    out.clear();
    Buffer b{&out, 0};
    SF_VIRTUAL_IO io{bufLength, bufSeek, bufRead, bufWrite, bufTell};
    SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &b);
    if (!sf) {
        return false;
    }
    // A trailing partial frame is dropped; for example, 5 samples in 2 channels give 2 frames.
    sf_count_t frames = static_cast<sf_count_t>(samples.size()) / info.channels;
    bool ok = writeFrames(sf, samples.data(), frames, info.channels);
    // libsndfile can finish the file on close, so a failed close counts as failure, and so does an
    // empty output.
    ok = sf_close(sf) == 0 && ok;
    return ok && !out.empty();
}

} // namespace

std::vector<float> render(const Tone& t) {
    // For example, 0.25 s at 44100 Hz gives 11025 frames, rounded to the nearest frame.
    size_t frames = static_cast<size_t>(std::lround(t.seconds * t.rate));
    int c = t.channels < 1 ? 1 : t.channels;
    std::vector<float> out(frames * static_cast<size_t>(c));
    const double twoPi = 6.283185307179586;
    for (size_t i = 0; i < frames; ++i) {
        // A frequency of 0 or below gives a constant 1.0, scaled by the amplitude like the sine,
        // and every channel of a frame gets the same value.
        double v = t.frequency > 0 ? std::sin(twoPi * t.frequency * static_cast<double>(i) / t.rate) : 1.0;
        for (int k = 0; k < c; ++k) {
            out[i * static_cast<size_t>(c) + static_cast<size_t>(k)] = static_cast<float>(v * t.amplitude);
        }
    }
    return out;
}

bool encode(const Tone& tone, Format format, std::vector<unsigned char>& out) {
    // Clamps the channel count the same way render does, so the frame count computed from the
    // sample count matches.
    return encodeSamples(render(tone), tone.channels < 1 ? 1 : tone.channels, tone.rate, format, out);
}

bool writeFile(const Tone& tone, Format format, const std::string& path) {
    std::vector<unsigned char> bytes;
    // Encodes in memory first, so no file is created when encoding fails.
    if (!encode(tone, format, bytes)) {
        std::fprintf(stderr, "soundgen: cannot encode '%s'\n", path.c_str());
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "soundgen: cannot write '%s'\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered data may be flushed only at fclose, so its result is counted as well.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "soundgen: cannot write '%s'\n", path.c_str());
    }
    return ok;
}

bool formatFromPath(const std::string& path, Format& format) {
    // Takes the text after the last dot, so "a.tar.WAV" gives "wav" (compared case-insensitively);
    // on false, format is left unchanged.
    auto dot = path.find_last_of('.');
    if (dot == std::string::npos) {
        return false;
    }
    std::string ext = path.substr(dot + 1);
    for (char& ch : ext) {
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    if (ext == "wav")
        format = Format::Wav;
    else if (ext == "ogg")
        format = Format::Ogg;
    else if (ext == "flac")
        format = Format::Flac;
    else if (ext == "mp3")
        format = Format::Mp3;
    else
        return false;
    return true;
}

bool writeFrames(SNDFILE* file, const float* samples, long long frames, int channels) {
    const long long block = 4096;
    // For example, 10000 frames go out as 4096, 4096 and 1808; the sample offset is done *
    // channels. Zero frames write nothing and return true.
    for (long long done = 0; done < frames; done += block) {
        sf_count_t n = sf_count_t(std::min(block, frames - done));
        if (sf_writef_float(file, samples + done * channels, n) != n)
            return false;
    }
    return true;
}

std::vector<unsigned char> levelsWav(int channels, const std::vector<int16_t>& frames) {
    std::vector<float> samples;
    samples.reserve(frames.size() * size_t(channels));
    for (int16_t value : frames)
        samples.insert(samples.end(), size_t(channels), float(value) / 32768.0f);
    std::vector<unsigned char> out;
    encodeSamples(samples, channels, 44100, Format::Wav, out);
    return out;
}

} // namespace soundgen
