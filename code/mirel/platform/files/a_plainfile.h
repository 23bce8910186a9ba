#pragma once
// Plain files of the disk, opened the one safe way. A pipe or a device never
// makes an open wait (every open is made without waiting, then the kind of
// what was opened is checked) and is refused like a folder; a name that is a
// symbolic link, or a file with more than one link (a hard link: its other
// names are someone else's), is never written through. What was refused and
// why comes back in an aPlainFileError; nothing here logs.

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// What lies at a path itself (a link is not followed). When Missing, error
// gets the reason (ENOENT or ENOTDIR when nothing can lie there, another
// number when the path cannot be looked at).
enum class aPathKind { Missing, Plain, Folder, Link, Other };
aPathKind a_pathKind(const std::string& path, int* error = nullptr);
// Which entry lies at the path itself (device and inode), "" when none: the
// same text again means the same entry is still there.
std::string a_pathIdentity(const std::string& path);

struct aPlainFileError {
    enum Kind {
        None,
        Missing,
        Exists,
        Link,     // a symbolic link
        NotPlain, // a folder, a pipe, a socket, a device
        Shared,   // a plain file with more than one link
        ReadOnly, // a plain file the program may not write (another user's)
        TooLarge,
        System
    };
    Kind kind = None;
    std::string reason; // the system's words ("Permission denied", "not a plain file")

    // What lies at the name is not the program's own file to write in place:
    // it is to be kept aside (renamed) rather than written, and a fresh file
    // made. The one rule for every name the program writes in place.
    bool notOwn() const { return kind == Link || kind == NotPlain || kind == Shared || kind == ReadOnly; }
};

// Opens a plain file for reading (a link at the name is followed: reading
// through it harms nothing); a stream to close with std::fclose, or null.
std::FILE* a_openPlainRead(const std::string& path, aPlainFileError* error = nullptr);

// Reads a whole plain file of at most maxSize bytes; false (error set) when
// it is missing, is no plain file or is larger.
bool a_readPlain(const std::string& path, size_t maxSize, std::string& out, aPlainFileError* error = nullptr);

enum class aPlainWrite {
    Append,   // kept as it is, written at its end; made when missing
    Truncate, // emptied once known to be a plain file; made when missing
    New,      // only made afresh: anything at the name (file, link, pipe) is Exists
};
// Opens a plain file for writing (and reading), made with the permissions
// 0666 less the umask; made is set when this open made it. A link at the
// name is refused (Link), so is anything that is not a plain file (NotPlain:
// a folder and a socket too), a file with more than one link (Shared) and a
// file the program may not write (ReadOnly). The stream is positioned at the
// end.
std::FILE* a_openPlainWrite(const std::string& path, aPlainWrite how, aPlainFileError* error = nullptr,
                            bool* made = nullptr);
// The same open as a descriptor, for the platform's own units, made with the
// permissions given less the umask and positioned at the start; -1 when refused.
int a_openPlainDescriptor(const std::string& path, aPlainWrite how, unsigned mode,
                          aPlainFileError* error = nullptr, bool* made = nullptr);

// Empties an open plain file and rewinds it; false when that fails.
bool a_emptyPlain(std::FILE* file);

// Sets the permissions of the open file, only while it is a plain file of one
// link (never another's); false otherwise or on failure. Meant for a file the
// program made.
bool a_setOwnMode(std::FILE* file, unsigned mode);

// The system's words for an error number.
std::string a_systemReason(int error);

// ---- folders and names ----

// What lies at a path once links are followed (never Link).
aPathKind a_followedKind(const std::string& path);
// A folder the user may write in.
bool a_isWritableFolder(const std::string& path);
// The running program's file, "" when unknown.
std::string a_executablePath();
// The names in a folder ("" for the current one; "." and ".." left out); false
// when it cannot be read.
bool a_folderNames(const std::string& folder, std::vector<std::string>& names);
// Makes one folder (0777 less the umask): 0 when made, else the error number
// (EEXIST when something lies there, ENOENT when its parent is missing).
int a_makeFolder(const std::string& path);
// Removes the name (a file, a link itself, a pipe; not a folder).
bool a_removeName(const std::string& path);
// Renames, never replacing anything at to: 0 when done, else the error
// number (EEXIST when to is taken).
int a_renameNoReplace(const std::string& from, const std::string& to);
// Makes a new file at the path (never through a link, never over anything:
// EEXIST), readable by the user alone when privateMode, writes the bytes and
// flushes them to the disk: 0 when all is there, else the error number (what
// was made is removed again).
int a_writeNewSynced(const std::string& path, const void* data, size_t size, bool privateMode);
// Flushes a folder's entries (a rename in it) to the disk; "" for the current one.
void a_syncFolder(const std::string& folder);
// This process's number.
unsigned long a_processId();
// The flags that open a file for reading without waiting (for libraries
// that take open flags).
int a_readNoWaitFlags();
// The size of the plain file open on the descriptor, -1 when it is no plain file.
long long a_plainDescriptorSize(int fd);
