/*
 * Runs the administrator's commands through /bin/sh on POSIX. run makes a pipe for the child's
 * standard input, and one for its output when that is captured. It spawns sh -c with those ends
 * copied onto descriptors 0 to 2, closes the child's ends in this process, writes all input, then
 * drains the output and waits. Every pipe is opened close-on-exec, so the child keeps only the
 * copies the spawn actions make. quotedForShell wraps a path in single quotes and never refuses
 * one.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "io/command_runner.h"

extern char** environ;

namespace {

// Closes what it holds on every way out.
struct pipeEnds {
    int read = -1;
    int write = -1;
    pipeEnds() {
        int ends[2];
        // When pipe2 fails both ends stay -1, so isOpen is false and the destructor closes
        // nothing.
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
    pipeEnds(const pipeEnds&) = delete;
    pipeEnds& operator=(const pipeEnds&) = delete;
    ~pipeEnds() {
        closeEnd(read);
        closeEnd(write);
    }
    bool isOpen() const { return read >= 0; }
    static void closeEnd(int& end) {
        if (end >= 0) {
            ::close(end);
            // Set to -1 so that the destructor, running later, does not close the same descriptor
            // a second time.
            end = -1;
        }
    }
};

// A command that does not read what it is given must not end the run: a
// write to its closed pipe fails instead of raising SIGPIPE.
void giveInput(int to, const std::string& input) {
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);
    for (std::size_t done = 0; done < input.size();) {
        const ssize_t count = ::write(to, input.data() + done, input.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // A write that fails for any other reason, or writes nothing, ends the input; the rest of
        // it is never given.
        if (count <= 0) {
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    ::sigaction(SIGPIPE, &before, nullptr);
}

// Keeps the first outputLimit bytes and reads the rest away, so that the
// command never waits on a full pipe.
std::string takeOutput(int from) {
    std::string kept;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(from, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return kept;
        }
        // Once kept holds outputLimit bytes, room is 0 and nothing more is appended, but reading
        // goes on to end of file: 5000 bytes of output keep 4096 and read the other 904 away.
        const std::size_t room = commandRunner::outputLimit - kept.size();
        kept.append(buffer, std::min(room, static_cast<std::size_t>(count)));
    }
}

class posixCommandRunner final : public commandRunner {
public:
    result run(const std::string& command, const std::string& input, outputGoes output) override {
        result ran;
        pipeEnds in;
        pipeEnds out;
        // The output pipe is needed only for captured output; with inherited or toStandardError
        // output, its failure does not matter.
        if (!in.isOpen() || (output == outputGoes::captured && !out.isOpen())) {
            return ran;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
        if (output == outputGoes::captured) {
            posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
            posix_spawn_file_actions_adddup2(&actions, out.write, STDERR_FILENO);
        } else if (output == outputGoes::toStandardError) {
            // Descriptor 2 is copied onto 1, so both go where the run's standard error goes;
            // inherited output needs no action at all.
            posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
        }
        const char* arguments[] = {"sh", "-c", command.c_str(), nullptr};
        pid_t child = -1;
        const int spawned = ::posix_spawn(&child, "/bin/sh", &actions, nullptr,
                                          const_cast<char* const*>(arguments), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The child's ends must be closed here: while this process holds out.write, reading
        // out.read would never see end of file.
        pipeEnds::closeEnd(in.read);
        pipeEnds::closeEnd(out.write);
        if (spawned != 0) {
            return ran;
        }
        ran.started = true;
        giveInput(in.write, input);
        // Closing the write end gives the command end of file on its input.
        pipeEnds::closeEnd(in.write);
        if (output == outputGoes::captured) {
            // Output is drained before waitpid, so a command that fills the pipe is never left
            // waiting on a parent that waits on it.
            ran.output = takeOutput(out.read);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        // A command killed by signal 9 gives 128 + 9 = 137; a status that is neither exit nor
        // signal gives -1.
        ran.exitStatus = WIFEXITED(status)     ? WEXITSTATUS(status)
                         : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                               : -1;
        return ran;
    }
};

}  // namespace

commandRunner& platformCommandRunner() {
    static posixCommandRunner runner;
    return runner;
}

std::optional<std::string> quotedForShell(const std::string& path) {
    std::string quoted = "'";
    for (const char c : path) {
        if (c == '\'') {
            // A single quote closes the quoting, adds an escaped quote and reopens it: it's
            // becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}
