#include "io/tree_lock.h"

#include <map>

namespace {

constexpr auto longWaitAfter = std::chrono::seconds(1);
// Soon enough that a freed lock is taken at once, seldom enough to cost
// nothing while the wait lasts.
constexpr auto tryAgainAfter = std::chrono::milliseconds(10);

treeLockSystem* selectedSystem = nullptr;

}  // namespace

treeLockSystem& activeTreeLockSystem() {
    return selectedSystem ? *selectedSystem : platformTreeLockSystem();
}

treeLockSystem* selectTreeLockSystem(treeLockSystem* replacement) {
    treeLockSystem* previous = selectedSystem;
    selectedSystem = replacement;
    return previous;
}

treeLock::treeLock(const directory& tree, kind how, const std::function<void()>& longWait)
    : treeLock(std::vector<wanted>{{&tree, how}}, longWait) {}

// Every run takes its directories' locks in the order of their identities:
// two runs that want some of the same locks take those in the same order, so
// neither can hold one that the other waits for while it waits for one the
// other holds. A directory wanted twice is locked once, the stronger way.
// Each lock is tried again until the note is due, then the wait is left to
// the system, which costs nothing however long it lasts.
treeLock::treeLock(const std::vector<wanted>& trees, const std::function<void()>& longWait) {
    using attempt = treeLockSystem::attempt;
    treeLockSystem& system = activeTreeLockSystem();
    std::map<fileIdentity, kind> ordered;
    for (const wanted& each : trees) {
        std::vector<fileIdentity> above;
        if (!system.identitiesAbove(*each.tree, above, refused)) {
            return;
        }
        for (const fileIdentity& identity : above) {
            ordered.emplace(identity, kind::shared);
        }
        kind& own = ordered.emplace(each.tree->identity(), each.how).first->second;
        if (each.how == kind::exclusive) {
            own = kind::exclusive;
        }
    }
    const auto deadline = system.now() + longWaitAfter;
    bool told = false;
    for (const auto& [identity, how] : ordered) {
        locks.push_back(system.lockOf(identity));
        treeLockSystem::systemLock& lock = *locks.back();
        attempt result = lock.take(how, told);
        while (result == attempt::busy) {
            if (system.now() >= deadline) {
                told = true;
                longWait();
                result = lock.take(how, true);
                break;
            }
            system.sleepFor(tryAgainAfter);
            result = lock.take(how, false);
        }
        if (result != attempt::taken) {
            refused = lock.refusal();
            locks.clear();
            return;
        }
    }
    taken = true;
}
