/*
 * Writes and reads the save file of named records. BeginSave lays down a header whose record count
 * is a placeholder; each SaveEntity appends the entity's name, a size slot and the entity's bytes,
 * then calls AfterSave so that child records follow the parent. EndSave fills in the count,
 * appends the checksum, scrambles the whole buffer and writes it. Load undoes the scrambling,
 * checks the version and the checksum, and ReadRecords indexes each record's offset and size, so
 * that LoadEntity can give each entity a reader over only its own bytes. A table shared by the
 * whole process stops EndSave from writing over a file that KeepFileAside failed to move.
 */
#include "game/save/save_load.h"

#include "mirel/base/a_format.h"
#include "mirel/base/a_log.h"
#include "mirel/file/a_fileserver.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 8; // version and record count
constexpr size_t kChecksumSize = 4;

uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void writeU32(uint8_t* p, uint32_t value) {
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

void logLoadFailed(const std::string& path) {
    a_log("SaveLoadSystem: file \"%s\" load failed!", path.c_str());
}

} // namespace

// The checksum runs from the last byte back to the first, and x is the XOR of every byte seen so
// far. For the bytes {1, 2}: i=1 gives x=2 and sum=2; i=0 gives x=3 and sum=5.
uint32_t ComputeSaveChecksum(const uint8_t* bytes, size_t length) {
    uint8_t x = 0;
    uint32_t sum = 0;
    for (size_t i = length; i-- > 0;) {
        x ^= bytes[i];
        sum += x;
    }
    return sum;
}

// XOR undoes itself, so EndSave scrambles with this call and Load unscrambles with it. The mask
// depends on each byte's offset, so equal bytes at different offsets come out differently.
void ScrambleSaveBytes(uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i)
        bytes[i] ^= uint8_t(i + i / 255) ^ kSaveScrambleKey;
}

std::string MakeSaveFileName(const std::string& languageCode, const std::string& profileName) {
    std::string name = languageCode + "_";
    for (char c : profileName)
        name += a_format("%x", {uint32_t(int32_t(static_cast<signed char>(c)))});
    return name + ".dat";
}

namespace {

// The files that could not be kept aside, by real path, with the entry that
// lay there then: no save writes over them while that entry lies there.
std::map<std::string, std::string>& unkeptFiles() {
    static std::map<std::string, std::string> files;
    return files;
}

} // namespace

bool KeepFileAside(const std::string& path, const std::string& tag, const std::string& what) {
    std::string aside;
    const std::string real = file_manglePath(path);
    if (!file_moveAside(path, tag, aside)) {
        a_log("%s '%s' could not be kept aside; it is not written over", what.c_str(), path.c_str());
        // Stores what lies at the path now, so that IsFileKeptFromSaves can tell when that entry
        // has gone or been replaced.
        unkeptFiles()[real] = file_identity(path);
        return false;
    }
    // A successful move lifts any earlier block on this path.
    unkeptFiles().erase(real);
    if (!aside.empty())
        a_log("%s '%s' kept as '%s'", what.c_str(), path.c_str(), aside.c_str());
    return true;
}

bool IsFileKeptFromSaves(const std::string& path) {
    auto& files = unkeptFiles();
    auto it = files.find(file_manglePath(path));
    if (it == files.end())
        return false;
    // The block stays only while the recorded entry, if one was recorded, still matches what lies
    // at the path.
    if (!it->second.empty() && it->second == file_identity(path))
        return true;
    files.erase(it); // it has gone (or was replaced) since
    return false;
}

SaveLoadSystem::SaveLoadSystem(uint32_t kind) : m_kind(kind) {}

void SaveLoadSystem::BeginSave(const std::string& path, uint32_t version) {
    m_path = path;
    m_records.clear(); // they pointed into the old buffer
    m_buffer.clear();
    m_buffer.reserve(kSaveBufferSize);
    SaveWriter header(m_buffer);
    header.WriteU32(version);
    header.WriteU32(0); // the count, placed by EndSave
    m_state = STATE_SAVING;
    m_recordCount = 0;
}

void SaveLoadSystem::SaveEntity(SaveLoadEntity& entity) {
    if (m_state != STATE_SAVING) {
        a_log("SaveLoadSystem::SaveEntity - no save in progress for '%s'", entity.GetEntityName().c_str());
        return;
    }
    // The count is placed in the header by EndSave, so each record written here must be counted
    // once.
    ++m_recordCount;
    SaveWriter head(m_buffer);
    head.WriteString(entity.GetEntityName());
    // Keeps an offset and not a pointer: the entity's writes may grow m_buffer and move its
    // storage.
    const size_t sizeAt = m_buffer.size();
    head.WriteU32(0);
    SaveWriter data(m_buffer);
    entity.Save(*this, data);
    // The size covers only this entity's bytes. The records written by AfterSave come after it and
    // do not count toward it.
    writeU32(m_buffer.data() + sizeAt, uint32_t(data.GetSize()));
    entity.AfterSave(*this);
}

bool SaveLoadSystem::EndSave() {
    if (m_state != STATE_SAVING) {
        m_state = STATE_IDLE;
        return true;
    }
    m_state = STATE_IDLE;
    // This check comes before the count and checksum are filled in; the built buffer is dropped
    // and the file on disk stays as it was.
    if (IsFileKeptFromSaves(m_path)) {
        m_buffer.clear();
        m_buffer.shrink_to_fit();
        a_log("SaveLoadSystem: file \"%s\" is a refused file that could not be kept aside, not saved over",
              m_path.c_str());
        return false;
    }
    // Offset 4 is the count slot that BeginSave wrote after the version.
    writeU32(m_buffer.data() + 4, m_recordCount);
    SaveWriter tail(m_buffer);
    // The checksum covers the header and all records but not itself. Scrambling after it covers
    // the checksum too.
    tail.WriteU32(ComputeSaveChecksum(m_buffer.data(), m_buffer.size()));
    ScrambleSaveBytes(m_buffer.data(), m_buffer.size());
    const bool written = file_writeReplacing(m_path, m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    if (!written) {
        a_log("SaveLoadSystem: file \"%s\" save failed!", m_path.c_str());
        return false;
    }
    return true;
}

bool SaveLoadSystem::Load(const std::string& path, uint32_t version) {
    m_records.clear();
    m_buffer.clear();
    m_buffer.shrink_to_fit();

    size_t size = 0;
    uint8_t* data = file_readFullAndMalloc(path, &size);
    // A file shorter than the header plus the checksum leaves the buffer empty and is treated as
    // failed.
    if (data && size >= kHeaderSize + kChecksumSize)
        m_buffer.assign(data, data + size);
    std::free(data);
    if (m_buffer.empty()) {
        logLoadFailed(path);
        return false;
    }

    ScrambleSaveBytes(m_buffer.data(), m_buffer.size());
    const size_t body = m_buffer.size() - kChecksumSize;
    // kAnySaveVersion skips the version check, but the checksum and the records are still checked.
    const bool versionOk = version == kAnySaveVersion || readU32(m_buffer.data()) == version;
    if (!versionOk || ComputeSaveChecksum(m_buffer.data(), body) != readU32(m_buffer.data() + body) ||
        !ReadRecords()) {
        // Any records indexed before the failure are dropped; m_state and m_path keep their
        // earlier values.
        m_records.clear();
        m_buffer.clear();
        m_buffer.shrink_to_fit();
        logLoadFailed(path);
        return false;
    }
    m_path = path;
    m_state = STATE_LOADED;
    return true;
}

bool SaveLoadSystem::ReadRecords() {
    const uint8_t* bytes = m_buffer.data();
    const size_t end = m_buffer.size() - kChecksumSize;
    const uint32_t count = readU32(bytes + 4);
    size_t pos = kHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        // The search for the name's NUL stops before the checksum, so a name never runs into the
        // checksum bytes.
        const void* nul = pos < end ? std::memchr(bytes + pos, 0, end - pos) : nullptr;
        if (!nul)
            return false;
        const size_t nameEnd = size_t(static_cast<const uint8_t*>(nul) - bytes);
        std::string name(reinterpret_cast<const char*>(bytes + pos), nameEnd - pos);
        pos = nameEnd + 1;
        // pos is at most end here, because the NUL lay before end, so the subtraction cannot wrap.
        if (end - pos < 4)
            return false;
        const uint32_t size = readU32(bytes + pos);
        pos += 4;
        // Comparing against end - pos avoids the overflow that pos + size could cause with a huge
        // size.
        if (size > end - pos)
            return false;
        // emplace does not replace an existing entry, so the first record of a name is the one
        // LoadEntity uses.
        m_records.emplace(std::move(name), Record{pos, size}); // an earlier record of the name stays
        pos += size;
    }
    m_recordCount = count;
    return true;
}

bool SaveLoadSystem::LoadEntity(SaveLoadEntity& entity) {
    auto it = m_records.find(entity.GetEntityName());
    if (it == m_records.end())
        return false;
    // The reader is bounded by the record's own size, so an entity cannot read into the next
    // record.
    SaveReader reader(m_buffer.data() + it->second.offset, it->second.size);
    entity.Load(*this, reader);
    entity.AfterLoad(*this);
    return true;
}
