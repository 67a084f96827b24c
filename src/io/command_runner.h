#pragma once

#include <optional>
#include <string>

// Runs the administrator's own commands (--validate, --on-change) through
// the system's shell: /bin/sh -c on POSIX, cmd /c on Windows. Only the
// command line names them; nothing in a tree ever does.
class commandRunner {
public:
    // Where the command's standard output and standard error go.
    enum class outputGoes {
        captured,         // both into the result, the first outputLimit bytes kept
        inherited,        // where the run's own go
        toStandardError,  // standard output onto the run's standard error
    };
    struct result {
        bool started = false;
        // The exit status; 128 plus the signal's number for one killed by it.
        int exitStatus = -1;
        std::string output;  // when captured
    };

    static constexpr std::size_t outputLimit = 4096;

    virtual ~commandRunner() = default;
    // Runs command with input on its standard input and waits for it. The
    // input is given before any output is read: with output captured, it
    // must fit in a pipe.
    virtual result run(const std::string& command, const std::string& input, outputGoes output) = 0;
};

// The platform's own.
commandRunner& platformCommandRunner();

// path as one word of the shell's command line: in single quotes on POSIX,
// in double quotes on Windows, where cmd cannot quote every name: none for
// a path holding a double quote, a percent sign or a control byte.
std::optional<std::string> quotedForShell(const std::string& path);
