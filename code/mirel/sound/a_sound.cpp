/*
 * Loads sound effects through the audio library, plays them on channels, and keeps a manager of
 * named sounds built from list files, plus clones of them. a_readSoundFile reads and decodes a
 * file, possibly on a helper thread, and holds back its log lines. aSoundSample hands the decoded
 * sample to the library under shared ownership, so a sound and its clones use one sample, and each
 * holder counts as one library user. aSound stores pan, volume and master factor and pushes them
 * to its channel while it holds one, with -1 meaning no channel. aSoundManager reads a list's
 * files ahead, then makes the sounds in list order, keyed by name and group.
 */
#include "mirel/sound/a_sound.h"

#include "mirel/base/a_listreadahead.h"
#include "mirel/base/a_log.h"
#include "mirel/file/a_fileserver.h"
#include "mirel/platform/audio/a_audio.h"
#include "mirel/sound/a_soundlibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// A volume, factor or pan clamped into its range; NaN, which has no place in
// it, gives `fallback`.
float clampOr(float v, float lo, float hi, float fallback) {
    return std::isnan(v) ? fallback : std::clamp(v, lo, hi);
}

} // namespace

// The single owner of the library's sample; its destructor frees the sample, so this happens when
// the last aSoundSample sharing it lets go.
struct aSoundSample::Shared {
    FSOUND_SAMPLE* sample = nullptr;
    ~Shared() {
        if (sample) {
            FSOUND_Sample_Free(sample);
        }
    }
};

// The source is left with a null pointer, so only one of the two objects discards the decoded
// sample.
aSoundFile::aSoundFile(aSoundFile&& other) noexcept
    : decoded(std::exchange(other.decoded, nullptr)), log(std::move(other.log)) {}

aSoundFile& aSoundFile::operator=(aSoundFile&& other) noexcept {
    if (this != &other) {
        // The sample this object held is discarded before it takes the other's, so assigning never
        // leaves two owners of one sample.
        FSOUND_Sample_Discard(decoded);
        decoded = std::exchange(other.decoded, nullptr);
        log = std::move(other.log);
    }
    return *this;
}

aSoundFile::~aSoundFile() {
    FSOUND_Sample_Discard(decoded);
}

// The whole file is read into memory and decoded from that buffer; lines logged meanwhile are
// captured by aLogHold and returned in out.log rather than written. An unread or empty file leaves
// decoded null, and the buffer is freed in every case.
aSoundFile a_readSoundFile(const std::string& path) {
    aSoundFile out;
    aLogHold hold;
    uint32_t size = 0;
    uint8_t* data = file_readFullAndMalloc(path, &size);
    if (data && size > 0) {
        out.decoded = FSOUND_Sample_Decode(FSOUND_FREE, reinterpret_cast<const char*>(data),
                                           FSOUND_LOADMEMORY | FSOUND_HW2D, 0, static_cast<int>(size));
    }
    std::free(data);
    out.log = hold.take();
    return out;
}

// Each constructor raises the library user count once, which matches the single decrease in the
// destructor.
aSoundSample::aSoundSample(const std::string& path) : m_owns(1), m_shared(std::make_shared<Shared>()) {
    a_soundLibraryAddUser();
    adopt(path, a_readSoundFile(path));
}

aSoundSample::aSoundSample(const std::string& path, aSoundFile&& read)
    : m_owns(1), m_shared(std::make_shared<Shared>()) {
    a_soundLibraryAddUser();
    adopt(path, std::move(read));
}

// The held log lines are written on this thread first. The exchange empties read, so its
// destructor has nothing left to discard. On failure the sample stays null, and get() and
// hasSample() report it.
void aSoundSample::adopt(const std::string& path, aSoundFile&& read) {
    a_logLines(read.log);
    m_shared->sample = FSOUND_Sample_Adopt(std::exchange(read.decoded, nullptr));
    if (!m_shared->sample) {
        a_log("aSound. Error loading sound: %s", path.c_str());
    }
}

// The copy points at the same Shared, so the sample is freed only once every holder is gone.
aSoundSample::aSoundSample(const aSoundSample& other) : m_owns(0), m_shared(other.m_shared) {
    a_soundLibraryAddUser();
}

aSoundSample::~aSoundSample() {
    m_shared.reset(); // the last holder frees the sample before the library may close
    a_soundLibraryRemoveUser();
}

FSOUND_SAMPLE* aSoundSample::get() const {
    return m_shared->sample;
}

// A NaN volume gives 1; any other value is clamped, so 1.5 is stored as 1.
aSound::aSound(const std::string& path, float volume)
    : m_sample(std::make_unique<aSoundSample>(path)), m_volume(clampOr(volume, 0.0f, 1.0f, 1.0f)) {}

aSound::aSound(const std::string& path, float volume, aSoundFile&& read)
    : m_sample(std::make_unique<aSoundSample>(path, std::move(read))),
      m_volume(clampOr(volume, 0.0f, 1.0f, 1.0f)) {}

// The clone gets its own holder of the shared sample, while m_channel and m_loop keep their
// defaults (-1, false), so it starts silent.
aSound::aSound(const aSound& other)
    : m_sample(std::make_unique<aSoundSample>(*other.m_sample)), m_pan(other.m_pan), m_factor(other.m_factor),
      m_volume(other.m_volume) {}

aSound::~aSound() {
    // A one-shot sound may finish after its owner is gone; a looping or paused
    // one would hold its channel for ever.
    if (m_channel >= 0 && (m_loop || FSOUND_GetPaused(m_channel))) {
        FSOUND_StopSound(m_channel);
    }
}

// The sound starts paused so that loop mode, pan and volume are all set before anything is heard,
// and only then is it unpaused. Any channel it already holds is stopped first.
void aSound::play(bool loop, float volume, float pan) {
    if (m_channel >= 0) {
        stop();
    }
    // With every channel busy, the call is logged and m_channel keeps -1, so later stop, pause and
    // setters do nothing.
    if (FSOUND_GetChannelsPlaying() >= FSOUND_GetMaxChannels()) {
        a_logString("aSound. Max number of channels reached");
        return;
    }
    m_channel = FSOUND_PlaySoundEx(FSOUND_FREE, m_sample->get(), nullptr, true);
    m_loop = loop;
    FSOUND_SetLoopMode(m_channel, loop ? FSOUND_LOOP_NORMAL : FSOUND_LOOP_OFF);
    // Only the exact sentinels keep the stored values; any other pan or volume passed here goes
    // through the setter and becomes the stored one.
    setPan(pan != -2.0f ? pan : m_pan);
    setVolume(volume != -1.0f ? volume : m_volume);
    FSOUND_SetPaused(m_channel, false);
}

void aSound::stop() {
    if (m_channel >= 0) {
        FSOUND_StopSound(m_channel);
        m_channel = -1;
    }
}

// m_channel stays set after a one-shot sound ends, so the library decides whether the sound still
// plays.
bool aSound::isPlaying() const {
    return m_channel >= 0 && FSOUND_IsPlaying(m_channel);
}

// A channel that has finished is left alone.
void aSound::pause(bool paused) {
    if (m_channel >= 0 && FSOUND_IsPlaying(m_channel)) {
        FSOUND_SetPaused(m_channel, paused);
    }
}

void aSound::setPan(float pan) {
    // NaN keeps the current pan.
    m_pan = clampOr(pan, -1.0f, 1.0f, m_pan);
    if (m_channel >= 0) {
        // Maps -1..1 onto the library's pan scale: -1 gives 128-127=1, 0 gives 128, and 1 gives
        // 128+127=255.
        FSOUND_SetPan(m_channel, 128 - static_cast<int>(std::trunc(-127.0f * m_pan)));
    }
}

void aSound::setVolume(float volume) {
    m_volume = clampOr(volume, 0.0f, 1.0f, m_volume);
    if (m_channel >= 0) {
        // The heard level is volume times master factor: 0.5 * 0.8 * 255 = 102.
        FSOUND_SetVolume(m_channel, static_cast<int>(std::trunc(m_volume * m_factor * 255.0f)));
    }
}

// Only the factor changes; setVolume applies it again with the stored volume.
void aSound::setMasterVolume(float volume) {
    m_factor = clampOr(volume, 0.0f, 1.0f, m_factor);
    setVolume(m_volume);
}

aSoundManager::aSoundManager() : m_loadThreads(aListReadAhead::defaultThreads()) {}

// Named sounds and clones are both owned here. Clones share samples with named sounds, and the
// last holder frees each sample.
aSoundManager::~aSoundManager() {
    for (auto& [name, sound] : m_sounds) {
        delete sound;
    }
    m_sounds.clear();
    for (auto& [sound, flag] : m_clones) {
        delete sound;
    }
    m_clones.clear();
}

// "shot" in group "ui" gives "shot:ui"; an empty group gives just the name. m_sounds compares keys
// without regard to case.
std::string aSoundManager::key(const std::string& name, const std::string& group) {
    return group.empty() ? name : name + ":" + group;
}

// The list is reloaded only for a new path, but it is always rewound, so callers can iterate it
// from the start.
void aSoundManager::openList(const std::string& path) {
    if (!m_listHeld || m_listPath != path) {
        m_list.loadFile(path);
        m_listPath = path;
        m_listHeld = true;
    }
    m_list.begin();
}

uint32_t aSoundManager::getListSize(const std::string& path) {
    openList(path);
    return m_list.getCount();
}

void aSoundManager::loadList(const std::string& path, const std::string& group) {
    openList(path);
    // The folder includes the last separator: "sfx/list.txt" gives "sfx/", and a bare file name
    // gives an empty folder.
    size_t sep = path.find_last_of("/\\:");
    std::string folder = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
    struct Line {
        std::string text;
        size_t dot = std::string::npos, blank = std::string::npos, value = std::string::npos;
    };
    std::vector<Line> lines;
    lines.reserve(m_list.getCount());
    std::vector<std::string> keys; // of the lines that make a sound
    keys.reserve(m_list.getCount());
    // For "shot.wav 0.5", dot=4, blank=8 and value=9, so the key is "shot" plus the group. A line
    // with no value after a blank gets an empty key.
    for (m_list.begin(); !m_list.isEnd(); m_list.next()) {
        Line l;
        l.text = m_list.current();
        l.dot = l.text.find('.');
        l.blank = l.dot == std::string::npos ? l.dot : l.text.find_first_of(" \t", l.dot);
        l.value = l.blank == std::string::npos ? l.blank : l.text.find_first_not_of(" \t", l.blank);
        keys.push_back(l.value != std::string::npos ? key(l.text.substr(0, l.dot), group) : std::string());
        lines.push_back(std::move(l));
    }

    // The files of the lines that make a sound are read and decoded ahead,
    // on helper threads; everything else happens below, line by line.
    std::vector<aSoundFile> read(lines.size());
    // The first callback reports keys already in m_sounds. The second fills read[i] and returns
    // the decoded size, or 0 when decoding failed.
    aListReadAhead ahead(
        keys, [this](const std::string& k) { return m_sounds.count(k) != 0; },
        [&](size_t i, const aListReadAhead::Claim&) -> size_t {
            read[i] = a_readSoundFile(folder + lines[i].text.substr(0, lines[i].blank));
            return read[i].decoded ? FSOUND_Sample_GetMemory(read[i].decoded) : 0;
        },
        m_loadThreads);

    // left is the number of lines after the current one: with 3 lines the progress calls get 2, 1
    // and 0.
    int left = static_cast<int>(lines.size()) - 1;
    for (size_t i = 0; i < lines.size(); ++i, --left) {
        const Line& l = lines[i];
        const std::string& line = l.text;
        if (l.value == std::string::npos) {
            a_log("aSoundManager. Error in line: %s", line.c_str());
            continue;
        }
        std::string file = line.substr(0, l.blank);
        // atof stops at the first character it can't read, and a value with no number gives 0,
        // which is silence.
        const double value = std::atof(line.c_str() + l.value);
        float volume = 1.0f;
        // An infinite value such as "inf" falls back to full volume; a finite one is clamped, so 2
        // gives 1.
        if (std::isfinite(value)) {
            volume = static_cast<float>(std::clamp(value, 0.0, 1.0));
        } else {
            a_log("aSoundManager. Bad volume, full volume taken, in line: %s", line.c_str());
        }
        std::string k = key(line.substr(0, l.dot), group);
        // A key that is already loaded, whether from earlier in this list or from another list,
        // keeps the first sound; the message names the file, not the key.
        if (m_sounds.count(k)) {
            a_log("aSoundManager. Sound with name \"%s\" already loaded!", file.c_str());
            continue;
        }
        // take(i) is called before read[i] is used. When reads(i) is false, the sound reads its
        // file itself on this thread.
        ahead.take(i);
        auto* sound = !ahead.reads(i) ? new aSound(folder + file, volume)
                                      : new aSound(folder + file, volume, std::move(read[i]));
        // New sounds take on the master volume already set on the manager.
        if (m_masterVolume != 1.0f) {
            sound->setMasterVolume(m_masterVolume);
        }
        m_sounds[k] = sound;
        if (m_progress) {
            m_progress(static_cast<int16_t>(std::max(left, 0)));
        }
    }
}

// Keys are built as in loadList, from the text before the first dot, but here lines without a
// value also match. Clones are untouched and keep their shared sample.
void aSoundManager::unloadList(const std::string& path, const std::string& group) {
    openList(path);
    for (m_list.begin(); !m_list.isEnd(); m_list.next()) {
        const std::string& line = m_list.current();
        auto it = m_sounds.find(key(line.substr(0, line.find('.')), group));
        if (it != m_sounds.end()) {
            delete it->second;
            m_sounds.erase(it);
        }
    }
}

aSound* aSoundManager::getSound(const std::string& name, const std::string& group) const {
    std::string k = key(name, group);
    auto it = m_sounds.find(k);
    if (it == m_sounds.end()) {
        // The full key, with its group, is logged.
        a_log("aSoundManager. Cannot find sound \"%s\"", k.c_str());
        return nullptr;
    }
    return it->second;
}

bool aSoundManager::hasSound(const std::string& name, const std::string& group) const {
    return m_sounds.count(key(name, group)) != 0;
}

// The copy is registered with its flag, so the manager deletes it on destruction unless freeClone
// is called first.
aSound* aSoundManager::clone(const aSound* sound, uint8_t keepsPlaying) {
    if (!sound) {
        a_logString("aSoundManager. Cannot clone NULL sound");
        return nullptr;
    }
    auto* copy = new aSound(*sound);
    m_clones[copy] = keepsPlaying;
    return copy;
}

// Only registered clones are deleted. Any other pointer, such as a sound from getSound or null,
// gives false.
bool aSoundManager::freeClone(aSound* sound) {
    auto it = sound ? m_clones.find(sound) : m_clones.end();
    if (it == m_clones.end()) {
        return false;
    }
    m_clones.erase(it);
    delete sound;
    return true;
}

void aSoundManager::setMasterVolume(float volume) {
    // The negated test also rejects NaN, which fails both comparisons.
    if (!(volume >= 0.0f && volume <= 1.0f)) {
        a_log("aSoundManager. Invalid volume value %f", static_cast<double>(volume));
        return;
    }
    m_masterVolume = volume;
    for (auto& [name, sound] : m_sounds) {
        sound->setMasterVolume(volume);
    }
    for (auto& [sound, flag] : m_clones) {
        sound->setMasterVolume(volume);
    }
}

// Clones registered with keepsPlaying 1 are skipped, as in stopAll.
void aSoundManager::pauseAll(bool paused) {
    for (auto& [name, sound] : m_sounds) {
        sound->pause(paused);
    }
    for (auto& [sound, flag] : m_clones) {
        if (flag == 0) {
            sound->pause(paused);
        }
    }
}

void aSoundManager::stopAll() {
    for (auto& [name, sound] : m_sounds) {
        sound->stop();
    }
    for (auto& [sound, flag] : m_clones) {
        if (flag == 0) {
            sound->stop();
        }
    }
}
