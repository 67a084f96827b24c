#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "io/directory.h"
#include "io/file_identity.h"

// Runs that only look share a directory's lock; a run that writes holds it
// alone.
enum class treeLockKind { shared, exclusive };

// What a tree lock is made of: the system's lock of one directory, the
// directories above a tree, and the clock that times a wait. Each platform
// gives its own; tests select one whose clock moves only when they move it,
// or whose locks are refused.
class treeLockSystem {
public:
    using clock = std::chrono::steady_clock;
    enum class attempt { taken, busy, refused };

    // The lock of one directory as the system keeps it, which only this
    // run's account (and the administrator) can take; released when
    // destroyed.
    class systemLock {
    public:
        virtual ~systemLock() = default;
        // Takes the lock if it is free now or, with wait, once it is.
        virtual attempt take(treeLockKind wanted, bool wait) = 0;
        // The system's words for the last refusal.
        virtual std::string refusal() const = 0;
    };

    virtual ~treeLockSystem() = default;
    // The identities of the directories above tree, the file system's root
    // first; false, with the reason, when they cannot be had.
    virtual bool identitiesAbove(const directory& tree, std::vector<fileIdentity>& above,
                                 std::string& refusal) = 0;
    virtual std::unique_ptr<systemLock> lockOf(const fileIdentity& directory) = 0;
    virtual clock::time_point now() { return clock::now(); }
    virtual void sleepFor(clock::duration span) { std::this_thread::sleep_for(span); }
};

// The system tree locks use: the platform's own unless a test has selected
// another.
treeLockSystem& activeTreeLockSystem();
// Selects replacement (the platform's own when null); returns what was
// selected before, null standing for the platform's own.
treeLockSystem* selectTreeLockSystem(treeLockSystem* replacement);
// The platform's own system, defined beside each platform's calls.
treeLockSystem& platformTreeLockSystem();
