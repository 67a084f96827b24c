/*
 * Forwards each operation on the held descriptor to whichever fileSystem is active, so a test's
 * double sees every call. Status read at opening (identity, access, size) is answered from the
 * stored fields while known is set. release clears known, so a moved-from or closed handle falls
 * back to asking the system. Moves carry the stored status along with the descriptor.
 */
#include "io/file_handle.h"

#include "io/file_system.h"

// The self-check matters: closing first would otherwise drop the very descriptor about to be
// taken. The fields are copied before other.release(), because release resets other.known.
fileHandle& fileHandle::operator=(fileHandle&& other) noexcept {
    if (this != &other) {
        close();
        known = other.known;
        knownAccess = other.knownAccess;
        knownSize = other.knownSize;
        descriptor = other.release();
    }
    return *this;
}

// A handle opened with its status never asks the system, since a file's identity cannot change
// while it is open.
std::optional<fileIdentity> fileHandle::identity() const {
    return known ? known : askIdentity();
}

fileHandle::~fileHandle() {
    close();
}

long long fileHandle::readSome(char* buffer, std::size_t size) const {
    return activeFileSystem().readSome(descriptor, buffer, size);
}

long long fileHandle::readAt(std::uint64_t offset, char* buffer, std::size_t size) const {
    return activeFileSystem().readAt(descriptor, offset, buffer, size);
}

// Example: asking 10 bytes where reads give 6, then 4, returns 10. A read of 0 at the end stops
// the loop and returns the shorter total. An error returns -1, and the bytes already read are not
// reported.
long long fileHandle::readFull(std::uint64_t offset, char* buffer, std::size_t size) const {
    // A read may give fewer bytes than asked for before the end, so one read
    // is not enough to compare files piece by piece.
    std::size_t total = 0;
    while (total < size) {
        const long long count = readAt(offset + total, buffer + total, size - total);
        if (count < 0) {
            return -1;
        }
        if (count == 0) {
            break;
        }
        total += static_cast<std::size_t>(count);
    }
    return static_cast<long long>(total);
}

bool fileHandle::writeAll(const char* data, std::size_t size) const {
    return activeFileSystem().writeAll(descriptor, data, size);
}

bool fileHandle::seek(std::uint64_t offset) const {
    return activeFileSystem().seek(descriptor, offset);
}

std::uint64_t fileHandle::dataFrom(std::uint64_t offset) const {
    return activeFileSystem().dataFrom(descriptor, offset);
}

std::int64_t fileHandle::position() const {
    return activeFileSystem().position(descriptor);
}

bool fileHandle::cutAt(std::uint64_t length) const {
    return activeFileSystem().cutAt(descriptor, length);
}

std::optional<fileIdentity> fileHandle::askIdentity() const {
    return activeFileSystem().identity(descriptor);
}

// Falls back to the system once known is cleared, for example by release.
unsigned fileHandle::permissionBits() const {
    return known ? knownAccess.mode : activeFileSystem().permissionBits(descriptor);
}

std::optional<fileAccess> fileHandle::access() const {
    return activeFileSystem().access(descriptor);
}

std::optional<fileAccess> fileHandle::accessAsOpened() const {
    return known ? knownAccess : access();
}

bool fileHandle::setPermissionBits(unsigned mode) const {
    return activeFileSystem().setPermissionBits(descriptor, mode);
}

std::string fileHandle::protectedAccessList() const {
    return activeFileSystem().protectedAccessList(descriptor);
}

bool fileHandle::takeAccessList(const std::string& list) const {
    return activeFileSystem().takeAccessList(descriptor, list);
}

std::int64_t fileHandle::size() const {
    return activeFileSystem().size(descriptor);
}

std::int64_t fileHandle::sizeAsOpened() const {
    return known ? knownSize : size();
}

bool fileHandle::flushToDisk() const {
    return activeFileSystem().flushToDisk(descriptor);
}

bool fileHandle::readAsStoredFrom(std::uint64_t offset) const {
    return activeFileSystem().readAsStoredFrom(descriptor, offset);
}

// Works from old's descriptor, never its name, so it cannot reach a file swapped in since.
void fileHandle::takeModeAndOwnerOf(const fileHandle& old) const {
    activeFileSystem().copyModeAndOwner(old.descriptor, descriptor);
}

bool fileHandle::holdForReadersOnly() const {
    return activeFileSystem().holdForReadersOnly(descriptor);
}

bool fileHandle::holdForWriting() const {
    return activeFileSystem().holdForWriting(descriptor);
}

void fileHandle::startFlush() const {
    activeFileSystem().startFlush(descriptor);
}

bool fileHandle::flushDataToDisk() const {
    return activeFileSystem().flushDataToDisk(descriptor);
}

bool fileHandle::stoppedAtEndOfFileMark(std::uint64_t bytesRead) const {
    return activeFileSystem().stoppedAtEndOfFileMark(descriptor, bytesRead);
}

// A handle with no descriptor counts as closed without error. release sets -1 before the system
// close runs, so the destructor never closes the same descriptor twice, even when this close
// fails.
bool fileHandle::close() {
    return descriptor < 0 || activeFileSystem().close(release());
}
