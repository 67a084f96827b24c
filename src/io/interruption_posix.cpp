#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "io/interruption.h"

namespace {

constexpr int watched[] = {SIGINT, SIGTERM};
struct sigaction previous[2];

extern "C" void noteSignal(int number) {
    noteInterruption(number);
}

}  // namespace

// Without SA_RESTART: a read or wait that the signal cuts short returns,
// and the run comes to its next safe point.
interruptionWatch::interruptionWatch() {
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 2; ++i) {
        ::sigaction(watched[i], &action, &previous[i]);
    }
}

interruptionWatch::~interruptionWatch() {
    for (int i = 0; i < 2; ++i) {
        ::sigaction(watched[i], &previous[i], nullptr);
    }
}

void endAsInterrupted(int signalNumber) {
    ::signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signalNumber);
    // Where the signal's default is ignored: the shell's status for it.
    ::_exit(128 + signalNumber);
}

void keepInterruptionsFromThisThread() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int number : watched) {
        sigaddset(&blocked, number);
    }
    ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
}
