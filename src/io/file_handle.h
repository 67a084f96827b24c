#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "io/file_access.h"
#include "io/file_identity.h"

// An open file that closes itself: a descriptor on POSIX, a C runtime
// descriptor over a file handle on Windows. Every file of the program is
// opened as one, by a directory (io/directory.h) or by path (io/paths.h).
class fileHandle {
public:
    fileHandle() = default;
    explicit fileHandle(int descriptor) : descriptor(descriptor) {}
    // A file whose status was read as it was opened: its identity cannot
    // change while it is open, and its permission bits are taken as they
    // were then, so neither is asked again. Its access and size as opened
    // are kept for those who ask for them so.
    fileHandle(int descriptor, const fileIdentity& identity, const fileAccess& access,
               std::int64_t size)
        : descriptor(descriptor), known(identity), knownAccess(access), knownSize(size) {}
    fileHandle(fileHandle&& other) noexcept
        : known(other.known), knownAccess(other.knownAccess), knownSize(other.knownSize) {
        descriptor = other.release();
    }
    fileHandle& operator=(fileHandle&& other) noexcept;
    fileHandle(const fileHandle&) = delete;
    fileHandle& operator=(const fileHandle&) = delete;
    ~fileHandle();

    bool isOpen() const { return descriptor >= 0; }
    int get() const { return descriptor; }
    int release() {
        const int held = descriptor;
        descriptor = -1;
        known.reset();
        return held;
    }

    // Bytes read, 0 at the end, -1 on a read error.
    long long readSome(char* buffer, std::size_t size) const;
    // The same at an offset, leaving the position alone.
    long long readAt(std::uint64_t offset, char* buffer, std::size_t size) const;
    // Reads until size bytes have come or the file ends; the bytes read, or -1.
    long long readFull(std::uint64_t offset, char* buffer, std::size_t size) const;
    // False when not every byte could be written.
    bool writeAll(const char* data, std::size_t size) const;
    bool seek(std::uint64_t offset) const;
    // Where the first byte the file really holds at or after offset lies: a
    // hole of a sparse file reads as zeros that take no room. The file's end
    // when only a hole follows; offset itself where the system cannot tell.
    // The position stays where it was.
    std::uint64_t dataFrom(std::uint64_t offset) const;
    // Where the next write goes; -1 when it cannot be had.
    std::int64_t position() const;
    // Ends the file at length.
    bool cutAt(std::uint64_t length) const;
    std::optional<fileIdentity> identity() const;
    // The permission bits a new output takes from this file as its template:
    // never the set-ID or sticky bits, which would let someone else's
    // template make a program that runs as this account.
    unsigned permissionBits() const;
    // Asked of the file as it is now, through this handle; none where the
    // system keeps no such bits (Windows) or cannot tell.
    std::optional<fileAccess> access() const;
    // The same as the status read at opening told, where it was read; a
    // file just opened needs no system call for it.
    std::optional<fileAccess> accessAsOpened() const;
    bool setPermissionBits(unsigned mode) const;
    // Takes the permission bits, owner and group (on Windows the attributes
    // and security) of the open file old, as far as the process may set them.
    void takeModeAndOwnerOf(const fileHandle& old) const;
    // See fileSystem::protectedAccessList.
    std::string protectedAccessList() const;
    bool takeAccessList(const std::string& list) const;
    // -1 when it cannot be had.
    std::int64_t size() const;
    // The size the status read at opening told, where it was read.
    std::int64_t sizeAsOpened() const;
    bool flushToDisk() const;
    // While other programs are to read the file, it is held for reading
    // alone; then taken back (see fileSystem::holdForReadersOnly).
    bool holdForReadersOnly() const;
    bool holdForWriting() const;
    // Starts writing the data out; flushDataToDisk then waits for it.
    void startFlush() const;
    bool flushDataToDisk() const;
    // Whether reading reached its end early, at a Ctrl-Z (0x1A) byte before
    // the last byte of a regular file: text mode on Windows takes that byte
    // for the end of the file, and the rest is lost. bytesRead is what
    // readSome gave in all. A Ctrl-Z as the last byte is the old end-of-file
    // mark and counts as the end. Moves the position: for use once reading
    // is done. Always false where files are read as bytes.
    bool stoppedAtEndOfFileMark(std::uint64_t bytesRead) const;
    // Reads on from offset with no translation (text mode on Windows),
    // whatever was read before; false when the file cannot be read from there.
    bool readAsStoredFrom(std::uint64_t offset) const;
    // False when closing reports an error (a delayed write failure).
    bool close();

private:
    std::optional<fileIdentity> askIdentity() const;

    int descriptor = -1;
    std::optional<fileIdentity> known;
    fileAccess knownAccess;
    std::int64_t knownSize = -1;
};
