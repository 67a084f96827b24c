#include "io/interruption.h"

#include <atomic>

namespace {

// Set from a signal handler: a lock-free atomic is safe there.
std::atomic<int> requested{0};

}  // namespace

void throwIfInterrupted() {
    if (requested.load(std::memory_order_relaxed) != 0) {
        throw runInterrupted();
    }
}

void noteInterruption(int signalNumber) {
    requested.store(signalNumber, std::memory_order_relaxed);
}

int takeInterruption() {
    return requested.exchange(0);
}
