/*
 * Wraps a platform directory handle: each operation hands the handle, and for liesWithin the
 * identities, to activeFileSystem(), which does the work. The private constructor takes an opened
 * handle, -1 meaning none, and keeps it only when its identity can be read, so every open
 * directory has an identity. A move hands the handle over and leaves -1 behind, so each handle is
 * closed once, by the destructor or by an assignment that replaces it.
 */
#include "io/directory.h"

#include "io/file_system.h"

// A handle whose identity cannot be had is no directory to hold.
directory::directory(std::intptr_t opened) : handle(opened) {
    if (handle == -1) {
        return;
    }
    // When the identity cannot be read, the handle is closed here and the result is not open,
    // since liesWithin and the other checks by identity could not work with it.
    if (const std::optional<fileIdentity> known = activeFileSystem().directoryIdentity(handle)) {
        id = *known;
    } else {
        activeFileSystem().closeDirectory(handle);
        handle = -1;
    }
}

// Like every method that yields a directory, this one goes through the constructor, so a handle
// whose identity cannot be read also gives a closed result.
directory directory::open(const std::string& path) {
    return directory(activeFileSystem().openDirectory(path));
}

// The source is left at -1 so that its destructor closes nothing; the identity is copied as well.
directory::directory(directory&& other) noexcept : handle(other.handle), id(other.id) {
    other.handle = -1;
}

directory& directory::operator=(directory&& other) noexcept {
    // Without this guard, a self-move would close its own handle and then keep the closed value.
    if (this != &other) {
        // The handle held until now is closed before the new one is taken, or it would be lost
        // still open.
        if (handle != -1) {
            activeFileSystem().closeDirectory(handle);
        }
        handle = other.handle;
        id = other.id;
        other.handle = -1;
    }
    return *this;
}

directory::~directory() {
    if (handle != -1) {
        activeFileSystem().closeDirectory(handle);
    }
}

bool directory::isOpen() const {
    return handle != -1;
}

bool directory::list(std::vector<directoryEntry>& entries) const {
    return activeFileSystem().list(handle, entries);
}

directory directory::subdirectory(const std::string& name) const {
    return directory(activeFileSystem().subdirectory(handle, name));
}

directory directory::linkedDirectory(const std::string& name) const {
    return directory(activeFileSystem().linkedDirectory(handle, name));
}

directory directory::makeSubdirectory(const std::string& name, unsigned mode) const {
    // The result is opened through the constructor whether the name was made here or already held
    // a directory.
    return directory(activeFileSystem().makeSubdirectory(handle, name, mode));
}

unsigned directory::permissionBits() const {
    return activeFileSystem().directoryPermissionBits(handle);
}

bool directory::liesWithin(const directory& ancestor) const {
    // Only this directory's handle is used: the ancestor is matched by its identity alone.
    return activeFileSystem().liesWithin(handle, id, ancestor.id);
}

fileHandle directory::openForReading(const std::string& name, readable accepted,
                                     bool asText) const {
    return activeFileSystem().openForReading(handle, name, accepted, asText);
}

nameHolds directory::inspect(const std::string& name, fileIdentity* identity) const {
    return activeFileSystem().inspect(handle, name, identity);
}

fileHandle directory::openExisting(const std::string& name) const {
    return activeFileSystem().openExisting(handle, name);
}

writeOpening directory::openForWriting(const std::string& name, unsigned newFileMode,
                                       const fileIdentity* keep) const {
    return activeFileSystem().openForWriting(handle, name, newFileMode, keep);
}

bool directory::mayWrite(const std::string& name) const {
    return activeFileSystem().mayWrite(handle, name);
}

fileHandle directory::createExclusive(const std::string& name, unsigned mode,
                                      bool& nameTaken) const {
    return activeFileSystem().createExclusive(handle, name, mode, nameTaken);
}

bool directory::replace(const fileHandle& file, const std::string& from,
                        const std::string& to) const {
    return activeFileSystem().replace(handle, file, from, to);
}

void directory::removeIfUnused(const std::string& name) const {
    activeFileSystem().removeIfUnused(handle, name);
}

void directory::remove(const std::string& name) const {
    activeFileSystem().remove(handle, name);
}

void directory::removeOpen(const fileHandle& file, const std::string& name) const {
    activeFileSystem().removeOpen(handle, file, name);
}

directory directory::duplicate() const {
    // The new handle goes through the constructor, so its identity is read again and a failure
    // yields a closed directory.
    return directory(activeFileSystem().duplicateDirectory(handle));
}

bool directory::flushToDisk() const {
    return activeFileSystem().flushDirectory(handle);
}

bool directory::flushFileSystem() const {
    return activeFileSystem().flushFileSystem(handle);
}

bool directory::replaceClosed(const std::string& from, const std::string& to,
                              const fileIdentity& expected) const {
    return activeFileSystem().replaceClosed(handle, from, to, expected);
}
