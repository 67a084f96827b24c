/*
 * Runs the tool in a forked child whose standard input, output and error are files in a scratch
 * directory, then waits for it and reads the files back. runTool and runToolLimited both go
 * through runWithLimits, one with no limits, the other with empty input; the child opens the
 * files, changes directory and sets each limit before it replaces itself with the tool.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/run_tool.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

fs::path toolPath() {
    static const fs::path path = fs::absolute(FILLWRIGHT_TOOL);
    return path;
}

int optionFailureStatus() {
    // Seen through the eight-bit status that waitpid reports, an exit of -1 reads as 255.
    return 255;
}

const char* nativeLineEnd() {
    return "\n";
}

namespace {

toolResult runWithLimits(const std::vector<std::string>& arguments,
                         const fs::path& workingDirectory, const std::string& standardInput,
                         const std::vector<std::pair<int, rlim_t>>& limits) {
    scratchDir capture;
    capture.write("stdin", standardInput);
    const std::string inPath = capture.at("stdin");
    const std::string outPath = capture.at("stdout");
    const std::string errPath = capture.at("stderr");
    const std::string program = toolPath().string();

    // The argument array is built before fork, and every string it points into stays alive until
    // execv; the array must end with a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0 || chdir(workingDirectory.c_str()) != 0) {
            // 127 marks a failure to set up the child; _exit skips the exit handlers and stream
            // flushes that the child shares with the test process.
            _exit(127);
        }
        for (const auto& [resource, bound] : limits) {
            // The soft and hard limits are both set to the bound, so the tool cannot raise its own
            // limit again.
            const rlimit limit{bound, bound};
            if (setrlimit(resource, &limit) != 0) {
                _exit(127);
            }
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    toolResult result;
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        // -1000 matches neither an exit code (0 to 255) nor 128 plus a signal, so a failed fork or
        // wait stands out.
        result.exitStatus = -1000;
        return result;
    }
    // A death by signal reads as 128 plus the signal number: SIGKILL (9) gives 137.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.standardOutput = capture.read("stdout");
    result.standardError = capture.read("stderr");
    return result;
}

}  // namespace

toolResult runTool(const std::vector<std::string>& arguments, const fs::path& workingDirectory,
                   const std::string& standardInput) {
    return runWithLimits(arguments, workingDirectory, standardInput, {});
}

toolResult runToolLimited(const std::vector<std::string>& arguments,
                          const fs::path& workingDirectory,
                          const std::vector<std::pair<int, rlim_t>>& limits) {
    return runWithLimits(arguments, workingDirectory, "", limits);
}
