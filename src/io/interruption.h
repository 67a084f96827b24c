#pragma once

#include <exception>

// A request from outside to end the run: SIGINT or SIGTERM on POSIX, a
// console control event on Windows. While a watch lives, a request is only
// noted, and the run ends at its next safe point (a template begun, a read),
// by throwing runInterrupted, so that what it made (a temporary file, a
// private directory) is removed on the way out; the process then ends as
// the request would have ended it. Outside a watch a request ends the
// process at once, as it always did: nothing of the run's is there yet.
class interruptionWatch {
public:
    interruptionWatch();
    interruptionWatch(const interruptionWatch&) = delete;
    interruptionWatch& operator=(const interruptionWatch&) = delete;
    ~interruptionWatch();
};

class runInterrupted : public std::exception {
public:
    const char* what() const noexcept override { return "run interrupted"; }
};

// Throws runInterrupted when a request was noted.
void throwIfInterrupted();
// Notes a request, by its signal number (SIGINT, SIGTERM); what the
// platform's handler calls.
void noteInterruption(int signalNumber);
// The request noted, cleared; 0 for none.
int takeInterruption();
// Ends the process as the request would have, had it not been watched.
[[noreturn]] void endAsInterrupted(int signalNumber);
// For a thread the run starts: requests are noted by the main thread alone,
// whose waits they must cut short.
void keepInterruptionsFromThisThread();
