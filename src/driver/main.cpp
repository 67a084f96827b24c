#include <iostream>

#include "driver/command_line.h"
#include "io/interruption.h"

#ifndef _WIN32
#include <csignal>
#endif

int main(int argc, char** argv) {
#ifndef _WIN32
    // A closed standard error stream, or a pipe whose reader went away, is an
    // ordinary failed write; the signal would end the run half way. So is a
    // write past a file-size limit: that template fails, the run goes on.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    int status = 0;
    try {
        status = fillwrightMain(argc, argv, std::cerr, std::cout);
    } catch (const runInterrupted&) {
        // What the run made is removed by now.
    }
    if (const int signalNumber = takeInterruption()) {
        endAsInterrupted(signalNumber);
    }
    return status;
}
