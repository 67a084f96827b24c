#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "io/directory.h"

// Runs that only look share a tree's lock; a run that writes holds it alone.
enum class treeLockKind { shared, exclusive };

// What a tree lock is made of: the system's lock of a tree, and the clock
// that times a wait for it. Each platform gives its own; tests select one
// whose clock moves only when they move it, or whose locks are refused.
class treeLockSystem {
public:
    using clock = std::chrono::steady_clock;
    enum class attempt { taken, busy, refused };

    // The lock of one tree as the system keeps it; released when destroyed.
    class systemLock {
    public:
        virtual ~systemLock() = default;
        // Takes the lock if it is free now or, with wait, once it is.
        virtual attempt take(treeLockKind wanted, bool wait) = 0;
        // The system's words for the last refusal.
        virtual std::string refusal() const = 0;
    };

    virtual ~treeLockSystem() = default;
    virtual std::unique_ptr<systemLock> lockOf(const directory& tree) = 0;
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
