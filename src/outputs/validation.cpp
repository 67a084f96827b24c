/*
 * Hands a candidate file to validator commands and collects their verdict. validateCandidate
 * quotes the path and holds the file for readers only while runValidators runs each command in
 * turn, then takes it back for writing. runValidators stops at the first command that cannot start
 * or exits non-zero. withCandidate builds each command line, and firstLines shapes the output
 * shown.
 */
#include "outputs/validation.h"

#include "events/text.h"

namespace {

// What a rejection shows of the command's output.
constexpr std::size_t shownLines = 10;

// Each "%s" is replaced by the quoted path, scanning left to right; other bytes are copied. "lint
// %s -q" with quoted path Q gives "lint Q -q". A lone '%' at the end is copied as it is.
std::string withCandidate(const std::string& command, const std::string& quotedPath) {
    std::string line;
    for (std::size_t at = 0; at < command.size(); ++at) {
        if (command.compare(at, 2, "%s") == 0) {
            line += quotedPath;
            // Skips the 's' as well.
            ++at;
        } else {
            line += command[at];
        }
    }
    return line;
}

// The first lines of output, each indented, control bytes but tabs shown
// escaped, so that a validator's output cannot pass for the run's own lines.
std::string firstLines(const std::string& output, bool cut) {
    std::string shown;
    std::size_t lines = 0;
    std::size_t at = 0;
    while (at < output.size() && lines < shownLines) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos) {
            end = output.size();
        }
        std::string line = output.substr(at, end - at);
        // Drops a carriage return, so CRLF output shows one line per line.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        shown += "\n    " + withControlsEscaped(line);
        ++lines;
        // Past a last line with no newline, at passes the end and the loop stops.
        at = end + 1;
    }
    // "..." shows when the runner cut the output or lines beyond the tenth remain.
    if (cut || at < output.size()) {
        shown += "\n    ...";
    }
    return shown;
}

bool runValidators(runLog& log, commandRunner& runner, const std::vector<std::string>& commands,
                   const std::string& quotedPath, const std::string& outputPath) {
    for (const std::string& command : commands) {
        const commandRunner::result ran = runner.run(
            withCandidate(command, quotedPath), std::string(), commandRunner::outputGoes::captured);
        if (!ran.started) {
            log.message("Cannot run validator " + quoted(command) + " for " + quoted(outputPath) +
                        "; it keeps its old text");
            // The first command that fails ends the run of validators; later ones never run.
            return false;
        }
        if (ran.exitStatus != 0) {
            log.message("Validator " + quoted(command) + " rejected the new text of " +
                        quoted(outputPath) + " with exit status " + std::to_string(ran.exitStatus) +
                        "; it keeps its old text" +
                        firstLines(ran.output, ran.output.size() >= commandRunner::outputLimit));
            return false;
        }
    }
    return true;
}

}  // namespace

bool validateCandidate(runLog& log, commandRunner& runner, const std::vector<std::string>& commands,
                       const fileHandle& candidate, const std::string& candidatePath,
                       const std::string& outputPath) {
    const std::optional<std::string> quotedPath = quotedForShell(candidatePath);
    // A path that cannot be quoted is never put into a command line.
    if (!quotedPath) {
        log.message("Cannot validate " + quoted(outputPath) +
                    ": its path cannot be quoted safely for the shell; it keeps its old text");
        return false;
    }
    // The candidate is held for readers only before any validator runs.
    if (!candidate.holdForReadersOnly()) {
        log.message("Cannot let the validators read the new text of " + quoted(outputPath) +
                    "; it keeps its old text");
        return false;
    }
    const bool accepted = runValidators(log, runner, commands, *quotedPath, outputPath);
    // The file is taken back even after a rejection, and a failure here overrides acceptance.
    if (!candidate.holdForWriting()) {
        // A validator may still hold it open.
        log.message("Cannot take back the new text of " + quoted(outputPath) +
                    " from its validators; it keeps its old text");
        return false;
    }
    // Acceptance counts only once the file is held for writing again.
    return accepted;
}
