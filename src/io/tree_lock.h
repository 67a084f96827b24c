#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/directory.h"
#include "io/tree_lock_system.h"

// One run per tree at a time. A tree's lock is tied to the identity of its
// starting directory, so that every spelling of its path and every link to
// it meet the same lock, and nothing is left in the tree. Runs that write
// take it alone; runs that only look share it. Every directory above the
// start is locked shared as well, so that a run over a directory and one over
// a directory below it exclude each other.
class treeLock {
public:
    using kind = treeLockKind;

    // A directory to lock, and how.
    struct wanted {
        const directory* tree;
        kind how;
    };

    // Waits for the lock, however long; longWait is called once if it has
    // not come within a second. Not held when the system refuses it.
    treeLock(const directory& tree, kind how, const std::function<void()>& longWait);
    // The same over several trees at once, each with the directories above
    // it: one lock, taken in the one order every run takes locks in.
    treeLock(const std::vector<wanted>& trees, const std::function<void()>& longWait);
    treeLock(const treeLock&) = delete;
    treeLock& operator=(const treeLock&) = delete;

    bool held() const { return taken; }
    // Why the system refused the lock, in its words; empty when held.
    std::string refusal() const { return refused; }

private:
    std::vector<std::unique_ptr<treeLockSystem::systemLock>> locks;
    bool taken = false;
    std::string refused;
};
