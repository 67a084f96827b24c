#include <sys/file.h>

#include <cerrno>
#include <system_error>

#include "io/tree_lock_system.h"

namespace {

using attempt = treeLockSystem::attempt;

// flock on the directory's own descriptor: a lock on the open directory,
// which every run opening the same directory meets, and which the system
// drops when the run ends however it ends.
class directoryFlock final : public treeLockSystem::systemLock {
public:
    explicit directoryFlock(int descriptor) : descriptor(descriptor) {}
    directoryFlock(const directoryFlock&) = delete;
    directoryFlock& operator=(const directoryFlock&) = delete;
    ~directoryFlock() override {
        if (held) {
            ::flock(descriptor, LOCK_UN);
        }
    }

    attempt take(treeLockKind wanted, bool wait) override {
        const int operation =
            (wanted == treeLockKind::exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
        while (::flock(descriptor, operation) != 0) {
            if (errno == EWOULDBLOCK && !wait) {
                return attempt::busy;
            }
            if (errno != EINTR) {
                error = errno;
                return attempt::refused;
            }
        }
        held = true;
        return attempt::taken;
    }

    std::string refusal() const override { return std::system_category().message(error); }

private:
    int descriptor;
    bool held = false;
    int error = 0;
};

class posixTreeLocks final : public treeLockSystem {
public:
    std::unique_ptr<systemLock> lockOf(const directory& tree) override {
        return std::make_unique<directoryFlock>(static_cast<int>(tree.native()));
    }
};

}  // namespace

treeLockSystem& platformTreeLockSystem() {
    static posixTreeLocks system;
    return system;
}
