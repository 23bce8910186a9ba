#include "mirel/file/a_fileserver.h"

#include "mirel/base/a_log.h"
#include "mirel/platform/files/a_plainfile.h"

#include <zzip/zzip.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

aFileServer* aFileServer::ms_instance = nullptr;

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

std::string withSlash(std::string folder) {
    if (!folder.empty() && !isSeparator(folder.back())) {
        folder += '/';
    }
    return folder;
}

std::string envOr(const aFileServerSources& s, const std::string& given, const char* name) {
    if (!given.empty() || !s.useSystem) {
        return given;
    }
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool isDirectory(const std::string& path) {
    return a_followedKind(path) == aPathKind::Folder;
}

// Anything at all once links are followed.
bool existsFollowed(const std::string& path) {
    return a_followedKind(path) != aPathKind::Missing;
}

// The XDG user-dirs file, read once. A pipe, a device or anything else that
// is not a plain file (which could block the start or never end), or a file
// past the bound of text files, is passed over with one line in notes.
std::string readUserDirsFile(const std::string& file, std::vector<std::string>& notes) {
    std::string text;
    aPlainFileError error;
    if (!file.empty() && !a_readPlain(file, A_FILE_MAX_TEXT, text, &error) &&
        error.kind != aPlainFileError::Missing) {
        notes.push_back("aFileServer. User folders file " + file + " not read: " + error.reason);
    }
    return text;
}

// One value of an XDG user-dirs file: XDG_DOCUMENTS_DIR="$HOME/Documents".
std::string userDirFromText(const std::string& text, const char* key, const std::string& home) {
    const std::string prefix = std::string(key) + "=";
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) {
            continue;
        }
        std::string value = line.substr(start + prefix.size());
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t')) {
            value.pop_back();
        }
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        if (value.compare(0, 5, "$HOME") == 0) {
            if (home.empty()) {
                return std::string();
            }
            value = home + value.substr(5);
        }
        if (value.empty() || value[0] != '/') {
            return std::string(); // relative entries are not allowed by the format
        }
        return value;
    }
    return std::string();
}

const char* const kArchiveExtensions[] = {".zip", ".pak", nullptr};

bool isRegularOrMissing(const std::string& path) {
    const aPathKind kind = a_followedKind(path);
    return kind == aPathKind::Missing ||
           kind == aPathKind::Plain; // missing here: may still be an archive entry
}

// When a path is missing, zziplib opens the archive named after its nearest
// parent that has one ("d/pack.zip" for "d/pack/x", then "d.zip"): that
// archive must be a plain file too.
bool archiveCandidatesAreFiles(const std::string& path) {
    for (size_t cut = path.rfind('/'); cut != std::string::npos;
         cut = cut ? path.rfind('/', cut - 1) : std::string::npos) {
        const std::string base = path.substr(0, cut);
        for (const char* const* ext = kArchiveExtensions; *ext; ++ext) {
            const aPathKind kind = a_followedKind(base + *ext);
            if (kind != aPathKind::Missing) {
                return kind == aPathKind::Plain; // zziplib stops at the first one there
            }
        }
    }
    return true;
}

// The plain file or archive entry as zziplib finds it; devices, pipes and
// folders are never opened (a pipe would block, a folder cannot be read),
// neither as the file nor as the archive zziplib falls back to.
ZZIP_FILE* openExact(const std::string& path) {
    if (path.empty()) {
        return nullptr;
    }
    const aPathKind kind = a_followedKind(path);
    if (kind != aPathKind::Missing ? kind != aPathKind::Plain : !archiveCandidatesAreFiles(path)) {
        return nullptr;
    }
    // Without waiting, should a pipe have taken the file's place since.
    return zzip_open_ext_io(path.c_str(), a_readNoWaitFlags(), ZZIP_CASELESS,
                            const_cast<zzip_strings_t*>(kArchiveExtensions), nullptr);
}

// The entry of a folder whose name matches without regard to case; exact
// matches win, then the first in byte order.
std::string findNoCase(const std::string& folder, const std::string& name) {
    std::vector<std::string> entries;
    a_folderNames(folder, entries);
    std::string best;
    for (const std::string& entry : entries) {
        if (a_stricmp(entry, name) == 0 && (best.empty() || entry < best)) {
            best = entry;
        }
    }
    return best;
}

struct OpenFile {
    ZZIP_FILE* file = nullptr;
    ZZIP_DIR* dir = nullptr; // set when the entry was opened from an archive found here
    ~OpenFile() {
        if (file) {
            zzip_close(file);
        }
        if (dir) {
            zzip_dir_close(dir);
        }
    }
};

// Resolves the path one component at a time without regard to case. A
// component with no folder or file of its name may be an archive named after
// it (any case, ".zip" or ".pak"), holding the rest of the path.
bool openNoCase(const std::string& path, OpenFile& out) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (isSeparator(c)) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);

    std::string resolved;
    size_t i = 0;
    if (!path.empty() && isSeparator(path[0])) {
        resolved = "/";
        i = 1;
    }
    for (; i < parts.size(); ++i) {
        const std::string& name = parts[i];
        if (name.empty()) {
            continue; // doubled separator
        }
        const bool last = i + 1 == parts.size();
        std::string folder = resolved;
        std::string found =
            (name == "." || name == ".." || existsFollowed(folder + name)) ? name : findNoCase(folder, name);
        if (!found.empty() && (last || isDirectory(folder + found))) {
            resolved = folder + found + (last ? "" : "/");
            continue;
        }
        if (last) {
            return false;
        }
        for (const char* const* ext = kArchiveExtensions; *ext; ++ext) {
            std::string archive = findNoCase(folder, name + *ext);
            if (archive.empty() || !isRegularOrMissing(folder + archive)) {
                continue;
            }
            std::string rest;
            for (size_t j = i + 1; j < parts.size(); ++j) {
                if (!parts[j].empty()) {
                    rest += (rest.empty() ? "" : "/") + parts[j];
                }
            }
            zzip_error_t err = ZZIP_NO_ERROR;
            ZZIP_DIR* dir = zzip_dir_open((folder + archive).c_str(), &err);
            if (!dir) {
                continue;
            }
            ZZIP_FILE* file = zzip_file_open(dir, rest.c_str(), ZZIP_CASELESS);
            if (file) {
                out.dir = dir;
                out.file = file;
                return true;
            }
            zzip_dir_close(dir);
        }
        return false;
    }
    if (resolved.empty() || resolved == path) {
        return false;
    }
    out.file = openExact(resolved);
    return out.file != nullptr;
}

// The plain file a read of the path finds, or, when there is none, the path
// with its folders resolved the same way: writing there replaces what reads
// get instead of making a second file that differs only in case. A folder
// that cannot be found leaves the path as given.
std::string resolveForWrite(const std::string& path) {
    if (path.empty() || existsFollowed(path)) {
        return path;
    }
    std::string resolved;
    size_t start = 0;
    if (isSeparator(path[0])) {
        resolved = "/";
        start = 1;
    }
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !isSeparator(path[end])) {
            ++end;
        }
        const std::string name = path.substr(start, end - start);
        const bool last = end == path.size();
        if (!name.empty()) {
            std::string found = (name == "." || name == ".." || existsFollowed(resolved + name))
                                    ? name
                                    : findNoCase(resolved, name);
            if (last) {
                return resolved + (found.empty() ? name : found);
            }
            if (found.empty() || !isDirectory(resolved + found)) {
                return path;
            }
            resolved += found + "/";
        } else if (last) {
            return path; // ends with a separator: no file name
        }
        start = end + 1;
    }
    return path;
}

bool openForRead(const std::string& mangled, OpenFile& out) {
    out.file = openExact(mangled);
    return out.file != nullptr || openNoCase(mangled, out);
}

} // namespace

aFileServer::aFileServer() : aFileServer(aFileServerSources{}) {}

aFileServer::aFileServer(const aFileServerSources& sources) {
    if (ms_instance) {
        a_log("%s: %s %s", "aFileServer::aFileServer", "Singleton==0", a_assertLocation(__FILE__, __LINE__));
    }
    ms_instance = this;
    setBuiltInAssigns(sources);
}

aFileServer::~aFileServer() {
    if (!ms_instance) {
        a_log("%s: %s %s", "aFileServer::~aFileServer", "Singleton", a_assertLocation(__FILE__, __LINE__));
    }
    // A second server replaced this one as the instance: leave it in place.
    if (ms_instance == this) {
        ms_instance = nullptr;
    }
    m_assigns.clear();
}

void aFileServer::setBuiltInAssigns(const aFileServerSources& s) {
    std::string exe = s.exePath;
    if (exe.empty() && s.useSystem) {
        exe = a_executablePath();
    }
    size_t cut = exe.find_last_of("/\\");
    m_exeDir = cut == std::string::npos ? std::string("./") : exe.substr(0, cut + 1);
    // Real folders go into the table as they are: a colon inside one is no assign.
    auto setFolder = [this](const char* name, const std::string& folder) { m_assigns[name] = folder; };
    setFolder("home", m_exeDir);

    std::string tmp = envOr(s, s.tmpDir, "TMPDIR");
    if (tmp.empty()) {
        tmp = "/tmp";
    }
    tmp = withSlash(tmp);
    // A bare file-system root is no place for scratch files: use the program folder.
    if (tmp == "/") {
        setAssign("temp", "home:");
    } else {
        setFolder("temp", tmp);
    }

    const std::string home = envOr(s, s.home, "HOME");
    std::string dataHome = envOr(s, s.xdgDataHome, "XDG_DATA_HOME");
    if (dataHome.empty() || dataHome[0] != '/') {
        dataHome = home.empty() ? std::string() : home + "/.local/share";
    }
    std::string configHome = envOr(s, s.xdgConfigHome, "XDG_CONFIG_HOME");
    if (configHome.empty() || configHome[0] != '/') {
        configHome = home.empty() ? std::string() : home + "/.config";
    }
    std::string userDirs = s.userDirsFile;
    if (userDirs.empty() && !configHome.empty()) {
        userDirs = configHome + "/user-dirs.dirs";
    }
    std::string dataDirs = envOr(s, s.xdgDataDirs, "XDG_DATA_DIRS");
    if (dataDirs.empty() && s.useSystem) {
        dataDirs = "/usr/local/share:/usr/share";
    }
    std::string sharedData;
    for (size_t pos = 0; pos <= dataDirs.size();) {
        size_t end = dataDirs.find(':', pos);
        if (end == std::string::npos) {
            end = dataDirs.size();
        }
        std::string dir = dataDirs.substr(pos, end - pos);
        if (!dir.empty() && a_isWritableFolder(dir)) {
            sharedData = dir;
            break;
        }
        pos = end + 1;
    }
    std::string sharedRoot = s.sharedRoot;
    if (sharedRoot.empty() && s.useSystem) {
        sharedRoot = "/home/Shared";
    }

    const std::string userDirsText = readUserDirsFile(userDirs, m_startNotes);
    auto userDir = [&](const char* key, const char* fallback) {
        std::string dir = userDirFromText(userDirsText, key, home);
        if (dir.empty() && !home.empty()) {
            dir = home + "/" + fallback;
        }
        return dir;
    };
    auto under = [](const std::string& root, const char* sub) {
        return root.empty() ? std::string() : root + "/" + sub;
    };

    // Each folder is used when it exists (and, for the shared ones, can be
    // written); otherwise the temp folder stands in. The application-data
    // folders never fall back to the temp folder, which every user of the
    // machine can write: the user's data home is used once it is known,
    // whether or not it exists yet (it is made with the first folder in it),
    // and it also stands in for a shared data folder that cannot be written.
    enum class Use { IfFolder, IfWritable, IfKnown };
    struct Folder {
        const char* name;
        std::string path;
        Use use;
        const char* fallback;
    };
    const std::string apps = under(dataHome, "applications");
    const std::string sharedApps = under(sharedData, "applications");
    const Folder folders[] = {
        {"userprof", home, Use::IfFolder, "temp:"},
        {"userdocs", userDir("XDG_DOCUMENTS_DIR", "Documents"), Use::IfFolder, "temp:"},
        {"usermusic", userDir("XDG_MUSIC_DIR", "Music"), Use::IfFolder, "temp:"},
        {"uservideo", userDir("XDG_VIDEOS_DIR", "Videos"), Use::IfFolder, "temp:"},
        {"userdesktop", userDir("XDG_DESKTOP_DIR", "Desktop"), Use::IfFolder, "temp:"},
        {"userstart", apps, Use::IfFolder, "temp:"},
        {"userprogs", apps, Use::IfFolder, "temp:"},
        {"userappdata", dataHome, Use::IfKnown, "temp:"},
        {"alldocs", under(sharedRoot, "Documents"), Use::IfWritable, "temp:"},
        {"allmusic", under(sharedRoot, "Music"), Use::IfWritable, "temp:"},
        {"allvideo", under(sharedRoot, "Videos"), Use::IfWritable, "temp:"},
        {"allstart", sharedApps, Use::IfWritable, "temp:"},
        {"allprogs", sharedApps, Use::IfWritable, "temp:"},
        {"allappdata", sharedData, Use::IfWritable, "userappdata:"},
    };
    for (const Folder& f : folders) {
        const bool ok = f.use == Use::IfKnown      ? !f.path.empty()
                        : f.use == Use::IfWritable ? a_isWritableFolder(f.path)
                                                   : isDirectory(f.path);
        if (ok) {
            setFolder(f.name, withSlash(f.path));
        } else {
            setAssign(f.name, f.fallback);
        }
    }
}

void aFileServer::setAssign(const std::string& name, const std::string& value) {
    if (name.size() < 2) {
        a_log("aFileServer::setAssign(%s) less than 2 chars, ignored", name.c_str());
        return;
    }
    if (a_stricmp(name, "home") == 0 && m_assigns.count(name)) {
        a_log("aFileServer::setAssign(%s) override failed!", name.c_str());
        return;
    }
    std::string folder = manglePath(value);
    m_assigns[name] = folder;
}

std::string aFileServer::getAssign(const std::string& name) const {
    auto it = m_assigns.find(name);
    return it == m_assigns.end() ? std::string() : it->second;
}

std::string aFileServer::manglePath(const std::string& path) const {
    size_t colon = path.find(':');
    if (colon == std::string::npos || colon < 2) {
        return path;
    }
    auto it = m_assigns.find(std::string_view(path).substr(0, colon));
    if (it == m_assigns.end()) {
        a_log("aFileServer::manglePath(%s) not valid!", path.c_str());
        return path;
    }
    return it->second + path.substr(colon + 1);
}

bool aFileServer::dirExists(const std::string& path) const {
    std::string real = manglePath(path);
    if (!real.empty() && isSeparator(real.back())) {
        real.pop_back();
    }
    return isDirectory(real);
}

bool aFileServer::makeDir(const std::string& path) const {
    const std::string real = manglePath(path);
    if (real.size() <= 1) {
        return true; // "" or the root
    }
    for (size_t i = 1; i <= real.size(); ++i) {
        if (i < real.size() && !isSeparator(real[i])) {
            continue;
        }
        if (isSeparator(real[i - 1])) {
            continue; // doubled separator: nothing new to create
        }
        std::string folder = real.substr(0, i);
        if (a_makeFolder(folder) == ENOENT) {
            a_log("aFileServer::makeDir(%s...) failed!", folder.c_str());
            return false;
        }
    }
    // Refused access or a file in the way: the folder is still not there.
    if (!dirExists(real)) {
        a_log("aFileServer::makeDir(%s...) failed!", real.c_str());
        return false;
    }
    return true;
}

bool aFileServer::deleteFile(const std::string& path) const {
    std::string real = manglePath(path);
    if (!a_removeName(real)) {
        a_log("aFileServer::deleteFile(%s) failed!", path.c_str());
        return false;
    }
    return true;
}

std::string file_manglePath(const std::string& path) {
    aFileServer* fs = aFileServer::getInstance();
    return fs ? fs->manglePath(path) : path;
}

namespace {

// The size of the open file: a plain file's own, an archive entry's as its
// directory claims it (nothing is decompressed to find it). -1 when unknown.
long long openSize(ZZIP_FILE* file) {
    if (zzip_file_real(file)) {
        return a_plainDescriptorSize(zzip_realfd(file));
    }
    ZZIP_STAT st;
    if (zzip_file_stat(file, &st) != 0) {
        return -1;
    }
    return static_cast<uint32_t>(st.st_size); // zip sizes are unsigned 32-bit
}

} // namespace

uint8_t* file_readFullAndMalloc(const std::string& path, uint32_t* size, size_t maxSize) {
    if (size) {
        *size = 0;
    }
    OpenFile f;
    if (!openForRead(file_manglePath(path), f)) {
        a_log("file_readFullAndMalloc. Error open file: %s", path.c_str());
        return nullptr;
    }
    const long long end = openSize(f.file);
    if (end > 0 && static_cast<unsigned long long>(end) > maxSize) {
        a_log("file_readFullAndMalloc. File too large: %s (%llu bytes, at most %llu)", path.c_str(),
              static_cast<unsigned long long>(end), static_cast<unsigned long long>(maxSize));
        return nullptr;
    }
    if (end < 0 || static_cast<unsigned long long>(end) > UINT32_MAX) {
        a_log("file_readFullAndMalloc. Error read file: %s", path.c_str());
        return nullptr;
    }
    if (end == 0) {
        return nullptr;
    }
    // An archive's directory may claim any size: the buffer grows only as
    // bytes really arrive, so a damaged entry cannot ask for gigabytes.
    const size_t total = static_cast<size_t>(end);
    size_t capacity = std::min<size_t>(total, 1u << 20);
    uint8_t* data = static_cast<uint8_t*>(std::malloc(capacity));
    size_t got = 0;
    while (data && got < total) {
        if (got == capacity) {
            capacity = std::min(total, capacity * 2);
            uint8_t* grown = static_cast<uint8_t*>(std::realloc(data, capacity));
            if (!grown) {
                std::free(data);
                data = nullptr;
                break;
            }
            data = grown;
        }
        zzip_ssize_t n = zzip_read(f.file, data + got, capacity - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    if (!data || got != total) {
        std::free(data);
        a_log("file_readFullAndMalloc. Error read file: %s", path.c_str());
        return nullptr;
    }
    if (size) {
        *size = static_cast<uint32_t>(total);
    }
    return data;
}

uint8_t* file_readFullAndMalloc(const std::string& path, size_t* size, size_t maxSize) {
    uint32_t n = 0;
    uint8_t* data = file_readFullAndMalloc(path, &n, maxSize);
    if (size) {
        *size = n;
    }
    return data;
}

std::FILE* file_openPlain(const std::string& path) {
    return a_openPlainRead(path);
}

bool file_exists(const std::string& path) {
    OpenFile f;
    return openForRead(file_manglePath(path), f);
}

namespace {

// Writes the buffer through a stream a_openPlainWrite opened; a name that is
// not the program's own plain file (a link, a pipe, a device, a folder, a file
// of more than one link or another's) is never written through: one line.
bool writeThrough(const std::string& path, const std::string& real, aPlainWrite how, const void* data,
                  size_t size, bool* taken) {
    aPlainFileError error;
    std::FILE* f = a_openPlainWrite(real, how, &error);
    if (!f) {
        if (taken) {
            *taken = error.kind == aPlainFileError::Exists;
        }
        if (error.notOwn()) {
            a_log("file_write. %s not written: %s", path.c_str(), error.reason.c_str());
        }
        return false;
    }
    bool ok = size == 0 || (data && std::fwrite(data, 1, size, f) == size);
    ok = (std::fclose(f) == 0) && ok;
    if (!ok && how == aPlainWrite::New) {
        a_removeName(real); // made here, and only part of it written
    }
    return ok;
}

} // namespace

bool file_write(const std::string& path, const void* data, size_t size) {
    return writeThrough(path, resolveForWrite(file_manglePath(path)), aPlainWrite::Truncate, data, size,
                        nullptr);
}

bool file_writeNew(const std::string& path, const void* data, size_t size, bool* taken) {
    if (taken) {
        *taken = false;
    }
    return writeThrough(path, file_manglePath(path), aPlainWrite::New, data, size, taken);
}

bool file_nameTaken(const std::string& path) {
    return a_pathKind(file_manglePath(path)) != aPathKind::Missing;
}

std::string file_identity(const std::string& path) {
    return a_pathIdentity(file_manglePath(path));
}

namespace {

// The folder part of a path (up to its last separator, "" when none) and its name.
std::pair<std::string, std::string> splitName(const std::string& real) {
    const size_t cut = real.rfind('/');
    return cut == std::string::npos ? std::make_pair(std::string(), real)
                                    : std::make_pair(real.substr(0, cut + 1), real.substr(cut + 1));
}

// Writes the bytes to a new temporary file beside the path, flushed to the
// disk: "<path>.tmp", or when anything lies there already (a file a crash
// left, a folder, a link), "<path>.tmp.<process>.<n>". When the name has no
// room for that (a file system's limit on a name), the short name
// ".tmp.<process>.<n>" in the same folder. Never opened through a link, never
// an existing file, readable by the user alone. False when none can be made
// or written.
bool writeTemporary(const std::string& real, const void* data, size_t size, std::string& temp) {
    const std::string folder = splitName(real).first;
    bool shortName = false;
    for (unsigned n = 0; n < 64; ++n) {
        temp = shortName ? folder : real;
        temp += ".tmp";
        if (n > 0 || shortName) {
            temp += '.';
            temp += std::to_string(a_processId());
            temp += '.';
            temp += std::to_string(n);
        }
        const int error = a_writeNewSynced(temp, data, size, true);
        if (error == ENAMETOOLONG && !shortName) {
            shortName = true; // no room for ".tmp" in the name: the short one from here on
            continue;
        }
        if (error != EEXIST) {
            return error == 0;
        }
    }
    return false;
}

// Makes a rename in the folder of the path last through a power cut.
void syncFolderOf(const std::string& real) {
    a_syncFolder(splitName(real).first);
}

// Not a folder (a file or a link, which unlink removes itself): what a save
// cut short left at the temporary name.
bool isStaleTemporary(const std::string& path) {
    const aPathKind kind = a_pathKind(path);
    return kind != aPathKind::Missing && kind != aPathKind::Folder;
}

// "<name>.tmp" and "<name>.tmp.<process>.<n>" beside the path, and the
// short ".tmp.<process>.<n>", as writeTemporary names them; folders are left
// alone.
void removeStaleTemporaries(const std::string& real) {
    const auto [folder, name] = splitName(real);
    std::vector<std::string> names;
    if (!a_folderNames(folder, names)) {
        return;
    }
    auto digits = [](std::string_view d) {
        return !d.empty() && d.size() <= 20 &&
               std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // ".<digits>.<digits>"
    auto numbered = [&](std::string_view rest) {
        if (rest.empty() || rest[0] != '.') {
            return false;
        }
        rest.remove_prefix(1);
        const size_t dot = rest.find('.');
        return dot != std::string_view::npos && digits(rest.substr(0, dot)) && digits(rest.substr(dot + 1));
    };
    const std::string prefix = name + ".tmp";
    for (const std::string& entry : names) {
        const std::string_view found = entry;
        const bool ours = found.substr(0, prefix.size()) == prefix
                              ? found.size() == prefix.size() || numbered(found.substr(prefix.size()))
                              : found.substr(0, 4) == ".tmp" && numbered(found.substr(4));
        if (ours && isStaleTemporary(folder + entry)) {
            a_removeName(folder + entry);
        }
    }
}

} // namespace

bool file_writeReplacing(const std::string& path, const void* data, size_t size) {
    const std::string real = file_manglePath(path);
    std::string temp;
    if ((size > 0 && !data) || !writeTemporary(real, data, size, temp)) {
        return false;
    }
    if (std::rename(temp.c_str(), real.c_str()) != 0) {
        a_removeName(temp);
        return false;
    }
    syncFolderOf(real);
    // The new file is whole: what writes cut short left at either temporary
    // name goes.
    removeStaleTemporaries(real);
    return true;
}

bool file_moveAside(const std::string& path, const std::string& tag, std::string& aside) {
    aside.clear();
    const std::string real = file_manglePath(path);
    if (real.empty()) {
        return true;
    }
    int lookError = 0;
    if (a_pathKind(real, &lookError) == aPathKind::Missing) {
        return lookError == ENOENT ||
               lookError == ENOTDIR; // nothing can lie there, else it cannot be looked at
    }
    auto moved = [&](const std::string& name) {
        syncFolderOf(real);
        aside = name;
        return true;
    };
    // "<path>.<tag>", "<path>.<tag>-2" ... "-1000".
    for (unsigned n = 1; n <= 1000; ++n) {
        std::string name = real + "." + tag;
        if (n > 1) {
            name += '-';
            name += std::to_string(n);
        }
        const int error = a_renameNoReplace(real, name);
        if (error == 0) {
            return moved(name);
        }
        if (error == ENAMETOOLONG) {
            break; // the name has no room for the tag
        }
        if (error != EEXIST) {
            return false;
        }
    }
    // Every such name taken, or none fits: a short name in the same folder,
    // "<tag>-1", "<tag>-2" ..., which always fits.
    const std::string folder = splitName(real).first;
    for (unsigned n = 1; n <= 10000; ++n) {
        std::string name = folder + tag;
        name += '-';
        name += std::to_string(n);
        const int error = a_renameNoReplace(real, name);
        if (error == 0) {
            return moved(name);
        }
        if (error != EEXIST) {
            return false;
        }
    }
    return false;
}

std::string file_getDir(const std::string& path) {
    std::string real = file_manglePath(path);
    size_t cut = real.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : real.substr(0, cut + 1);
}

aFileBuffer::aFileBuffer(const std::string& path) {
    load(path);
}

aFileBuffer::~aFileBuffer() {
    clear();
}

void aFileBuffer::clear() {
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
}

bool aFileBuffer::load(const std::string& path, size_t maxSize) {
    clear();
    m_data = file_readFullAndMalloc(path, &m_size, maxSize);
    if (!m_data) {
        m_size = 0;
    }
    return m_data != nullptr;
}
