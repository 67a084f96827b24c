#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "io/tree_lock_system.h"

namespace {

using attempt = treeLockSystem::attempt;

// Directories above a tree looked at, at most: no real tree is deeper, and
// the loop must end on any file system.
constexpr int deepestAncestor = 4096;

#ifdef O_PATH
// Enough to name a directory and stat it, without the right to list it.
constexpr int lookOnly = O_PATH;
#else
constexpr int lookOnly = O_RDONLY;
#endif

std::string systemWords(int error) {
    return std::system_category().message(error);
}

fileIdentity identityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// A descriptor that closes itself.
struct descriptor {
    int number = -1;
    explicit descriptor(int opened) : number(opened) {}
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    ~descriptor() {
        if (number >= 0) {
            ::close(number);
        }
    }
};

// Where the locks of this account's runs live: a directory that only the
// account can enter, so that no other account can take (and hold) a lock
// that a run waits for. For root it is /run/fillwright; for any other
// account fillwright in its runtime directory or, without one, a directory of
// its own in the temporary directory. Empty, with the reason, when the place
// is not safe: the directory or one above it is a link, or belongs to or may
// be changed by another account.
class lockDirectory {
public:
    lockDirectory() {
        const uid_t account = ::geteuid();
        std::string parent;
        std::string name = "fillwright";
        if (account == 0) {
            parent = "/run";
        } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
                   runtime != nullptr && runtime[0] == '/') {
            parent = runtime;
        } else {
            const char* temporary = std::getenv("TMPDIR");
            parent = temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp";
            name += "-" + std::to_string(account);
        }
        where = parent + "/" + name;
        const descriptor above(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat status {};
        if (above.number < 0 || ::fstat(above.number, &status) != 0) {
            problem = "cannot open " + parent + ": " + systemWords(errno);
            return;
        }
        // Others may make names in a sticky directory, but not take ours away.
        if ((status.st_uid != account && status.st_uid != 0) ||
            ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0)) {
            problem = parent + " may be changed by other accounts";
            return;
        }
        const bool made = ::mkdirat(above.number, name.c_str(), S_IRWXU) == 0;
        handle =
            ::openat(above.number, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (handle < 0) {
            problem = "cannot open " + where + ": " + systemWords(errno);
            return;
        }
        if (made) {
            ::fchmod(handle, S_IRWXU);  // whatever the umask took away
        }
        if (::fstat(handle, &status) != 0 || status.st_uid != account ||
            (status.st_mode & 07777) != S_IRWXU) {
            problem = where + " is not a directory of mode 700 that belongs to this account";
            ::close(handle);
            handle = -1;
        }
    }
    lockDirectory(const lockDirectory&) = delete;
    lockDirectory& operator=(const lockDirectory&) = delete;
    ~lockDirectory() {
        if (handle >= 0) {
            ::close(handle);
        }
    }

    int handle = -1;
    std::string where;
    std::string problem;
};

// flock on a file of the lock directory named by the locked directory's
// device and inode in hexadecimal: every run of this account over the same
// directory meets it, and the system drops it when the run ends however it
// ends. The files are left for the next run: one that removed its file
// could split the lock between a run holding the old file and one making a
// new one.
class lockFile final : public treeLockSystem::systemLock {
public:
    lockFile(const lockDirectory& place, const fileIdentity& locked) {
        if (place.handle < 0) {
            problem = place.problem;
            return;
        }
        char name[40];
        std::snprintf(name, sizeof name, "%llx-%llx",
                      static_cast<unsigned long long>(locked.volume),
                      static_cast<unsigned long long>(locked.file));
        file = ::openat(place.handle, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                        S_IRUSR | S_IWUSR);
        if (file < 0) {
            problem = "cannot open " + place.where + "/" + name + ": " + systemWords(errno);
        }
    }
    lockFile(const lockFile&) = delete;
    lockFile& operator=(const lockFile&) = delete;
    ~lockFile() override {
        if (file >= 0) {
            ::close(file);
        }
    }

    attempt take(treeLockKind wanted, bool wait) override {
        if (file < 0) {
            return attempt::refused;
        }
        const int operation =
            (wanted == treeLockKind::exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
        while (::flock(file, operation) != 0) {
            if (errno == EWOULDBLOCK && !wait) {
                return attempt::busy;
            }
            if (errno != EINTR) {
                problem = systemWords(errno);
                return attempt::refused;
            }
        }
        return attempt::taken;
    }

    std::string refusal() const override { return problem; }

private:
    int file = -1;
    std::string problem;
};

class posixTreeLocks final : public treeLockSystem {
public:
    // Each parent is opened by "..", not by a path: what counts is where
    // the directory is now, whatever path led to it.
    bool identitiesAbove(const directory& tree, std::vector<fileIdentity>& above,
                         std::string& refusal) override {
        above.clear();
        fileIdentity reached = tree.identity();
        descriptor current(::fcntl(static_cast<int>(tree.native()), F_DUPFD_CLOEXEC, 0));
        int error = current.number < 0 ? errno : ELOOP;
        for (int level = 0; current.number >= 0 && level < deepestAncestor; ++level) {
            descriptor parent(::openat(current.number, "..", lookOnly | O_DIRECTORY | O_CLOEXEC));
            struct stat status {};
            if (parent.number < 0 || ::fstat(parent.number, &status) != 0) {
                error = errno;
                break;
            }
            if (identityOf(status) == reached) {
                // The root, whose parent is itself.
                std::reverse(above.begin(), above.end());
                return true;
            }
            reached = identityOf(status);
            above.push_back(reached);
            std::swap(current.number, parent.number);
        }
        refusal = "cannot identify the directories above it: " + systemWords(error);
        return false;
    }

    std::unique_ptr<systemLock> lockOf(const fileIdentity& locked) override {
        const lockDirectory place;
        return std::make_unique<lockFile>(place, locked);
    }
};

}  // namespace

treeLockSystem& platformTreeLockSystem() {
    static posixTreeLocks system;
    return system;
}
