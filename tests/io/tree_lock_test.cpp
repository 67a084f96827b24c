#include "io/tree_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "support/moved_clock.h"
#include "support/scratch_dir.h"

namespace {

using namespace std::chrono_literals;
using lockClock = treeLockSystem::clock;

// Two runs over one tree, here two openings of its directory, or over a
// directory and one below it: runs that only look share the lock, a run that
// writes waits for the other, and any run waits for one that writes. The
// waiting run is told once its wait reaches a second, and not a moment
// before.
TEST(TreeLock, WritersWaitLookersShare) {
    using kind = treeLock::kind;
    constexpr lockClock::duration limit = 1s;
    const struct {
        const char* firstAt;
        kind first;
        const char* secondAt;
        kind second;
        bool waits;
        bool heldPastTheLimit;
    } cases[] = {
        {"", kind::shared, "", kind::shared, false, false},
        {"", kind::shared, "", kind::exclusive, true, false},
        {"", kind::shared, "", kind::exclusive, true, true},
        {"", kind::exclusive, "", kind::shared, true, false},
        {"", kind::exclusive, "", kind::shared, true, true},
        {"", kind::exclusive, "", kind::exclusive, true, false},
        {"", kind::exclusive, "", kind::exclusive, true, true},
        // A run over the tree and one over a directory in it.
        {"", kind::exclusive, "a/b", kind::exclusive, true, false},
        {"a/b", kind::exclusive, "", kind::exclusive, true, true},
        {"a", kind::shared, "", kind::exclusive, true, false},
        {"", kind::exclusive, "a", kind::shared, true, true},
        {"a", kind::shared, "", kind::shared, false, false},
        {"a/b", kind::exclusive, "a/c", kind::exclusive, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstAt << static_cast<int>(c.first) << c.secondAt
                                        << static_cast<int>(c.second) << c.heldPastTheLimit);
        scratchDir dir;
        dir.makeDirectory("a/b");
        dir.makeDirectory("a/c");
        const directory one = directory::open(dir.at(c.firstAt));
        const directory other = directory::open(dir.at(c.secondAt));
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
