#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io/directory.h"
#include "io/file_access.h"
#include "io/file_handle.h"
#include "io/file_identity.h"

// The calls under directory and fileHandle, on the raw handles those hold:
// each platform supplies the real one, with every guarantee the two classes
// promise; tests select a double so that the code above meets faults the
// real system seldom gives. Open files are C runtime descriptors, directories
// a platform handle, -1 for none, as fileHandle and directory hold them.
class fileSystem {
public:
    virtual ~fileSystem() = default;

    // An open file: see fileHandle for each.
    virtual long long readSome(int file, char* buffer, std::size_t size) = 0;
    virtual long long readAt(int file, std::uint64_t offset, char* buffer, std::size_t size) = 0;
    virtual bool writeAll(int file, const char* data, std::size_t size) = 0;
    virtual bool seek(int file, std::uint64_t offset) = 0;
    virtual std::uint64_t dataFrom(int file, std::uint64_t offset) = 0;
    virtual std::int64_t position(int file) = 0;
    virtual bool cutAt(int file, std::uint64_t length) = 0;
    virtual std::optional<fileIdentity> identity(int file) = 0;
    virtual unsigned permissionBits(int file) = 0;
    virtual std::int64_t size(int file) = 0;
    virtual bool flushToDisk(int file) = 0;
    // Starts writing the file's data out without waiting, so that the
    // flushes of a batch overlap; a hint, which may do nothing.
    virtual void startFlush(int /*file*/) {}
    // Windows refuses a reader a file that another handle may write or
    // remove: while other programs read it, the file is held for reading
    // alone, then taken back as it was. Nothing to do elsewhere.
    virtual bool holdForReadersOnly(int /*file*/) { return true; }
    virtual bool holdForWriting(int /*file*/) { return true; }
    // Waits until the file's data, and its length, are on disk.
    virtual bool flushDataToDisk(int file) { return flushToDisk(file); }
    virtual bool stoppedAtEndOfFileMark(int file, std::uint64_t bytesRead) = 0;
    virtual bool readAsStoredFrom(int file, std::uint64_t offset) = 0;
    virtual bool close(int file) = 0;
    // Its owner, group and permission bits; none on Windows.
    virtual std::optional<fileAccess> access(int file) = 0;
    virtual bool setPermissionBits(int file, unsigned mode) = 0;
    // Its access list where it is protected from inheriting its directory's
    // (Windows), as bytes to give another file; empty otherwise.
    virtual std::string protectedAccessList(int file) = 0;
    virtual bool takeAccessList(int file, const std::string& list) = 0;
    // The system's reason why the last read or listing that failed did fail,
    // as its own text ("Input/output error").
    virtual std::string lastFailure() = 0;

    // A directory held: see directory for each. A handle given out is
    // checked by directoryIdentity, and closed when that finds no directory.
    virtual std::intptr_t openDirectory(const std::string& path) = 0;
    virtual std::optional<fileIdentity> directoryIdentity(std::intptr_t at) = 0;
    virtual void closeDirectory(std::intptr_t at) = 0;
    virtual bool list(std::intptr_t at, std::vector<directoryEntry>& entries) = 0;
    virtual std::intptr_t subdirectory(std::intptr_t at, const std::string& name) = 0;
    virtual std::intptr_t linkedDirectory(std::intptr_t at, const std::string& name) = 0;
    virtual std::intptr_t makeSubdirectory(std::intptr_t at, const std::string& name,
                                           unsigned mode) = 0;
    virtual unsigned directoryPermissionBits(std::intptr_t at) = 0;
    virtual bool liesWithin(std::intptr_t at, const fileIdentity& own,
                            const fileIdentity& ancestor) = 0;
    virtual fileHandle openForReading(std::intptr_t at, const std::string& name, readable accepted,
                                      bool asText) = 0;
    virtual nameHolds inspect(std::intptr_t at, const std::string& name,
                              fileIdentity* identity) = 0;
    virtual fileHandle openExisting(std::intptr_t at, const std::string& name) = 0;
    virtual writeOpening openForWriting(std::intptr_t at, const std::string& name,
                                        unsigned newFileMode, const fileIdentity* keep) = 0;
    virtual bool mayWrite(std::intptr_t at, const std::string& name) = 0;
    virtual fileHandle createExclusive(std::intptr_t at, const std::string& name, unsigned mode,
                                       bool& nameTaken) = 0;
    // From the open file from to the open file to: never through a name,
    // which may hold another file by then.
    virtual void copyModeAndOwner(int from, int to) = 0;
    virtual bool replace(std::intptr_t at, const fileHandle& file, const std::string& from,
                         const std::string& to) = 0;
    virtual void removeIfUnused(std::intptr_t at, const std::string& name) = 0;
    virtual void remove(std::intptr_t at, const std::string& name) = 0;
    virtual void removeOpen(std::intptr_t at, const fileHandle& file, const std::string& name) = 0;
    virtual std::intptr_t duplicateDirectory(std::intptr_t at) = 0;
    virtual bool flushDirectory(std::intptr_t at) = 0;
    // Everything written on the file system that holds the directory, data
    // and names, waited for at once; false where the system cannot.
    virtual bool flushFileSystem(std::intptr_t /*at*/) { return false; }
    virtual bool replaceClosed(std::intptr_t at, const std::string& from, const std::string& to,
                               const fileIdentity& expected) = 0;

    // By path: see io/paths.h and io/private_directory.h.
    virtual fileHandle openPathForReading(const std::string& path, readable accepted) = 0;
    virtual std::optional<fileIdentity> identifyPath(const std::string& path) = 0;
    virtual std::optional<std::string> linkText(const std::string& path) = 0;
    virtual fileHandle openStandardInput() = 0;
    virtual std::string makePrivateDirectory() = 0;

    // Accounts: see io/file_access.h.
    virtual std::vector<std::uint32_t> groupsOf(std::uint32_t account) = 0;
    virtual std::uint32_t runningAccount() = 0;
    virtual unsigned creationMask() = 0;
    // Removes what makePrivateDirectory made, once the files in it are gone.
    virtual void removePrivateDirectory(const std::string& path) = 0;
};

// The system files are reached through: the platform's own unless a test has
// selected another. Every handle must be closed by the system that opened it.
fileSystem& activeFileSystem();
// Selects replacement (the platform's own when null); returns what was
// selected before, null standing for the platform's own.
fileSystem* selectFileSystem(fileSystem* replacement);
// The platform's own system, defined beside each platform's calls.
fileSystem& platformFileSystem();

// The active system's lastFailure.
std::string lastFailureText();

// The order in which a directory's names are handed out where the system
// keeps them in no order of its own, the same on every platform.
bool namesInListingOrder(const std::string& a, const std::string& b);
