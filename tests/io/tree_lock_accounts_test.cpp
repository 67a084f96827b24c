#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "io/tree_lock.h"
#include "support/scratch_dir.h"

namespace {

// An account made for the test and removed after it; none unless the test
// runs as root on a machine with useradd.
class testAccount {
public:
    explicit testAccount(const std::string& suffix)
        : name("fwlk" + std::to_string(::getpid()) + suffix) {
        if (::geteuid() != 0 ||
            std::system(("useradd --system --no-create-home --shell /bin/false " + name +
                         " >/dev/null 2>&1")
                            .c_str()) != 0) {
            return;
        }
        if (const passwd* entry = ::getpwnam(name.c_str())) {
            uid = entry->pw_uid;
            gid = entry->pw_gid;
            made = true;
        }
    }
    testAccount(const testAccount&) = delete;
    testAccount& operator=(const testAccount&) = delete;
    ~testAccount() {
        if (made) {
            [[maybe_unused]] const int ignored =
                std::system(("userdel " + name + " >/dev/null 2>&1").c_str());
        }
    }

    // In a child process: becomes the account for good.
    void become() const {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
            ::_exit(100);
        }
    }

    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
    bool made = false;
};

// Every lock the account can take on a file, exclusive where it can.
void lockWhatIsOpen(const std::string& path) {
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file >= 0 && ::flock(file, LOCK_EX | LOCK_NB) != 0) {
        ::flock(file, LOCK_SH | LOCK_NB);
    }
}

// A process of the account that takes every lock it can reach (the tree's
// directories themselves, and every file of the lock directories it can
// list) and holds them until killed.
pid_t holdWhatAnotherAccountCan(const testAccount& other, const std::vector<std::string>& files,
                                const std::vector<std::string>& lockDirectories) {
    int ready[2];
    if (::pipe(ready) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        other.become();
        for (const std::string& file : files) {
            lockWhatIsOpen(file);
        }
        for (const std::string& place : lockDirectories) {
            if (DIR* listing = ::opendir(place.c_str())) {
                while (const dirent* entry = ::readdir(listing)) {
                    lockWhatIsOpen(place + "/" + entry->d_name);
                }
            }
        }
        [[maybe_unused]] const ssize_t told = ::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    [[maybe_unused]] const ssize_t heard = ::read(ready[0], &byte, 1);
    ::close(ready[0]);
    return child;
}

// The platform's locks, where any wait is a failure: the first sleep
// between two tries ends the lock with an exception.
struct waited {};
class noWaiting final : public treeLockSystem {
public:
    noWaiting() : previous(selectTreeLockSystem(this)) {}
    noWaiting(const noWaiting&) = delete;
    noWaiting& operator=(const noWaiting&) = delete;
    ~noWaiting() override { selectTreeLockSystem(previous); }

    bool identitiesAbove(const directory& tree, std::vector<fileIdentity>& above,
                         std::string& refusal) override {
        return platformTreeLockSystem().identitiesAbove(tree, above, refusal);
    }
    std::unique_ptr<systemLock> lockOf(const fileIdentity& locked) override {
        return platformTreeLockSystem().lockOf(locked);
    }
    void sleepFor(clock::duration) override { throw waited{}; }

private:
    treeLockSystem* previous;
};

enum lockOutcome { lockHeld = 0, lockRefused = 1, lockWaited = 2 };

// Takes the tree's lock once: held at once, refused, or busy.
lockOutcome lockOnce(const std::string& tree, treeLockKind how, std::string* refusal = nullptr) {
    const noWaiting system;
    const directory start = directory::open(tree);
    try {
        const treeLock lock(start, how, [] {});
        if (refusal != nullptr) {
            *refusal = lock.refusal();
        }
        return lock.held() ? lockHeld : lockRefused;
    } catch (const waited&) {
        return lockWaited;
    }
}

// The same in a process of the account, whose runtime directory is given.
lockOutcome lockOnceAs(const testAccount& account, const std::string& runtime,
                       const std::string& tree, treeLockKind how) {
    const pid_t child = ::fork();
    if (child == 0) {
        account.become();
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::_exit(lockOnce(tree, how));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? static_cast<lockOutcome>(WEXITSTATUS(status)) : lockRefused;
}

// Whatever another account does with the tree and the lock directories it
// can see, a run of root or of an ordinary account takes its lock at once:
// only the run's own account could hold it.
TEST(TreeLockAccounts, NoOtherAccountCanTakeTheLock) {
    const testAccount runner("r");
    const testAccount other("o");
    if (!runner.made || !other.made) {
        GTEST_SKIP() << "needs root and useradd to make two accounts";
    }
    scratchDir dir;
    dir.makeDirectory("tree/sub");
    dir.makeDirectory("run");
    ASSERT_EQ(::chmod(dir.at("").c_str(), 0755), 0);
    ASSERT_EQ(::chown(dir.at("run").c_str(), runner.uid, runner.gid), 0);
    ASSERT_EQ(::chmod(dir.at("run").c_str(), 0700), 0);
    const std::string tree = dir.at("tree/sub");
    for (const treeLockKind how : {treeLockKind::exclusive, treeLockKind::shared}) {
        SCOPED_TRACE(static_cast<int>(how));
        // Once first, so that every lock file exists for the other to try.
        ASSERT_EQ(lockOnce(tree, how), lockHeld);
        ASSERT_EQ(lockOnceAs(runner, dir.at("run"), tree, how), lockHeld);
        const pid_t holder =
            holdWhatAnotherAccountCan(other, {dir.at(""), dir.at("tree"), tree},
                                      {"/run/fillwright", dir.at("run/fillwright")});
        ASSERT_GT(holder, 0);
        EXPECT_EQ(lockOnce(tree, how), lockHeld);
        EXPECT_EQ(lockOnceAs(runner, dir.at("run"), tree, how), lockHeld);
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
    }
}

// A lock directory that another account could reach is not used: the lock
// is refused, and the run with it.
TEST(TreeLockAccounts, LockDirectoryMustBeTheAccountsOwn) {
    const testAccount runner("r");
    const testAccount other("o");
    if (!runner.made || !other.made) {
        GTEST_SKIP() << "needs root and useradd to make two accounts";
    }
    const struct {
        const char* what;
        mode_t runtimeMode;
        bool othersOwnTheRuntime;
        const char* made;  // what fillwright is in the runtime directory
        mode_t madeMode;
        bool othersOwnIt;
    } cases[] = {
        {"the safe place", 0700, false, "", 0, false},
        {"runtime directory others may change", 0777, false, "", 0, false},
        {"runtime directory of another account", 0700, true, "", 0, false},
        {"lock directory of another account", 0755, false, "directory", 0700, true},
        {"lock directory others may enter", 0700, false, "directory", 0755, false},
        {"lock directory that is a link", 0700, false, "link", 0700, false},
        {"lock directory that is a file", 0700, false, "file", 0600, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratchDir dir;
        dir.makeDirectory("tree");
        dir.makeDirectory("run");
        dir.makeDirectory("elsewhere");
        ASSERT_EQ(::chmod(dir.at("").c_str(), 0755), 0);
        const std::string made = dir.at("run/fillwright");
        if (std::string(c.made) == "directory") {
            ASSERT_EQ(::mkdir(made.c_str(), c.madeMode), 0);
            ASSERT_EQ(::chmod(made.c_str(), c.madeMode), 0);
        } else if (std::string(c.made) == "link") {
            ASSERT_EQ(::chown(dir.at("elsewhere").c_str(), runner.uid, runner.gid), 0);
            ASSERT_EQ(::chmod(dir.at("elsewhere").c_str(), 0700), 0);
            ASSERT_EQ(::symlink(dir.at("elsewhere").c_str(), made.c_str()), 0);
        } else if (std::string(c.made) == "file") {
            dir.write("run/fillwright", "");
        }
        if (c.made[0] != '\0') {
            const testAccount& owner = c.othersOwnIt ? other : runner;
            ASSERT_EQ(::lchown(made.c_str(), owner.uid, owner.gid), 0);
        }
        const testAccount& runtimeOwner = c.othersOwnTheRuntime ? other : runner;
        ASSERT_EQ(::chown(dir.at("run").c_str(), runtimeOwner.uid, runtimeOwner.gid), 0);
        ASSERT_EQ(::chmod(dir.at("run").c_str(), c.runtimeMode), 0);
        const bool safe = c.runtimeMode == 0700 && !c.othersOwnTheRuntime && c.made[0] == '\0';
        EXPECT_EQ(lockOnceAs(runner, dir.at("run"), dir.at("tree"), treeLockKind::exclusive),
                  safe ? lockHeld : lockRefused);
    }
}

}  // namespace

#endif
