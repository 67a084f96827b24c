#include "io/tree_lock.h"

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

// Tries again until the note is due, then leaves the wait to the system,
// which costs nothing however long it lasts.
treeLock::treeLock(const directory& tree, kind wanted, const std::function<void()>& longWait) {
    using attempt = treeLockSystem::attempt;
    treeLockSystem& system = activeTreeLockSystem();
    lock = system.lockOf(tree);
    const auto deadline = system.now() + longWaitAfter;
    attempt result = lock->take(wanted, false);
    while (result == attempt::busy) {
        if (system.now() >= deadline) {
            longWait();
            result = lock->take(wanted, true);
            break;
        }
        system.sleepFor(tryAgainAfter);
        result = lock->take(wanted, false);
    }
    taken = result == attempt::taken;
}

std::string treeLock::refusal() const {
    return taken ? std::string() : lock->refusal();
}
