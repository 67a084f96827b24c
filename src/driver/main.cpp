#include <iostream>

#include "driver/command_line.h"
#include "io/interruption.h"

#ifdef _WIN32
#include <string>
#include <vector>

#include "driver/exit_status.h"
#include "io/utf8_win32.h"
#include "record/console_text.h"
#else
#include <csignal>
#endif

namespace {

int runMain(int argc, const char* const* argv) {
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

}  // namespace

#ifdef _WIN32
// The arguments come as UTF-16 and go on as UTF-8: the code page would turn
// what it cannot show into "?", and a fullwidth letter into its ASCII kin.
int wmain(int argc, wchar_t** argv) {
    showTextOnConsole(std::cout, standardStream::output);
    showTextOnConsole(std::cerr, standardStream::errors);
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        const std::optional<std::string> argument = utf8From(argv[i]);
        if (!argument) {
            std::cerr << "Argument " << i << " is not valid UTF-16: " << utf8Shown(argv[i])
                      << std::endl;
            return exitStatus::misused;
        }
        arguments.push_back(*argument);
    }
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    pointers.push_back(nullptr);
    return runMain(argc, pointers.data());
}
#else
int main(int argc, char** argv) {
    // A closed standard error stream, or a pipe whose reader went away, is an
    // ordinary failed write; the signal would end the run half way. So is a
    // write past a file-size limit: that template fails, the run goes on.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    return runMain(argc, argv);
}
#endif
