/*
 * Plays an Ogg Theora file into an image by driving libogg and libtheora directly. open resets
 * everything, opens the file and runs readHeaders, which finds the Theora stream among the
 * beginning-of-stream pages, reads its three header packets and starts the decoder. update gathers
 * elapsed time and, once a frame time is full, calls decodeFrame. decodeFrame feeds file blocks
 * through the sync layer into the stream until one packet decodes, rewinding and re-reading the
 * headers at the end of a looping file. uploadFrame then converts the YUV planes straight into the
 * locked texture. The ready flags in Decoder let clear release only what was initialised.
 */
#include "mirel/video/a_theoravideo.h"

#include "mirel/base/a_log.h"
#include "mirel/file/a_fileserver.h"
#include "mirel/gfx/a_imagedecode.h"
#include "mirel/video/a_yuv.h"

#include <ogg/ogg.h>
#include <theora/theora.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Bytes asked of the sync layer per file read; a page longer than this simply takes several reads,
// since pageout answers 0 until it is whole.
constexpr size_t BLOCK_SIZE = 8192;
} // namespace

// libogg and libtheora state, with a flag for every part that holds memory.
struct aTheoraVideo::Decoder {
    ogg_sync_state sync;
    ogg_stream_state stream;
    ogg_page page;
    ogg_packet packet;
    theora_info info;
    theora_comment comment;
    theora_state state;
    yuv_buffer yuv;
    // Each flag records an init whose matching clear call clear() has to make; zero() resets them,
    // so a second clear releases nothing twice.
    bool syncReady = false;
    bool streamReady = false;
    bool headerReady = false; // info and comment initialised
    bool stateReady = false;

    Decoder() { zero(); }
    void zero() {
        std::memset(&sync, 0, sizeof sync);
        std::memset(&stream, 0, sizeof stream);
        std::memset(&page, 0, sizeof page);
        std::memset(&packet, 0, sizeof packet);
        std::memset(&info, 0, sizeof info);
        std::memset(&comment, 0, sizeof comment);
        std::memset(&state, 0, sizeof state);
        std::memset(&yuv, 0, sizeof yuv);
        syncReady = streamReady = headerReady = stateReady = false;
    }
    // The decoder first: it refers to the info's setup.
    void clear() {
        if (stateReady)
            theora_clear(&state);
        if (headerReady) {
            theora_comment_clear(&comment);
            theora_info_clear(&info);
        }
        if (streamReady)
            ogg_stream_clear(&stream);
        if (syncReady)
            ogg_sync_clear(&sync);
        zero();
    }
};

// The Decoder is allocated once and reused by every open; only its contents are cleared between
// videos.
aTheoraVideo::aTheoraVideo() : m_dec(std::make_unique<Decoder>()) {}

aTheoraVideo::~aTheoraVideo() {
    close();
    // close leaves the texture holding its last frame, so the destructor unloads it separately.
    m_image.unload();
}

void aTheoraVideo::clearDecoder() {
    m_dec->clear();
}

void aTheoraVideo::close() {
    clearDecoder();
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

// Returns the bytes handed to the sync layer; 0 covers end of file, a read error, no open file and
// no buffer, and every caller treats it as the end of the data.
size_t aTheoraVideo::readBlock() {
    if (!m_file)
        return 0;
    char* buffer = ogg_sync_buffer(&m_dec->sync, BLOCK_SIZE);
    if (!buffer)
        return 0;
    size_t n = std::fread(buffer, 1, BLOCK_SIZE, m_file);
    ogg_sync_wrote(&m_dec->sync, static_cast<long>(n));
    return n;
}

aTheoraVideo::Headers aTheoraVideo::readHeaders() {
    Decoder& d = *m_dec;
    // Starts from a cleared Decoder each time, so it serves both open and the rewind in
    // decodeFrame.
    d.clear();
    ogg_sync_init(&d.sync);
    d.syncReady = true;
    theora_comment_init(&d.comment);
    theora_info_init(&d.info);
    d.headerReady = true;

    // Beginning-of-stream pages: find the Theora stream among them.
    int headers = 0;
    // Beginning-of-stream pages come before any data page, so the scan ends at the first page
    // without the bos flag; that page stays in d.page and is fed to the Theora stream below.
    bool dataPage = false;
    while (!dataPage) {
        if (readBlock() == 0)
            return Headers::NotTheora;
        int got;
        while ((got = ogg_sync_pageout(&d.sync, &d.page)) != 0) {
            if (got < 0)
                continue; // bytes skipped to the next page
            if (!ogg_page_bos(&d.page)) {
                dataPage = true;
                break;
            }
            // Each beginning-of-stream page gets a trial stream of its own serial; only the first
            // whose first packet decodes as a Theora header is kept, by copying the state into
            // d.stream, and every other trial is cleared, later Theora streams included.
            ogg_stream_state test;
            ogg_stream_init(&test, ogg_page_serialno(&d.page));
            ogg_stream_pagein(&test, &d.page);
            if (!d.streamReady && ogg_stream_packetout(&test, &d.packet) == 1 &&
                theora_decode_header(&d.info, &d.comment, &d.packet) >= 0) {
                std::memcpy(&d.stream, &test, sizeof test);
                d.streamReady = true;
                headers = 1;
            } else {
                ogg_stream_clear(&test);
            }
        }
    }
    if (!d.streamReady)
        return Headers::NotTheora;

    // The other two headers follow in the Theora stream's own pages.
    ogg_stream_pagein(&d.stream, &d.page);
    // headers counts the three Theora header packets: the one found above plus two more. A gap
    // (negative packetout) or a packet that does not decode as a header refuses the file.
    while (headers < 3) {
        int got = ogg_stream_packetout(&d.stream, &d.packet);
        if (got < 0)
            return Headers::NotTheora;
        if (got > 0) {
            if (theora_decode_header(&d.info, &d.comment, &d.packet) < 0)
                return Headers::NotTheora;
            ++headers;
            continue;
        }
        int page;
        // A negative result means bytes were skipped before a page, so it asks again until it gets
        // a page (1) or needs more data (0).
        while ((page = ogg_sync_pageout(&d.sync, &d.page)) < 0) {
        }
        if (page > 0)
            ogg_stream_pagein(&d.stream, &d.page); // pages of other streams are refused by serial
        else if (readBlock() == 0)
            return Headers::NotTheora;
    }

    // Widened to 64 bits so w * h cannot overflow; 2048 x 2048 gives 4,194,304, equal to
    // kMaxFramePixels, which the > test still allows.
    const uint64_t w = d.info.width, h = d.info.height;
    // A zero frame rate is refused here, before open divides by fps_numerator to get the frame
    // time.
    if (w == 0 || h == 0 || d.info.fps_numerator == 0 || d.info.fps_denominator == 0)
        return Headers::NotTheora;
    if (w > A_IMAGE_MAX_SIDE || h > A_IMAGE_MAX_SIDE || w * h > kMaxFramePixels)
        return Headers::TooLarge;
    // The decoder state is created only after the size checks, so a TooLarge video never gets one.
    if (theora_decode_init(&d.state, &d.info) != 0)
        return Headers::NotTheora;
    d.stateReady = true;
    return Headers::Playable;
}

bool aTheoraVideo::open(const std::string& path, bool loop) {
    close();
    m_image.unload();
    // Everything from a previous video is reset first, so after a failed open nothing draws and
    // getHeight returns 0.
    m_width = m_height = m_frameHeight = 0;
    m_frameTime = m_accum = 0.0f;
    m_errorLogged = false;
    m_path = path;

    m_file = file_openPlain(file_manglePath(path));
    if (!m_file) {
        a_log("File open error!");
        return false;
    }
    const Headers headers = readHeaders();
    if (headers == Headers::TooLarge) {
        // The size is read from info, which readHeaders left filled; close clears it only after
        // the message.
        a_log("aTheoraVideo::open - frames of %ux%u pixels are too large, not played '%s'",
              unsigned(m_dec->info.width), unsigned(m_dec->info.height), path.c_str());
        close();
        return false;
    }
    if (headers != Headers::Playable) {
        a_log("aTheoraVideo::open - not a playable Ogg Theora video '%s'", path.c_str());
        close();
        return false;
    }
    const theora_info& info = m_dec->info;
    m_width = info.width;
    m_height = info.height;
    m_frameHeight = info.frame_height;
    m_image.createEmpty(m_width, m_height);
    // Seconds per frame: at 30000/1001 fps it is 1001 / 30000, about 0.0334.
    m_frameTime = static_cast<float>(info.fps_denominator) / static_cast<float>(info.fps_numerator);
    // Starting the accumulator full makes the first update, even with dt 0, decode and show the
    // first frame.
    m_accum = m_frameTime;
    m_loop = loop ? 1 : 0;
    return true;
}

bool aTheoraVideo::decodeFrame() {
    Decoder& d = *m_dec;
    // One rewind per call: reaching the end again right after a rewind means the file yielded no
    // packet, which ends playback instead of looping forever.
    bool rewound = false;
    for (;;) {
        int got = ogg_stream_packetout(&d.stream, &d.packet);
        if (got > 0)
            break;
        if (got < 0)
            continue; // a gap in the data; the next packet follows
        int page;
        while ((page = ogg_sync_pageout(&d.sync, &d.page)) < 0) {
        }
        if (page > 0) {
            ogg_stream_pagein(&d.stream, &d.page);
            continue;
        }
        if (readBlock() > 0)
            continue;

        // End of the file.
        clearDecoder();
        if (!m_loop) {
            close();
            return false;
        }
        if (rewound) {
            a_log("aTheoraVideo::update - no frame to play in '%s'", m_path.c_str());
            close();
            return false;
        }
        rewound = true;
        // std::rewind also clears the end-of-file flag so readBlock can read again.
        std::rewind(m_file);
        if (readHeaders() != Headers::Playable) {
            a_log("aTheoraVideo::update - not a playable Ogg Theora video '%s'", m_path.c_str());
            close();
            return false;
        }
    }

    // A packet the decoder refused leaves no new picture, and before the
    // first good one the decoder has none at all: nothing to show.
    if (theora_decode_packetin(&d.state, &d.packet) < 0) {
        // Only the first decode error after each open is logged; open resets m_errorLogged.
        if (!m_errorLogged)
            a_log("ERROR theora_decode_packetin");
        m_errorLogged = true;
        return false;
    }
    if (theora_decode_YUVout(&d.state, &d.yuv) != 0) {
        if (!m_errorLogged)
            a_log("ERROR theora_decode_YUVout");
        m_errorLogged = true;
        return false;
    }
    return true;
}

void aTheoraVideo::uploadFrame() {
    // Without a texture there is nowhere to write and the frame is dropped.
    if (!m_image.hasTexture())
        return;
    const yuv_buffer& yuv = m_dec->yuv;
    aYuvPlanes planes;
    planes.y = yuv.y;
    planes.u = yuv.u;
    planes.v = yuv.v;
    planes.yWidth = yuv.y_width;
    planes.yHeight = yuv.y_height;
    planes.yStride = yuv.y_stride;
    planes.uvWidth = yuv.uv_width;
    planes.uvHeight = yuv.uv_height;
    planes.uvStride = yuv.uv_stride;
    aRect r(0, 0, static_cast<int16_t>(m_width), static_cast<int16_t>(m_height));
    uint32_t* bits = nullptr;
    int pitch = 0;
    // A failed lock skips this frame; the texture keeps the previous one.
    if (!m_image.lock(&r, false, &bits, &pitch))
        return;
    // Straight into the texture.
    a_yuvToBgra(planes, bits, static_cast<int>(m_width), static_cast<int>(m_height), pitch);
    m_image.unlock();
}

void aTheoraVideo::update(float dt) {
    if (!m_file)
        return;
    // Negative, NaN and infinite steps count as zero, so the accumulator only grows by finite
    // amounts.
    if (!(dt > 0.0f) || !std::isfinite(dt))
        dt = 0.0f;
    m_accum += dt;
    if (m_accum < m_frameTime)
        return;
    // At most one frame per update however much time has gathered; the remainder is kept, so with
    // a frame time of 0.04 s an accumulated 0.1 s decodes one frame and leaves 0.02 s.
    m_accum = std::fmod(m_accum, m_frameTime);
    // When decodeFrame fails the texture keeps its last frame; after the end of a non-looping
    // video the file is closed, so later updates return at once.
    if (decodeFrame())
        uploadFrame();
}

void aTheoraVideo::draw(float x, float y, uint32_t colour, const aRect* rect, const float* scale,
                        float rotation, const float* centre) const {
    if (!rect) {
        m_image.drawAt(x, y, colour, scale, rotation, centre);
        return;
    }
    const float pos[2] = {x, y};
    m_image.draw(pos, rect, colour, scale, rotation, centre, true);
}
