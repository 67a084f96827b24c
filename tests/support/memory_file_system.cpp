/*
 * Stands in for the program's file system seam: the constructor installs the object through
 * selectFileSystem and the destructor puts back the one it replaced, so a test's calls reach a
 * tree of shared nodes rooted at root. Paths are split on '/', resolved by walk, and set up
 * through parentOf and place; directory handles map to nodes in directories, and descriptors map
 * to an open node plus a position in files. A node stays alive while any entry, open descriptor or
 * held directory points at it, and storedBytes sums the live regular files through weak pointers.
 * Faults armed on a node fire in readAt, list and close.
 */
#include "support/memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace {

// As the system bounds the links it follows in one lookup.
constexpr int linkHops = 40;

// Splits on '/' and drops empty pieces, so "/a//b/" gives {"a", "b"} and "" or "/" gives none;
// find's npos is clamped to the size so the last piece ends there, and end + 1 then passes the
// size and stops the loop.
std::vector<std::string> namesOf(const std::string& path) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        if (end > at) {
            names.push_back(path.substr(at, end - at));
        }
        at = end + 1;
    }
    return names;
}

// Only a single name that cannot climb or descend passes, which is why child, replace and remove
// refuse ".", ".." and anything holding '/'.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

bool memoryFileSystem::listingOrder::operator()(const std::string& a, const std::string& b) const {
    return namesInListingOrder(a, b);
}

// The root is its own parent, so ".." at the root stays there and liesWithin knows where to stop;
// it is made before the object is installed as the system.
memoryFileSystem::memoryFileSystem() : previous(nullptr) {
    root = make(node::kind::directory, 0755);
    root->parent = root.get();
    previous = selectFileSystem(this);
}

memoryFileSystem::~memoryFileSystem() {
    selectFileSystem(previous);
}

// Numbers start at 2 and only grow, so every node made, including each standard input, gets an
// identity no other node has had.
memoryFileSystem::nodePointer memoryFileSystem::make(node::kind type, unsigned mode) {
    auto made = std::make_shared<node>();
    made->type = type;
    made->number = nextNumber++;
    made->mode = mode;
    this->made.push_back(made);
    return made;
}

memoryFileSystem::nodePointer memoryFileSystem::makeIn(const nodePointer& in, unsigned mode) {
    // With the umask 022, a request for 0666 gives 0644; special bits above 07777 are dropped, and
    // the owner stays 0.
    nodePointer file = make(node::kind::regularFile, mode & ~umask & 07777);
    if ((in->mode & 02000) != 0) {
        file->group = in->group;
    }
    return file;
}

// --- setting up and looking

void memoryFileSystem::setOwner(const std::string& path, std::uint32_t owner, std::uint32_t group) {
    // Links are followed, so owner and group land on the target, not on the link.
    const nodePointer found = resolve(path, true);
    found->owner = owner;
    found->group = group;
}

void memoryFileSystem::setMode(const std::string& path, unsigned mode) {
    resolve(path, true)->mode = mode;
}

std::optional<fileAccess> memoryFileSystem::accessOf(const std::string& path) const {
    const nodePointer found = resolve(path, true);
    if (!found) {
        return std::nullopt;
    }
    // Only the permission bits are reported; set-user-ID, set-group-ID and sticky bits are not.
    return fileAccess{found->owner, found->group, found->mode & 0777};
}

std::vector<std::uint32_t> memoryFileSystem::groupsOf(std::uint32_t account) {
    const auto found = accountGroups.find(account);
    // An account with no groups set is taken to be in group 0 only.
    return found != accountGroups.end() ? found->second : std::vector<std::uint32_t>{0};
}

void memoryFileSystem::place(const nodePointer& in, const std::string& name,
                             const nodePointer& made) {
    // Only a directory records its parent, since walk and linkedDirectory climb from directories
    // alone.
    if (made->type == node::kind::directory) {
        made->parent = in.get();
    }
    // An entry already under the name is replaced, whatever its kind; the old node survives only
    // while something else still holds it.
    in->entries[name] = made;
}

memoryFileSystem::nodePointer memoryFileSystem::parentOf(const std::string& path,
                                                         std::string& last) {
    std::vector<std::string> names = namesOf(path);
    if (names.empty()) {
        return nullptr;
    }
    last = names.back();
    names.pop_back();
    nodePointer at = root;
    for (const std::string& name : names) {
        int hops = 0;
        // Each name is walked alone with links followed, so a link to a directory serves as a
        // directory on the way; a name that leads nowhere is made as a 0755 directory.
        nodePointer next = walk(at, name, true, hops);
        if (!next) {
            next = make(node::kind::directory, 0755);
            place(at, name, next);
        }
        // A name on the way that is a regular file, FIFO or link to one ends the lookup with no
        // directory.
        if (next->type != node::kind::directory) {
            return nullptr;
        }
        at = next;
    }
    return at;
}

void memoryFileSystem::makeDirectory(const std::string& path) {
    std::string name;
    const nodePointer in = parentOf(path, name);
    // An existing name is left as it is, even when it is no directory.
    if (in && in->entries.count(name) == 0) {
        place(in, name, make(node::kind::directory, 0755));
    }
}

void memoryFileSystem::writeFile(const std::string& path, std::string_view bytes, unsigned mode) {
    std::string name;
    // A name that is already there, of any kind, is replaced by a new file with a new identity.
    if (const nodePointer in = parentOf(path, name)) {
        const nodePointer made = make(node::kind::regularFile, mode);
        made->bytes = bytes;
        place(in, name, made);
    }
}

void memoryFileSystem::makeLink(const std::string& path, const std::string& target) {
    std::string name;
    if (const nodePointer in = parentOf(path, name)) {
        const nodePointer made = make(node::kind::symbolicLink, 0777);
        made->bytes = target;
        place(in, name, made);
    }
}

void memoryFileSystem::makeFifo(const std::string& path) {
    std::string name;
    if (const nodePointer in = parentOf(path, name)) {
        place(in, name, make(node::kind::fifo, 0644));
    }
}

void memoryFileSystem::setStandardInput(std::string_view bytes) {
    standardInput = bytes;
}

std::optional<std::string> memoryFileSystem::contents(const std::string& path) const {
    const nodePointer found = resolve(path, true);
    if (!found || found->type != node::kind::regularFile) {
        return std::nullopt;
    }
    return found->bytes;
}

std::vector<std::string> memoryFileSystem::names(const std::string& path) const {
    std::vector<std::string> names;
    if (const nodePointer found = resolve(path, true)) {
        // A path to anything but a directory has no entries and gives an empty list.
        for (const auto& entry : found->entries) {
            names.push_back(entry.first);
        }
    }
    return names;
}

void memoryFileSystem::failRead(const std::string& path, int nth) {
    if (const nodePointer found = resolve(path, true)) {
        // The count goes down on each read; with nth 2 the first read leaves 1 and passes, the
        // second reaches 0 and fails, and later reads find 0 and are left alone. An nth of 0 or
        // less arms nothing.
        found->readsToFault = nth;
    }
}

void memoryFileSystem::onRead(const std::string& path, int nth, std::function<void()> action) {
    if (const nodePointer found = resolve(path, true)) {
        found->readsToAction = nth;
        found->readAction = std::move(action);
    }
}

void memoryFileSystem::markHole(const std::string& path, std::uint64_t from, std::uint64_t to) {
    if (const nodePointer found = resolve(path, true)) {
        found->holeFrom = from;
        found->holeTo = to;
    }
}

void memoryFileSystem::failListing(const std::string& path, std::size_t afterEntries) {
    if (const nodePointer found = resolve(path, true)) {
        found->listingFault = afterEntries;
    }
}

void memoryFileSystem::failClose(const std::string& path) {
    if (const nodePointer found = resolve(path, true)) {
        found->closeFails = true;
    }
}

// --- lookups

memoryFileSystem::nodePointer memoryFileSystem::walk(const nodePointer& from,
                                                     const std::string& path, bool followLast,
                                                     int& hops) const {
    // Only a path beginning with '/' restarts at the root; any other is taken from the directory
    // given.
    nodePointer at = !path.empty() && path[0] == '/' ? root : from;
    const std::vector<std::string> names = namesOf(path);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The check comes before each name, so a name after a regular file, FIFO or unfollowed
        // link leads nowhere.
        if (at->type != node::kind::directory) {
            return nullptr;
        }
        if (names[i] == ".") {
            continue;
        }
        if (names[i] == "..") {
            // The parent is held as a plain pointer; shared_from_this gives back the owning
            // pointer that the rest of the walk needs.
            at = at->parent->shared_from_this();
            continue;
        }
        const auto found = at->entries.find(names[i]);
        if (found == at->entries.end()) {
            return nullptr;
        }
        nodePointer next = found->second;
        // A link is followed when it is not the last name, or when followLast asks for it; a last
        // link not followed is returned as the link node itself.
        if (next->type == node::kind::symbolicLink && (followLast || i + 1 < names.size())) {
            // hops is shared across the recursion, so a link that leads to itself fails on its
            // 41st hop instead of looping.
            if (++hops > linkHops) {
                return nullptr;
            }
            // The link's text is walked from the directory that holds the link, or from the root
            // where the text begins with '/'.
            next = walk(at, next->bytes, true, hops);
            if (!next) {
                return nullptr;
            }
        }
        at = next;
    }
    return at;
}

memoryFileSystem::nodePointer memoryFileSystem::resolve(const std::string& path,
                                                        bool followLast) const {
    int hops = 0;
    // A relative path starts at the root, as the class says; an empty one leads nowhere.
    return path.empty() ? nullptr : walk(root, path, followLast, hops);
}

memoryFileSystem::nodePointer memoryFileSystem::heldDirectory(std::intptr_t at) const {
    const auto found = directories.find(at);
    return found != directories.end() ? found->second : nullptr;
}

memoryFileSystem::nodePointer memoryFileSystem::child(std::intptr_t at, const std::string& name,
                                                      bool follow) const {
    const nodePointer in = heldDirectory(at);
    int hops = 0;
    // Only a plain name in a directory that is still held is looked up; anything else leads
    // nowhere.
    return in && isPlainName(name) ? walk(in, name, follow, hops) : nullptr;
}

memoryFileSystem::openFile* memoryFileSystem::opened(int file) {
    const auto found = files.find(file);
    return found != files.end() ? &found->second : nullptr;
}

int memoryFileSystem::openDescriptor(const nodePointer& file) {
    files[nextDescriptor] = openFile{file, 0};
    // Descriptors start at 100 and are never reused, so a closed one stays unknown to opened.
    return nextDescriptor++;
}

// As the system's files come: their identity, access and size read as they
// open.
fileHandle memoryFileSystem::handleOf(const nodePointer& file) {
    // The size is taken at open and does not follow later writes to the node.
    return fileHandle(openDescriptor(file), fileIdentity{volume, file->number},
                      fileAccess{file->owner, file->group, file->mode & 0777},
                      static_cast<std::int64_t>(file->bytes.size()));
}

std::intptr_t memoryFileSystem::holdDirectory(const nodePointer& found) {
    // An unknown path, a link not followed or a file gives -1 rather than a handle.
    if (!found || found->type != node::kind::directory) {
        return -1;
    }
    directories[nextDirectory] = found;
    return nextDirectory++;
}

std::uint64_t memoryFileSystem::storedBytes() const {
    std::uint64_t stored = 0;
    for (const auto& each : made) {
        // A node that no entry, descriptor or held directory holds any more has expired and counts
        // for nothing; a removed file still open, and each standard input while open, still count.
        if (const nodePointer live = each.lock(); live && live->type == node::kind::regularFile) {
            stored += live->bytes.size();
        }
    }
    return stored;
}

// --- open files

long long memoryFileSystem::readSome(int file, char* buffer, std::size_t size) {
    openFile* reading = opened(file);
    if (reading == nullptr) {
        return -1;
    }
    const long long count = readAt(file, reading->position, buffer, size);
    if (count > 0) {
        // A failed read returns -1 and a read at the end returns 0, so neither moves the position.
        reading->position += static_cast<std::uint64_t>(count);
    }
    return count;
}

long long memoryFileSystem::readAt(int file, std::uint64_t offset, char* buffer, std::size_t size) {
    openFile* reading = opened(file);
    if (reading == nullptr) {
        return -1;
    }
    node& read = *reading->file;
    // The action runs before the fault is checked, so one read can call it and then fail.
    if (read.readsToAction > 0 && --read.readsToAction == 0) {
        read.readAction();
    }
    if (read.readsToFault > 0 && --read.readsToFault == 0) {
        failure = faultText;
        return -1;
    }
    // A directory reads as an error; a link or FIFO reads as an immediate end of file, as does any
    // offset at or past the end.
    if (read.type == node::kind::directory) {
        return -1;
    }
    const std::string& bytes = read.bytes;
    // A hole is read from the bytes it stores; only dataFrom treats it as a hole.
    if (read.type != node::kind::regularFile || offset >= bytes.size()) {
        return 0;
    }
    const std::size_t count = std::min(size, bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, bytes.data() + offset, count);
    readBytes += count;
    return static_cast<long long>(count);
}

bool memoryFileSystem::writeAll(int file, const char* data, std::size_t size) {
    openFile* writing = opened(file);
    if (writing == nullptr || writing->file->type != node::kind::regularFile) {
        return false;
    }
    std::string& bytes = writing->file->bytes;
    // The file's own present size is part of stored, so only its growth is measured against the
    // room left; with the default space of all ones, room is never short.
    const std::uint64_t stored = storedBytes();
    const std::uint64_t room = space > stored ? space - stored : 0;
    // What fits: the file may grow by room at most.
    const std::uint64_t end = writing->position + size;
    const std::uint64_t growth = end > bytes.size() ? end - bytes.size() : 0;
    // For a 10-byte file at position 8 writing 6 bytes with 1 byte of room, end is 14 and growth
    // 4, so 3 bytes fit; the file grows to 11 and the write reports failure.
    const std::size_t fitting = growth <= room ? size
                                : growth - room >= size
                                    ? 0
                                    : size - static_cast<std::size_t>(growth - room);
    const std::size_t at = static_cast<std::size_t>(writing->position);
    if (at + fitting > bytes.size()) {
        bytes.resize(at + fitting);
    }
    std::memcpy(bytes.data() + at, data, fitting);
    writing->position += fitting;
    return fitting == size;
}

bool memoryFileSystem::seek(int file, std::uint64_t offset) {
    openFile* moved = opened(file);
    if (moved == nullptr) {
        return false;
    }
    // Any offset is accepted, even past the end, where reads then give 0.
    moved->position = offset;
    return true;
}

std::uint64_t memoryFileSystem::dataFrom(int file, std::uint64_t offset) {
    const openFile* asked = opened(file);
    if (asked == nullptr) {
        return offset;
    }
    const node& held = *asked->file;
    // Only an offset inside [holeFrom, holeTo) is moved, to holeTo; with no hole marked both are 0
    // and every offset comes back as it is.
    return offset >= held.holeFrom && offset < held.holeTo ? held.holeTo : offset;
}

std::int64_t memoryFileSystem::position(int file) {
    const openFile* asked = opened(file);
    return asked != nullptr ? static_cast<std::int64_t>(asked->position) : -1;
}

bool memoryFileSystem::cutAt(int file, std::uint64_t length) {
    openFile* cut = opened(file);
    if (cut == nullptr || cut->file->type != node::kind::regularFile) {
        return false;
    }
    cut->file->bytes.resize(static_cast<std::size_t>(length));
    return true;
}

std::optional<fileIdentity> memoryFileSystem::identity(int file) {
    const openFile* asked = opened(file);
    if (asked == nullptr) {
        return std::nullopt;
    }
    return fileIdentity{volume, asked->file->number};
}

unsigned memoryFileSystem::permissionBits(int file) {
    const openFile* asked = opened(file);
    // An unknown descriptor reports 0600 rather than an error.
    return asked != nullptr ? asked->file->mode & 0777 : 0600;
}

std::optional<fileAccess> memoryFileSystem::access(int file) {
    const openFile* asked = opened(file);
    if (asked == nullptr) {
        return std::nullopt;
    }
    return fileAccess{asked->file->owner, asked->file->group, asked->file->mode & 0777};
}

bool memoryFileSystem::setPermissionBits(int file, unsigned mode) {
    openFile* asked = opened(file);
    if (asked == nullptr || modeChangesFail) {
        return false;
    }
    // Special bits up to 07777 are kept, while permissionBits and access report only 0777 of them.
    asked->file->mode = mode & 07777;
    return true;
}

std::int64_t memoryFileSystem::size(int file) {
    const openFile* asked = opened(file);
    return asked != nullptr ? static_cast<std::int64_t>(asked->file->bytes.size()) : -1;
}

bool memoryFileSystem::flushToDisk(int file) {
    return opened(file) != nullptr && !flushesFail;
}

bool memoryFileSystem::stoppedAtEndOfFileMark(int /*file*/, std::uint64_t /*bytesRead*/) {
    return false;
}

bool memoryFileSystem::readAsStoredFrom(int file, std::uint64_t offset) {
    return seek(file, offset);
}

bool memoryFileSystem::close(int file) {
    const auto found = files.find(file);
    if (found == files.end()) {
        return false;
    }
    node& closed = *found->second.file;
    // The descriptor is gone even when failure is reported, and a lock from createExclusive held
    // by it is released, so removeIfUnused may take the file afterwards.
    files.erase(found);
    if (closed.lockedBy == file) {
        closed.lockedBy = -1;
    }
    const bool failed = closed.closeFails || closesFail;
    // closeFails is spent by one close, while failCloses makes every close fail from then on.
    closed.closeFails = false;
    return !failed;
}

// --- directories

std::intptr_t memoryFileSystem::openDirectory(const std::string& path) {
    return holdDirectory(resolve(path, true));
}

std::optional<fileIdentity> memoryFileSystem::directoryIdentity(std::intptr_t at) {
    const nodePointer held = heldDirectory(at);
    if (!held) {
        return std::nullopt;
    }
    return fileIdentity{volume, held->number};
}

void memoryFileSystem::closeDirectory(std::intptr_t at) {
    directories.erase(at);
}

bool memoryFileSystem::list(std::intptr_t at, std::vector<directoryEntry>& entries) {
    const nodePointer listed = heldDirectory(at);
    if (!listed) {
        return false;
    }
    std::size_t count = 0;
    // Entries come in listingOrder, the map's own order.
    for (const auto& [name, found] : listed->entries) {
        // The entries before the fault stay appended when listing fails; with a fault of 2 over
        // three names, two are listed and then it fails.
        if (count == listed->listingFault) {
            failure = faultText;
            return false;
        }
        ++count;
        directoryEntry entry{name, directoryEntry::kind::file};
        if (found->type == node::kind::directory) {
            entry.type = directoryEntry::kind::directory;
        } else if (found->type == node::kind::symbolicLink) {
            // A link is typed as leading to a directory only when its target is one; a broken
            // link, a link to a file and a FIFO are all plain files.
            const nodePointer target = child(at, name, true);
            if (target && target->type == node::kind::directory) {
                entry.type = directoryEntry::kind::linkToDirectory;
            }
        }
        entries.push_back(std::move(entry));
    }
    // A fault equal to the number of entries is not met inside the loop, so it fails here after
    // all are listed; the default of all ones is never reached.
    if (listed->listingFault <= count) {
        failure = faultText;
        return false;
    }
    return true;
}

std::intptr_t memoryFileSystem::subdirectory(std::intptr_t at, const std::string& name) {
    // Links are not followed here, so a name holding a link to a directory gives -1.
    return holdDirectory(child(at, name, false));
}

// ".." leads to the parent, as an include's path may climb a name at a time.
std::intptr_t memoryFileSystem::linkedDirectory(std::intptr_t at, const std::string& name) {
    const nodePointer in = heldDirectory(at);
    if (in && name == "..") {
        // child refuses "..", so it is taken here from the held directory's parent; at the root it
        // is the root again.
        return holdDirectory(in->parent->shared_from_this());
    }
    return holdDirectory(child(at, name, true));
}

std::intptr_t memoryFileSystem::makeSubdirectory(std::intptr_t at, const std::string& name,
                                                 unsigned mode) {
    const nodePointer in = heldDirectory(at);
    // An existing name is kept; the handle then opens whatever is there if it is a directory, or
    // gives -1.
    if (in && isPlainName(name) && in->entries.count(name) == 0) {
        place(in, name, make(node::kind::directory, mode & ~umask & 07777));
    }
    return subdirectory(at, name);
}

unsigned memoryFileSystem::directoryPermissionBits(std::intptr_t at) {
    const nodePointer held = heldDirectory(at);
    // The whole mode is given, special bits included, and 0 for an unknown handle.
    return held ? held->mode : 0;
}

bool memoryFileSystem::liesWithin(std::intptr_t at, const fileIdentity& /*own*/,
                                  const fileIdentity& ancestor) {
    const nodePointer held = heldDirectory(at);
    // The walk starts with the directory itself and climbs until the root, whose parent is itself;
    // an unknown handle holds no node and gives false.
    for (node* up = held.get(); up != nullptr; up = up->parent == up ? nullptr : up->parent) {
        if (fileIdentity{volume, up->number} == ancestor) {
            return true;
        }
    }
    return false;
}

fileHandle memoryFileSystem::openForReading(std::intptr_t at, const std::string& name,
                                            readable accepted, bool /*asText*/) {
    const nodePointer found = child(at, name, true);
    // Links are followed; without readable::regularFiles a FIFO can be opened, and it reads as
    // empty.
    if (!found || found->type == node::kind::directory ||
        (accepted == readable::regularFiles && found->type != node::kind::regularFile)) {
        return fileHandle();
    }
    return handleOf(found);
}

nameHolds memoryFileSystem::inspect(std::intptr_t at, const std::string& name,
                                    fileIdentity* identity) {
    if (!heldDirectory(at)) {
        return nameHolds::unknown;
    }
    // A link is reported as a link, not as what it leads to; identity is written only when the
    // name holds something.
    const nodePointer found = child(at, name, false);
    if (!found) {
        return nameHolds::nothing;
    }
    if (identity != nullptr) {
        *identity = {volume, found->number};
    }
    switch (found->type) {
        case node::kind::directory:
            return nameHolds::directory;
        case node::kind::regularFile:
            return nameHolds::regularFile;
        case node::kind::symbolicLink:
            return nameHolds::symbolicLink;
        case node::kind::fifo:
            return nameHolds::fifo;
    }
    return nameHolds::otherFile;
}

fileHandle memoryFileSystem::openExisting(std::intptr_t at, const std::string& name) {
    // A link is not followed, and only a regular file is opened.
    const nodePointer found = child(at, name, false);
    return found && found->type == node::kind::regularFile ? handleOf(found) : fileHandle();
}

writeOpening memoryFileSystem::openForWriting(std::intptr_t at, const std::string& name,
                                              unsigned newFileMode, const fileIdentity* keep) {
    writeOpening opening;
    const nodePointer in = heldDirectory(at);
    nodePointer found = child(at, name, false);
    if (!in || !isPlainName(name)) {
        opening.refusal = writeRefusal::cannotOpen;
        return opening;
    }
    // The same decision as the system's own, on what the name holds; no
    // program reads a FIFO here, so it is never opened.
    outputStatus output;
    fileIdentity existing;
    // existing is set only when inspect finds something; isTemplate marks the file that keep
    // names, for refusalFor to decide on.
    output.holds = inspect(at, name, &existing);
    output.isTemplate = keep != nullptr && existing == *keep;
    opening.refusal = refusalFor(output, writeWay::inPlace);
    if (opening.refusal != writeRefusal::none) {
        return opening;
    }
    if (!found) {
        // A new file is owned as makeIn owns it; an existing one is opened in place at position 0,
        // its bytes kept until a write or cutAt changes them.
        found = makeIn(in, newFileMode);
        place(in, name, found);
        opening.created = true;
    } else {
        opening.oldTextReadable = true;
    }
    opening.file = handleOf(found);
    return opening;
}

bool memoryFileSystem::mayWrite(std::intptr_t at, const std::string& name) {
    const nodePointer found = child(at, name, false);
    // True whenever the name holds anything, a link included, since it is not followed.
    return found != nullptr;
}

fileHandle memoryFileSystem::createExclusive(std::intptr_t at, const std::string& name,
                                             unsigned mode, bool& nameTaken) {
    const nodePointer in = heldDirectory(at);
    nameTaken = in && isPlainName(name) && in->entries.count(name) != 0;
    if (!in || !isPlainName(name) || nameTaken) {
        return fileHandle();
    }
    const nodePointer made = makeIn(in, mode);
    place(in, name, made);
    fileHandle file = handleOf(made);
    // The new file is marked as held by this descriptor, so removeIfUnused leaves it until that
    // descriptor closes.
    made->lockedBy = file.get();
    return file;
}

void memoryFileSystem::copyModeAndOwner(int from, int to) {
    const openFile* old = opened(from);
    openFile* given = opened(to);
    if (old != nullptr && given != nullptr) {
        // The whole mode up to 07777 is copied, with owner and group; nothing happens if either
        // descriptor is unknown.
        given->file->mode = old->file->mode & 07777;
        given->file->owner = old->file->owner;
        given->file->group = old->file->group;
    }
}

std::intptr_t memoryFileSystem::duplicateDirectory(std::intptr_t at) {
    // A second handle to the same directory node; an unknown handle gives -1.
    return holdDirectory(heldDirectory(at));
}

bool memoryFileSystem::flushDirectory(std::intptr_t at) {
    return heldDirectory(at) != nullptr && !flushesFail;
}

bool memoryFileSystem::replaceClosed(std::intptr_t at, const std::string& from,
                                     const std::string& to, const fileIdentity& expected) {
    fileIdentity named;
    // The rename goes ahead only when from names a regular file, unfollowed, whose identity is the
    // one expected.
    return inspect(at, from, &named) == nameHolds::regularFile && named == expected &&
           replace(at, fileHandle(), from, to);
}

bool memoryFileSystem::replace(std::intptr_t at, const fileHandle& /*file*/,
                               const std::string& from, const std::string& to) {
    const nodePointer in = heldDirectory(at);
    if (renamesFail || !in || !isPlainName(from) || !isPlainName(to)) {
        return false;
    }
    const auto moved = in->entries.find(from);
    if (moved == in->entries.end()) {
        return false;
    }
    const auto replaced = in->entries.find(to);
    // A directory under the target name refuses the rename; any other entry there is replaced.
    if (replaced != in->entries.end() && replaced->second->type == node::kind::directory) {
        return false;
    }
    const nodePointer file = moved->second;
    // The node moves with its identity unchanged, so open descriptors and a later inspect still
    // see the same file.
    in->entries.erase(moved);
    in->entries[to] = file;
    return true;
}

void memoryFileSystem::removeIfUnused(std::intptr_t at, const std::string& name) {
    const nodePointer found = child(at, name, false);
    // Only a regular file not held by createExclusive's descriptor is removed.
    if (found && found->type == node::kind::regularFile && found->lockedBy < 0) {
        remove(at, name);
    }
}

void memoryFileSystem::remove(std::intptr_t at, const std::string& name) {
    const nodePointer in = heldDirectory(at);
    if (!in || !isPlainName(name)) {
        return;
    }
    const auto found = in->entries.find(name);
    // A directory name is never removed here; an open descriptor still reads a removed file's
    // bytes.
    if (found != in->entries.end() && found->second->type != node::kind::directory) {
        in->entries.erase(found);
    }
}

void memoryFileSystem::removeOpen(std::intptr_t at, const fileHandle& /*file*/,
                                  const std::string& name) {
    remove(at, name);
}

// --- by path

fileHandle memoryFileSystem::openPathForReading(const std::string& path, readable accepted) {
    const nodePointer found = resolve(path, true);
    if (!found || found->type == node::kind::directory ||
        (accepted == readable::regularFiles && found->type != node::kind::regularFile)) {
        return fileHandle();
    }
    return handleOf(found);
}

std::optional<fileIdentity> memoryFileSystem::identifyPath(const std::string& path) {
    const nodePointer found = resolve(path, true);
    if (!found) {
        return std::nullopt;
    }
    return fileIdentity{volume, found->number};
}

std::optional<std::string> memoryFileSystem::linkText(const std::string& path) {
    const nodePointer found = resolve(path, false);
    if (!found || found->type != node::kind::symbolicLink) {
        return std::nullopt;
    }
    return found->bytes;
}

fileHandle memoryFileSystem::openStandardInput() {
    // Each call makes a new node holding a copy of the bytes set so far, with a descriptor only
    // and no identity passed to the handle.
    const nodePointer input = make(node::kind::regularFile, 0600);
    input->bytes = standardInput;
    return fileHandle(openDescriptor(input));
}

std::string memoryFileSystem::makePrivateDirectory() {
    // A name that no real directory has, should one be reached outside the
    // seam.
    const std::string path =
        std::string(privateParent) + "/private-" + std::to_string(++privateDirectories);
    // makeDirectory also makes privateParent as 0755 the first time; the counter keeps each path
    // distinct.
    makeDirectory(path);
    // The 0700 is set directly, not reduced by the umask.
    resolve(path, false)->mode = 0700;
    return path;
}

void memoryFileSystem::removePrivateDirectory(const std::string& path) {
    std::string last;
    const nodePointer parent = parentOf(path, last);
    // Only an empty directory is removed; one with entries left, or a name that is not a
    // directory, stays.
    const auto found = parent->entries.find(last);
    if (found != parent->entries.end() && found->second->type == node::kind::directory &&
        found->second->entries.empty()) {
        parent->entries.erase(found);
    }
}
