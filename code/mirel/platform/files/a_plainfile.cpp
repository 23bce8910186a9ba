/*
 * Opens, reads and writes plain files through POSIX calls so that a pipe, device, folder, symbolic
 * link or file with several links is refused instead of waited on or written through, and each
 * refusal is turned into an aPlainFileError kind with a reason. Every open is made without
 * waiting; keepPlain then checks the descriptor with fstat and clears O_NONBLOCK before streamOf
 * wraps it in a stdio stream. Writes go through a_openPlainDescriptor, whose
 * create-exclusive-then-open loop tells a file made here from one already there. The remaining
 * functions are thin wrappers over lstat, stat, readdir, mkdir, rename and fsync that return errno
 * numbers.
 */
#include "mirel/platform/files/a_plainfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Kind and reason are recorded only when the caller passed an error object; with a null one every
// failure is silent.
void fail(aPlainFileError* error, aPlainFileError::Kind kind, std::string reason) {
    if (error) {
        error->kind = kind;
        error->reason = std::move(reason);
    }
}

// ENOENT becomes Missing, EEXIST becomes Exists and ELOOP becomes Link, which is what an
// O_NOFOLLOW open gives for a symbolic link at the name. Any other number becomes System with the
// system's words.
void failErrno(aPlainFileError* error, int code) {
    const aPlainFileError::Kind kind = code == ENOENT   ? aPlainFileError::Missing
                                       : code == EEXIST ? aPlainFileError::Exists
                                       : code == ELOOP  ? aPlainFileError::Link
                                                        : aPlainFileError::System;
    fail(error, kind, kind == aPlainFileError::Link ? "a symbolic link" : a_systemReason(code));
}

// Whether the open descriptor is a plain file (for a write, of one link: the
// program's own).
bool isOwnPlain(int fd, bool forWrite, aPlainFileError* error) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        failErrno(error, errno);
        return false;
    }
    // The check is made on the open descriptor rather than the name, so what is judged is exactly
    // what was opened.
    if (!S_ISREG(st.st_mode)) {
        fail(error, aPlainFileError::NotPlain, S_ISDIR(st.st_mode) ? "a folder" : "not a plain file");
        return false;
    }
    // Only writes refuse more than one link, because writing would change the file under its other
    // names too.
    if (forWrite && st.st_nlink > 1) {
        fail(error, aPlainFileError::Shared, "a file with more than one link");
        return false;
    }
    return true;
}

// Keeps the descriptor only when it is such a plain file; then it blocks as usual.
bool keepPlain(int fd, bool forWrite, aPlainFileError* error) {
    if (!isOwnPlain(fd, forWrite, error)) {
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // A failed F_GETFL (negative) or F_SETFL refuses the descriptor, with errno as the reason.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        failErrno(error, errno);
        return false;
    }
    return true;
}

// Why an open for writing failed, told by what lies at the name: a folder, a
// socket or a device without a driver are no plain files; a plain file that
// may not be written is another's.
void failWriteOpen(const std::string& path, int code, aPlainFileError* error) {
    struct stat st;
    // lstat does not follow a link, so the name itself is classified; when it cannot be looked at,
    // the plain errno mapping applies.
    const bool there = ::lstat(path.c_str(), &st) == 0;
    if ((code == EISDIR || code == ENXIO || code == ENODEV) && there) {
        fail(error, aPlainFileError::NotPlain,
             S_ISDIR(st.st_mode)    ? "a folder"
             : S_ISSOCK(st.st_mode) ? "a socket"
                                    : "not a plain file");
    } else if ((code == EACCES || code == EPERM) && there && S_ISREG(st.st_mode)) {
        // For example, EACCES on a regular file gives ReadOnly with "a file it may not write
        // (Permission denied)", while EACCES on a folder falls through to System.
        fail(error, aPlainFileError::ReadOnly, "a file it may not write (" + a_systemReason(code) + ")");
    } else {
        failErrno(error, code);
    }
}

std::FILE* streamOf(int fd, const char* mode, aPlainFileError* error) {
    std::FILE* file = ::fdopen(fd, mode);
    // On failure the descriptor is closed here, so a caller must not close it again after a null
    // return; on success the stream owns it.
    if (!file) {
        failErrno(error, errno);
        ::close(fd);
    }
    return file;
}

} // namespace

std::string a_systemReason(int error) {
    char buffer[256];
    // The GNU strerror_r returns its text (maybe not in the buffer).
    const char* text = ::strerror_r(error, buffer, sizeof(buffer));
    return text ? std::string(text) : std::string("error ") + std::to_string(error);
}

aPathKind a_pathKind(const std::string& path, int* error) {
    struct stat st;
    // An empty path is reported as ENOENT without calling lstat.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) {
        if (error) {
            *error = path.empty() ? ENOENT : errno;
        }
        return aPathKind::Missing;
    }
    // This is tested first because lstat describes the link itself, not its target.
    if (S_ISLNK(st.st_mode)) {
        return aPathKind::Link;
    }
    if (S_ISDIR(st.st_mode)) {
        return aPathKind::Folder;
    }
    return S_ISREG(st.st_mode) ? aPathKind::Plain : aPathKind::Other;
}

std::string a_pathIdentity(const std::string& path) {
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) {
        return std::string();
    }
    // The result looks like "2049:131074" (device, then inode); a different text later means the
    // entry was replaced.
    return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(st.st_ino));
}

std::FILE* a_openPlainRead(const std::string& path, aPlainFileError* error) {
    // The error is reset first so that a success leaves its kind as None.
    if (error) {
        *error = aPlainFileError{};
    }
    // O_NONBLOCK keeps a FIFO at the name from stalling the open, and O_NOCTTY keeps a terminal
    // from becoming the controlling one. There is no O_NOFOLLOW, so links are followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        failErrno(error, errno);
        return nullptr;
    }
    if (!keepPlain(fd, false, error)) {
        ::close(fd);
        return nullptr;
    }
    return streamOf(fd, "rb", error);
}

bool a_readPlain(const std::string& path, size_t maxSize, std::string& out, aPlainFileError* error) {
    out.clear();
    std::FILE* file = a_openPlainRead(path, error);
    if (!file) {
        return false;
    }
    // At most one byte past the bound is read: enough to know it is passed.
    char buffer[65536];
    bool ok = true;
    for (;;) {
        // Example: with maxSize 100 and an empty out, it asks for 101 bytes. If all 101 arrive,
        // out passes the bound and TooLarge is reported, so out never holds more than maxSize + 1
        // bytes.
        const size_t want = std::min(sizeof(buffer), maxSize + 1 - out.size());
        const size_t n = std::fread(buffer, 1, want, file);
        out.append(buffer, n);
        if (out.size() > maxSize) {
            fail(error, aPlainFileError::TooLarge, "larger than " + std::to_string(maxSize) + " bytes");
            ok = false;
            break;
        }
        // A short read ends the loop; only ferror tells a read error apart from end of file.
        if (n < want) {
            if (std::ferror(file)) {
                failErrno(error, errno);
                ok = false;
            }
            break;
        }
    }
    std::fclose(file);
    // Any failure clears out, so a false return never leaves partial contents.
    if (!ok) {
        out.clear();
    }
    return ok;
}

int a_openPlainDescriptor(const std::string& path, aPlainWrite how, unsigned mode, aPlainFileError* error,
                          bool* made) {
    if (error) {
        *error = aPlainFileError{};
    }
    if (made) {
        *made = false;
    }
    // Made afresh when nothing is there (so that it is known to be made here),
    // else the file there opened; a name emptied between the two is tried again.
    const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = -1;
    bool fresh = false;
    // Each try first creates the file with O_CREAT|O_EXCL; on EEXIST, unless the mode is New, it
    // opens the existing name. If that name vanished in between (ENOENT), the loop creates again.
    // After 16 tries it gives up with Exists.
    for (int tries = 0; fd < 0 && tries < 16; ++tries) {
        fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, mode_t(mode));
        fresh = fd >= 0;
        if (fd < 0 && errno == EEXIST && how != aPlainWrite::New) {
            fd = ::open(path.c_str(), flags);
            if (fd < 0 && errno == ENOENT) {
                continue;
            }
        }
        if (fd < 0) {
            failWriteOpen(path, errno, error);
            return -1;
        }
    }
    if (fd < 0) {
        failErrno(error, EEXIST);
        return -1;
    }
    // Only a file that was already there, and that passed the plain single-link check, is
    // truncated; a freshly made file is empty already.
    if (!keepPlain(fd, true, error) || (how == aPlainWrite::Truncate && !fresh && ::ftruncate(fd, 0) != 0)) {
        // keepPlain has already set a kind when it refused, so only an ftruncate failure leaves
        // None and needs errno here.
        if (error && error->kind == aPlainFileError::None) {
            failErrno(error, errno);
        }
        ::close(fd);
        return -1;
    }
    if (made) {
        *made = fresh;
    }
    return fd;
}

std::FILE* a_openPlainWrite(const std::string& path, aPlainWrite how, aPlainFileError* error, bool* made) {
    const int fd = a_openPlainDescriptor(path, how, 0666, error, made);
    if (fd < 0) {
        return nullptr;
    }
    // Every mode starts at the end. Append uses "a+" so each write goes to the end; the others use
    // "r+" so the stream neither creates nor truncates again.
    if (::lseek(fd, 0, SEEK_END) < 0) {
        failErrno(error, errno);
        ::close(fd);
        return nullptr;
    }
    return streamOf(fd, how == aPlainWrite::Append ? "a+" : "r+", error);
}

bool a_emptyPlain(std::FILE* file) {
    // The stream is flushed first so that buffered bytes are not written after the truncate;
    // rewind then resets its position and error flags.
    if (!file || std::fflush(file) != 0 || ::ftruncate(::fileno(file), 0) != 0) {
        return false;
    }
    std::rewind(file);
    return true;
}

bool a_setOwnMode(std::FILE* file, unsigned mode) {
    // The file is checked again at the moment of the change, with no error reported.
    return file && isOwnPlain(::fileno(file), true, nullptr) && ::fchmod(::fileno(file), mode_t(mode)) == 0;
}

aPathKind a_followedKind(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return aPathKind::Missing;
    }
    if (S_ISDIR(st.st_mode)) {
        return aPathKind::Folder;
    }
    return S_ISREG(st.st_mode) ? aPathKind::Plain : aPathKind::Other;
}

bool a_isWritableFolder(const std::string& path) {
    return a_followedKind(path) == aPathKind::Folder && ::access(path.c_str(), W_OK) == 0;
}

std::string a_executablePath() {
    std::vector<char> buf(4096);
    // readlink writes no terminating null, so the string is built from its returned length; zero
    // or a failure gives "".
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    return n <= 0 ? std::string() : std::string(buf.data(), static_cast<size_t>(n));
}

bool a_folderNames(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    // An empty folder means the current one.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) {
        return false;
    }
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    return true;
}

int a_makeFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

bool a_removeName(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

int a_renameNoReplace(const std::string& from, const std::string& to) {
    // RENAME_NOREPLACE checks and renames in one step. EINVAL or ENOSYS means it is unsupported
    // and falls through to an lstat check before a plain rename.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // The file system cannot rename without replacing: look first.
    struct stat there;
    if (::lstat(to.c_str(), &there) == 0) {
        return EEXIST;
    }
    // Only a missing target lets the rename go ahead; ENAMETOOLONG is returned instead.
    if (errno == ENAMETOOLONG) {
        return errno;
    }
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int a_writeNewSynced(const std::string& path, const void* data, size_t size, bool privateMode) {
    // O_EXCL with O_NOFOLLOW refuses any existing name, a link included. The permissions are 0600,
    // or 0666 less the umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                          privateMode ? 0600 : 0666);
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    const char* p = static_cast<const char*>(data);
    while (size > 0 && error == 0) {
        // A null data pointer with bytes still to write counts as a failed write.
        const ssize_t n = p ? ::write(fd, p, size) : -1;
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // EINTR retries the write, and a zero-byte write becomes EIO so the loop cannot spin.
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    // fsync runs only after every byte is written; an error from close counts as a failure too.
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    // On any failure the partly written file is unlinked.
    if (error != 0) {
        ::unlink(path.c_str());
    }
    return error;
}

void a_syncFolder(const std::string& folder) {
    // An fsync on the folder's descriptor flushes the names created or renamed in it; failures are
    // ignored.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

unsigned long a_processId() {
    return static_cast<unsigned long>(::getpid());
}

int a_readNoWaitFlags() {
    return O_RDONLY | O_NONBLOCK;
}

long long a_plainDescriptorSize(int fd) {
    struct stat st;
    // A failed fstat, or anything that is not a plain file, gives -1.
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1;
}
