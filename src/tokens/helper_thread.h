#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A second thread that runs one job at a time for the thread that made it.
// Jobs are short and come one after another, so each side spins a moment
// before it sleeps: waking a sleeping thread costs more than most jobs take
// to start.
class helperThread {
public:
    helperThread();
    helperThread(const helperThread&) = delete;
    helperThread& operator=(const helperThread&) = delete;
    // Waits for a job still running.
    ~helperThread();

    // Runs job(context) on the thread. A job posted before must have been
    // waited for; the job must not throw.
    void post(void (*job)(void*), void* context);
    // Until the job posted last has ended.
    void wait();

private:
    enum : int { idle, waiting, done, stopping };
    void serve();
    // Spins until ready(state), for some microseconds at most; the state then.
    template <typename Ready>
    int spinUntil(Ready ready) const;

    std::mutex lock;
    std::condition_variable changed;
    std::atomic<int> state{idle};
    void (*job)(void*) = nullptr;
    void* context = nullptr;
    bool posted = false;
    // Last: it starts once the members above are made.
    std::thread thread;
};
