#include "io/tree_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "support/scratch_dir.h"

namespace {

using namespace std::chrono_literals;
using lockClock = treeLockSystem::clock;

// The platform's own locks, timed by a clock that stands still until the
// test moves it. Any move ends a sleep, as a real sleep may end late: the
// lock must read the clock, not count its sleeps.
class movedClock final : public treeLockSystem {
public:
    movedClock() : previous(selectTreeLockSystem(this)) {}
    movedClock(const movedClock&) = delete;
    movedClock& operator=(const movedClock&) = delete;
    ~movedClock() override { selectTreeLockSystem(previous); }

    std::unique_ptr<systemLock> lockOf(const directory& tree) override {
        return platformTreeLockSystem().lockOf(tree);
    }
    lockClock::time_point now() override {
        const std::lock_guard<std::mutex> guard(mutex);
        return lockClock::time_point() + elapsed;
    }
    void sleepFor(lockClock::duration) override {
        std::unique_lock<std::mutex> guard(mutex);
        const int movesBefore = moves;
        ++sleeps;
        moved.wait(guard, [&] { return moves != movesBefore; });
    }

    void moveTo(lockClock::duration sinceStart) {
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
    lockClock::duration elapsed{};
    int moves = 0;
    int sleeps = 0;
};

// Whether the other thread gets where the test expects it; the bound of
// real time is there only so that a fault cannot hang the test.
template <typename condition>
bool eventually(condition reached) {
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (!reached()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Two runs over one tree, here two openings of its directory: runs that
// only look share the lock, a run that writes waits for the other, and any
// run waits for one that writes. The waiting run is told once its wait
// reaches a second, and not a moment before.
TEST(TreeLock, WritersWaitLookersShare) {
    using kind = treeLock::kind;
    constexpr lockClock::duration limit = 1s;
    const struct {
        kind first;
        kind second;
        bool waits;
        bool heldPastTheLimit;
    } cases[] = {
        {kind::shared, kind::shared, false, false},
        {kind::shared, kind::exclusive, true, false},
        {kind::shared, kind::exclusive, true, true},
        {kind::exclusive, kind::shared, true, false},
        {kind::exclusive, kind::shared, true, true},
        {kind::exclusive, kind::exclusive, true, false},
        {kind::exclusive, kind::exclusive, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.first) << static_cast<int>(c.second)
                                        << c.heldPastTheLimit);
        scratchDir dir;
        const directory one = directory::open(dir.at(""));
        const directory other = directory::open(dir.at(""));
        movedClock clock;
        auto holder = std::make_unique<treeLock>(one, c.first, [] {});
        ASSERT_TRUE(holder->held());
        std::atomic<bool> told{false};
        std::atomic<bool> held{false};
        std::atomic<bool> done{false};
        std::thread second([&] {
            const treeLock waiting(other, c.second, [&] { told = true; });
            held = waiting.held();
            done = true;
        });
        // The lock at once, or a sleep before the next try.
        EXPECT_TRUE(eventually([&] { return done || clock.sleepsBegun() == 1; }));
        EXPECT_EQ(done, !c.waits);
        if (c.waits) {
            clock.moveTo(limit - 1ms);
            EXPECT_TRUE(eventually([&] { return clock.sleepsBegun() == 2; }));
            EXPECT_FALSE(told);
            if (c.heldPastTheLimit) {
                clock.moveTo(limit);
                EXPECT_TRUE(eventually([&] { return told.load(); }));
                EXPECT_FALSE(done);
            }
        }
        holder.reset();
        if (!c.heldPastTheLimit) {
            clock.moveTo(limit - 1ms);
        }
        second.join();
        EXPECT_TRUE(held);
        EXPECT_EQ(told, c.heldPastTheLimit);
    }
}

}  // namespace
