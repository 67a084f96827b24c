/*
 * Hands jobs from the owning thread to a second thread one at a time, through an atomic state. The
 * state moves from idle to waiting (post), then to done (serve, after the job), then back to idle
 * (wait); only the destructor sets stopping. Each side spins on the state for up to spinTime, then
 * sleeps on the condition variable. The stores another side may sleep for are made under the
 * mutex, so a notify cannot fall between a sleeper's check and its sleep. Calls to post and wait
 * must alternate, which posted tracks on the owner's side.
 */
#include "tokens/helper_thread.h"

#include <chrono>

#include "io/interruption.h"

namespace {

// About the time a sleeping thread takes to wake: spinning longer only
// takes a core from whoever else needs it.
constexpr auto spinTime = std::chrono::microseconds(50);
// Pauses between looks at the clock.
constexpr unsigned pausesPerLook = 64;

void pauseSpin() {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

helperThread::helperThread() : thread([this] { serve(); }) {}

helperThread::~helperThread() {
    // Waiting first leaves the state idle. If stopping were stored while a job ran, done would
    // overwrite it, and serve would then wait for a call that never comes.
    if (posted) {
        wait();
    }
    {
        std::lock_guard<std::mutex> held(lock);
        state.store(stopping);
    }
    changed.notify_all();
    thread.join();
}

template <typename Ready>
int helperThread::spinUntil(Ready ready) const {
    const auto until = std::chrono::steady_clock::now() + spinTime;
    // The clock is read only every pausesPerLook rounds, so most rounds cost one pause and one
    // load.
    int now = state.load(std::memory_order_acquire);
    for (unsigned round = 1; !ready(now); ++round) {
        pauseSpin();
        if (round % pausesPerLook == 0 && std::chrono::steady_clock::now() >= until) {
            break;
        }
        now = state.load(std::memory_order_acquire);
    }
    return now;
}

void helperThread::post(void (*newJob)(void*), void* newContext) {
    {
        std::lock_guard<std::mutex> held(lock);
        job = newJob;
        context = newContext;
        // The release pairs with the acquire in spinUntil, so a spinning serve sees job and
        // context without taking the lock.
        state.store(waiting, std::memory_order_release);
    }
    posted = true;
    changed.notify_one();
}

void helperThread::wait() {
    if (!posted) {
        return;
    }
    posted = false;
    const auto ended = [](int now) { return now == done; };
    if (!ended(spinUntil(ended))) {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [this, &ended] { return ended(state.load()); });
    }
    // Relaxed is enough here: serve waits only for waiting or stopping, and the next post stores
    // under the lock.
    state.store(idle, std::memory_order_relaxed);
}

void helperThread::serve() {
    keepInterruptionsFromThisThread();
    const auto called = [](int now) { return now == waiting || now == stopping; };
    for (;;) {
        if (!called(spinUntil(called))) {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [this, &called] { return called(state.load()); });
        }
        // Checked after waking and before the job runs.
        if (state.load(std::memory_order_acquire) == stopping) {
            return;
        }
        // The job runs outside the lock, so wait can spin on the state in the meantime.
        job(context);
        {
            std::lock_guard<std::mutex> held(lock);
            state.store(done, std::memory_order_release);
        }
        changed.notify_one();
    }
}
