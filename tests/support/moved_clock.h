#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io/tree_lock_system.h"

// The platform's own locks, timed by a clock that stands still until the
// test moves it. Any move ends a sleep, as a real sleep may end late: the
// lock must read the clock, not count its sleeps.
class movedClock final : public treeLockSystem {
public:
    movedClock() : previous(selectTreeLockSystem(this)) {}
    movedClock(const movedClock&) = delete;
    movedClock& operator=(const movedClock&) = delete;
    ~movedClock() override { selectTreeLockSystem(previous); }

    bool identitiesAbove(const directory& tree, std::vector<fileIdentity>& above,
                         std::string& refusal) override {
        return platformTreeLockSystem().identitiesAbove(tree, above, refusal);
    }
    std::unique_ptr<systemLock> lockOf(const fileIdentity& locked) override {
        return platformTreeLockSystem().lockOf(locked);
    }
    treeLockSystem::clock::time_point now() override {
        const std::lock_guard<std::mutex> guard(mutex);
        return treeLockSystem::clock::time_point() + elapsed;
    }
    void sleepFor(treeLockSystem::clock::duration) override {
        std::unique_lock<std::mutex> guard(mutex);
        const int movesBefore = moves;
        ++sleeps;
        moved.wait(guard, [&] { return moves != movesBefore; });
    }

    void moveTo(treeLockSystem::clock::duration sinceStart) {
        const std::lock_guard<std::mutex> guard(mutex);
        elapsed = sinceStart;
        ++moves;
        moved.notify_all();
    }
    int sleepsBegun() {
        const std::lock_guard<std::mutex> guard(mutex);
        return sleeps;
    }

private:
    treeLockSystem* previous;
    std::mutex mutex;
    std::condition_variable moved;
    treeLockSystem::clock::duration elapsed{};
    int moves = 0;
    int sleeps = 0;
};

// Whether the other thread gets where the test expects it; the bound of
// real time is there only so that a fault cannot hang the test.
template <typename condition>
bool eventually(condition reached) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!reached()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
