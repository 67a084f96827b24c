#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "io/file_system.h"
#include "io/paths.h"
#include "io/text_file.h"

const char pathSeparators[] = "/";
const bool textLineEndsAreCrLf = false;
const bool lineEndCarriageReturnsKept = true;
const bool namesAsWindowsKeepsThem = false;
const bool parentsBySpelling = false;

namespace {

fileIdentity identityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

unsigned permissionBitsOf(const struct stat& status) {
    return static_cast<unsigned>(status.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO));
}

fileAccess accessOf(const struct stat& status) {
    return {static_cast<std::uint32_t>(status.st_uid), static_cast<std::uint32_t>(status.st_gid),
            permissionBitsOf(status)};
}

// A descriptor with what its status told, so that it is not asked again.
fileHandle known(int descriptor, const struct stat& status) {
    return fileHandle(descriptor, identityOf(status), accessOf(status),
                      static_cast<std::int64_t>(status.st_size));
}

// Every open here: descriptors never reach the programs a run might start,
// and opening a FIFO or device never waits.
constexpr int quietly = O_CLOEXEC | O_NONBLOCK;

// A directory deeper than this above a linked directory is not looked for:
// no real tree is that deep, and the loop must end on any file system.
constexpr int deepestAncestor = 4096;

// More groups than any system allows an account.
constexpr int maximumGroups = 65536;

nameHolds holdsOf(const struct stat& status) {
    return S_ISLNK(status.st_mode)    ? nameHolds::symbolicLink
           : S_ISDIR(status.st_mode)  ? nameHolds::directory
           : S_ISREG(status.st_mode)  ? nameHolds::regularFile
           : S_ISFIFO(status.st_mode) ? nameHolds::fifo
                                      : nameHolds::otherFile;
}

bool isAccepted(const struct stat& status, readable accepted) {
    return accepted == readable::regularFiles ? S_ISREG(status.st_mode) : !S_ISDIR(status.st_mode);
}

// Cleared once open, so that a FIFO or device accepted is read and written
// as usual; a regular file never blocks, whatever the flag.
bool clearNonBlocking(int file, const struct stat& status) {
    if (S_ISREG(status.st_mode)) {
        return true;
    }
    const int flags = ::fcntl(file, F_GETFL);
    return flags >= 0 && ::fcntl(file, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// The one way a file is opened for reading, by a directory or (at is
// AT_FDCWD) by path. A link is followed: reading may go anywhere.
fileHandle openReadable(int at, const std::string& name, readable accepted) {
    struct stat status {};
    // Checked before opening too: opening some devices has effects of its own.
    if (::fstatat(at, name.c_str(), &status, 0) != 0 || !isAccepted(status, accepted)) {
        return fileHandle();
    }
    // Opening a FIFO waits for a writer unless it does not block; where FIFOs
    // are accepted, that wait is what their readers expect.
    const int waiting = accepted == readable::regularFiles ? O_NONBLOCK : 0;
    fileHandle file(::openat(at, name.c_str(), O_RDONLY | O_CLOEXEC | waiting));
    // The name may lead elsewhere by now; what counts is what was opened.
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !isAccepted(status, accepted) ||
        !clearNonBlocking(file.get(), status)) {
        return fileHandle();
    }
    return known(file.release(), status);
}

int fd(std::intptr_t handle) {
    return static_cast<int>(handle);
}

bool listedBefore(const directoryEntry& one, const directoryEntry& other) {
    return namesInListingOrder(one.name, other.name);
}

bool leadsToDirectory(int at, const char* name) {
    struct stat status {};
    return ::fstatat(at, name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

class posixFileSystem final : public fileSystem {
public:
    // --- open files

    long long readSome(int file, char* buffer, std::size_t size) override {
        for (;;) {
            const ssize_t count = ::read(file, buffer, size);
            if (count >= 0 || errno != EINTR) {
                return noted(count);
            }
        }
    }

    long long readAt(int file, std::uint64_t offset, char* buffer, std::size_t size) override {
        for (;;) {
            const ssize_t count = ::pread(file, buffer, size, static_cast<off_t>(offset));
            if (count >= 0 || errno != EINTR) {
                return noted(count);
            }
        }
    }

    bool writeAll(int file, const char* data, std::size_t size) override {
        while (size > 0) {
            const ssize_t count = ::write(file, data, size);
            if (count < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            data += count;
            size -= static_cast<std::size_t>(count);
        }
        return true;
    }

    bool seek(int file, std::uint64_t offset) override {
        return ::lseek(file, static_cast<off_t>(offset), SEEK_SET) >= 0;
    }

    std::uint64_t dataFrom(int file, std::uint64_t offset) override {
        const off_t at = ::lseek(file, 0, SEEK_CUR);
        off_t next = ::lseek(file, static_cast<off_t>(offset), SEEK_DATA);
        if (next < 0 && errno == ENXIO) {
            // Only a hole up to the end.
            struct stat status {};
            next = ::fstat(file, &status) == 0 ? status.st_size : -1;
        }
        if (at >= 0) {
            ::lseek(file, at, SEEK_SET);
        }
        return next > static_cast<off_t>(offset) ? static_cast<std::uint64_t>(next) : offset;
    }

    std::int64_t position(int file) override {
        return static_cast<std::int64_t>(::lseek(file, 0, SEEK_CUR));
    }

    bool cutAt(int file, std::uint64_t length) override {
        return ::ftruncate(file, static_cast<off_t>(length)) == 0;
    }

    std::optional<fileIdentity> identity(int file) override {
        struct stat status {};
        if (::fstat(file, &status) != 0) {
            return std::nullopt;
        }
        return identityOf(status);
    }

    unsigned permissionBits(int file) override {
        struct stat status {};
        if (::fstat(file, &status) != 0) {
            return S_IRUSR | S_IWUSR;
        }
        return permissionBitsOf(status);
    }

    std::int64_t size(int file) override {
        struct stat status {};
        return ::fstat(file, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : -1;
    }

    bool flushToDisk(int file) override { return ::fsync(file) == 0; }

#ifdef __linux__
    void startFlush(int file) override {
        ::sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE);
    }

    bool flushDataToDisk(int file) override {
        return ::fdatasync(file) == 0;
    }
#endif

    bool stoppedAtEndOfFileMark(int /*file*/, std::uint64_t /*bytesRead*/) override {
        return false;
    }

    // Files are read as stored already.
    bool readAsStoredFrom(int file, std::uint64_t offset) override {
        return seek(file, offset);
    }

    bool close(int file) override {
        return ::close(file) == 0;
    }

    std::optional<fileAccess> access(int file) override {
        struct stat status {};
        if (::fstat(file, &status) != 0) {
            return std::nullopt;
        }
        return accessOf(status);
    }

    bool setPermissionBits(int file, unsigned mode) override {
        return ::fchmod(file, static_cast<mode_t>(mode)) == 0;
    }

    std::string protectedAccessList(int /*file*/) override {
        return std::string();
    }

    bool takeAccessList(int /*file*/, const std::string& /*list*/) override {
        return true;
    }
    std::string lastFailure() override {
        return std::system_category().message(failure);
    }

    // --- directories

    std::intptr_t openDirectory(const std::string& path) override {
        return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }

    std::optional<fileIdentity> directoryIdentity(std::intptr_t at) override {
        return identity(fd(at));
    }

    void closeDirectory(std::intptr_t at) override {
        ::close(fd(at));
    }

    // The system lists a directory in an order of its own, which differs from
    // machine to machine; keywords set by one template hold for those expanded
    // after it, so the entries are handed out in the order of the Windows
    // program, and a tree gives the same outputs wherever it is run.
    bool list(std::intptr_t at, std::vector<directoryEntry>& entries) override {
        // A listing of its own, so that its position is no one else's.
        const int own = ::openat(fd(at), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* stream = own >= 0 ? ::fdopendir(own) : nullptr;
        if (stream == nullptr) {
            failure = errno;
            if (own >= 0) {
                ::close(own);
            }
            return false;
        }
        errno = 0;
        while (const dirent* entry = ::readdir(stream)) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
                continue;
            }
            directoryEntry found{name, directoryEntry::kind::file};
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat status {};
                if (::fstatat(fd(at), name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
                    type = S_ISDIR(status.st_mode)   ? DT_DIR
                           : S_ISLNK(status.st_mode) ? DT_LNK
                                                     : DT_REG;
                }
            }
            if (type == DT_DIR) {
                found.type = directoryEntry::kind::directory;
            } else if (type == DT_LNK && leadsToDirectory(fd(at), name)) {
                found.type = directoryEntry::kind::linkToDirectory;
            }
            entries.push_back(std::move(found));
            errno = 0;
        }
        const bool complete = errno == 0;
        if (!complete) {
            failure = errno;
        }
        ::closedir(stream);
        std::sort(entries.begin(), entries.end(), listedBefore);
        return complete;
    }

    std::intptr_t subdirectory(std::intptr_t at, const std::string& name) override {
        return ::openat(fd(at), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }

    std::intptr_t makeSubdirectory(std::intptr_t at, const std::string& name,
                                   unsigned mode) override {
        // A name that holds something already is opened as it is, and a
        // link there is refused by the open.
        ::mkdirat(fd(at), name.c_str(), static_cast<mode_t>(mode));
        return subdirectory(at, name);
    }

    unsigned directoryPermissionBits(std::intptr_t at) override {
        return permissionBits(fd(at));
    }

    std::intptr_t linkedDirectory(std::intptr_t at, const std::string& name) override {
        return ::openat(fd(at), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }

    bool liesWithin(std::intptr_t at, const fileIdentity& own,
                    const fileIdentity& ancestor) override {
        fileIdentity reached = own;
        int current = ::fcntl(fd(at), F_DUPFD_CLOEXEC, 0);
        bool within = false;
        for (int level = 0; current >= 0 && level < deepestAncestor; ++level) {
            if (reached == ancestor) {
                within = true;
                break;
            }
            const int parent = ::openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(current);
            current = parent;
            struct stat status {};
            if (current < 0 || ::fstat(current, &status) != 0 || identityOf(status) == reached) {
                break;  // the root, whose parent is itself
            }
            reached = identityOf(status);
        }
        if (current >= 0) {
            ::close(current);
        }
        return within;
    }

    fileHandle openForReading(std::intptr_t at, const std::string& name, readable accepted,
                              bool /*asText*/) override {
        return openReadable(fd(at), name, accepted);
    }

    nameHolds inspect(std::intptr_t at, const std::string& name, fileIdentity* identity) override {
        struct stat status {};
        if (::fstatat(fd(at), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            return errno == ENOENT ? nameHolds::nothing : nameHolds::unknown;
        }
        if (identity != nullptr) {
            *identity = identityOf(status);
        }
        return holdsOf(status);
    }

    fileHandle openExisting(std::intptr_t at, const std::string& name) override {
        fileHandle file(::openat(fd(at), name.c_str(), O_RDONLY | O_NOFOLLOW | quietly));
        struct stat status {};
        if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
            return fileHandle();
        }
        return known(file.release(), status);
    }

    writeOpening openForWriting(std::intptr_t at, const std::string& name, unsigned newFileMode,
                                const fileIdentity* keep) override {
        writeOpening opening;
        writeRefusal& refusal = opening.refusal;
        // The output as status shows it (nothing there without status), by its
        // name or, opened, by the file opened.
        const auto statusOf = [&](const struct stat* status, bool opened) {
            outputStatus output;
            output.named = !name.empty();
            output.opened = opened;
            if (status != nullptr) {
                output.holds = holdsOf(*status);
                output.isTemplate = keep != nullptr && identityOf(*status) == *keep;
            }
            return output;
        };
        // Decided before opening too: opening some devices has effects of its
        // own. What the system is not expected to open for writing (a
        // directory, a FIFO without a reader) is left for it to refuse.
        struct stat status {};
        const bool exists = ::fstatat(fd(at), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
        refusal = refusalFor(statusOf(exists ? &status : nullptr, false), writeWay::inPlace);
        if (refusal != writeRefusal::none && refusal != writeRefusal::cannotOpen) {
            return opening;
        }
        refusal = writeRefusal::none;
        // A regular file is opened to be read too, so that its old text can be
        // compared with the new one; where it may only be written, it is
        // written. A name removed or made between two tries is tried once more;
        // what was opened is checked, since the name may have been swapped since
        // it was looked at. A link as the name fails to open; a FIFO without a
        // reader fails at once instead of blocking the run.
        bool create = !exists;
        for (int attempt = 0; attempt < 2 && !opening.file.isOpen(); ++attempt, create = !create) {
            if (create) {
                opening.file = fileHandle(::openat(fd(at), name.c_str(),
                                                   O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | quietly,
                                                   static_cast<mode_t>(newFileMode)));
                opening.created = opening.file.isOpen();
            } else {
                const bool regular = exists && S_ISREG(status.st_mode);
                opening.file = fileHandle(::openat(
                    fd(at), name.c_str(), (regular ? O_RDWR : O_WRONLY) | O_NOFOLLOW | quietly));
                opening.oldTextReadable = regular && opening.file.isOpen();
                if (!opening.file.isOpen() && regular && errno == EACCES) {
                    opening.file =
                        fileHandle(::openat(fd(at), name.c_str(), O_WRONLY | O_NOFOLLOW | quietly));
                }
            }
            if (!opening.file.isOpen() && errno != ENOENT && errno != EEXIST) {
                break;
            }
        }
        if (!opening.file.isOpen()) {
            // ELOOP: the name has become a link since it was checked.
            refusal = errno == ELOOP ? writeRefusal::symbolicLink : writeRefusal::cannotOpen;
            return opening;
        }
        refusal = ::fstat(opening.file.get(), &status) == 0
                      ? refusalFor(statusOf(&status, true), writeWay::inPlace)
                      : writeRefusal::cannotOpen;
        if (refusal == writeRefusal::none && !clearNonBlocking(opening.file.get(), status)) {
            refusal = writeRefusal::cannotOpen;
        }
        if (refusal != writeRefusal::none) {
            opening.file = fileHandle();
            return opening;
        }
        opening.file = known(opening.file.release(), status);
        return opening;
    }

    // Asked rather than tried: opening the output to write, even without
    // writing, would wake the programs that watch it.
    bool mayWrite(std::intptr_t at, const std::string& name) override {
        return ::faccessat(fd(at), name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
    }

    fileHandle createExclusive(std::intptr_t at, const std::string& name, unsigned mode,
                               bool& nameTaken) override {
        fileHandle file(::openat(fd(at), name.c_str(),
                                 O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | quietly,
                                 static_cast<mode_t>(mode)));
        nameTaken = !file.isOpen() && errno == EEXIST;
        if (!file.isOpen()) {
            return file;
        }
        // Held until the file is renamed, so that a run cleaning up leftovers
        // knows it is in use. Such a run may have locked or removed it first;
        // where the file system has no locks, there is nothing to wait for.
        struct stat status {};
        const bool lockedByOther =
            ::flock(file.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (lockedByOther || ::fstat(file.get(), &status) != 0 || status.st_nlink == 0) {
            nameTaken = true;
            return fileHandle();
        }
        return known(file.release(), status);
    }

    void copyModeAndOwner(int from, int to) override {
        struct stat old {};
        if (::fstat(from, &old) != 0) {
            return;
        }
        if (::fchown(to, old.st_uid, old.st_gid) != 0) {
            // An ordinary account may still give the file a group it belongs to.
            [[maybe_unused]] const int ignored = ::fchown(to, static_cast<uid_t>(-1), old.st_gid);
        }
        struct stat now {};
        mode_t mode = old.st_mode & 07777;
        // A set-ID bit stays only with the owner or group it was set for.
        if (::fstat(to, &now) != 0 || now.st_uid != old.st_uid) {
            mode &= static_cast<mode_t>(~S_ISUID);
        }
        if (now.st_gid != old.st_gid) {
            mode &= static_cast<mode_t>(~S_ISGID);
        }
        ::fchmod(to, mode);
    }

    bool replace(std::intptr_t at, const fileHandle& /*file*/, const std::string& from,
                 const std::string& to) override {
        return ::renameat(fd(at), from.c_str(), fd(at), to.c_str()) == 0;
    }

    void removeIfUnused(std::intptr_t at, const std::string& name) override {
        fileIdentity named;
        if (inspect(at, name, &named) != nameHolds::regularFile) {
            return;
        }
        const fileHandle file(::openat(fd(at), name.c_str(), O_RDONLY | O_NOFOLLOW | quietly));
        if (file.isOpen() && file.identity() == named &&
            ::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(fd(at), name.c_str(), 0);
        }
    }

    void remove(std::intptr_t at, const std::string& name) override {
        ::unlinkat(fd(at), name.c_str(), 0);
    }

    void removeOpen(std::intptr_t at, const fileHandle& /*file*/,
                    const std::string& name) override {
        ::unlinkat(fd(at), name.c_str(), 0);
    }

    std::intptr_t duplicateDirectory(std::intptr_t at) override {
        return ::fcntl(fd(at), F_DUPFD_CLOEXEC, 0);
    }

    bool flushDirectory(std::intptr_t at) override {
        return ::fsync(fd(at)) == 0;
    }

#ifdef __linux__
    // Since Linux 5.8 it reports a failed write-back of any file there.
    bool flushFileSystem(std::intptr_t at) override {
        return ::syncfs(fd(at)) == 0;
    }
#endif

    bool replaceClosed(std::intptr_t at, const std::string& from, const std::string& to,
                       const fileIdentity& expected) override {
        fileIdentity named;
        return inspect(at, from, &named) == nameHolds::regularFile && named == expected &&
               ::renameat(fd(at), from.c_str(), fd(at), to.c_str()) == 0;
    }

    // --- by path

    fileHandle openPathForReading(const std::string& path, readable accepted) override {
        return openReadable(AT_FDCWD, path, accepted);
    }

    std::optional<fileIdentity> identifyPath(const std::string& path) override {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) {
            return std::nullopt;
        }
        return identityOf(status);
    }

    std::optional<std::string> linkText(const std::string& path) override {
        char text[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), text, sizeof text);
        if (length < 0 || static_cast<std::size_t>(length) == sizeof text) {
            return std::nullopt;
        }
        return std::string(text, static_cast<std::size_t>(length));
    }

    fileHandle openStandardInput() override {
        return fileHandle(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
    }

    std::string makePrivateDirectory() override {
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern = (temporary != nullptr && *temporary != '\0') ? temporary : "/tmp";
        pattern += "/fillwright-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        // Made with mode 0700 under a name no one could foresee.
        return ::mkdtemp(name.data()) != nullptr ? std::string(name.data()) : std::string();
    }

    // --- accounts

    std::vector<std::uint32_t> groupsOf(std::uint32_t account) override {
        std::vector<char> record(16384);
        struct passwd entry {};
        struct passwd* found = nullptr;
        if (::getpwuid_r(static_cast<uid_t>(account), &entry, record.data(), record.size(),
                         &found) != 0 ||
            found == nullptr) {
            return {};
        }
        // Asked again with the room the first answer says it needs, within
        // a bound: the group database is the machine's, not the tree's.
        std::vector<gid_t> groups(64);
        for (int attempt = 0; attempt < 2; ++attempt) {
            int count = static_cast<int>(groups.size());
            if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) >= 0) {
                return std::vector<std::uint32_t>(groups.begin(), groups.begin() + count);
            }
            groups.resize(static_cast<std::size_t>(std::min(count, maximumGroups)));
        }
        return {};
    }

    std::uint32_t runningAccount() override {
        return static_cast<std::uint32_t>(::geteuid());
    }

    unsigned creationMask() override {
        // Read by setting it: the program has one thread, and puts it back at once.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<unsigned>(mask);
    }
    void removePrivateDirectory(const std::string& path) override {
        ::rmdir(path.c_str());
    }

private:
    // A read's count, its error kept for lastFailure.
    long long noted(ssize_t count) {
        if (count < 0) {
            failure = errno;
        }
        return count;
    }

    int failure = 0;
};

}  // namespace

fileSystem& platformFileSystem() {
    static posixFileSystem system;
    return system;
}
