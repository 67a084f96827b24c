/*
 * Runs the --on-change commands once the outputs are written. runChangeCommands takes each
 * distinct command text in the order it first appears. It asks outputsFor which changed outputs
 * any of that command's globs match, after pathBelow strips the tree, and hands them to the
 * command through inputOf, one a line. Previews, failures and exit statuses all go into the
 * runLog.
 */
#include "driver/change_commands.h"

#include <algorithm>

#include "events/text.h"
#include "io/command_runner.h"
#include "pattern/glob_match.h"

std::string pathBelow(const std::string& path, const std::string& tree) {
    // A path outside tree is matched as given. Inside it, tree and the slashes after it are cut:
    // "out/a/b.txt" below "out" gives "a/b.txt", and "out" itself gives empty text.
    if (path.compare(0, tree.size(), tree) != 0) {
        return path;
    }
    const std::size_t names = path.find_first_not_of('/', tree.size());
    return names == std::string::npos ? std::string() : path.substr(names);
}

namespace {

// The outputs changed that a command's globs match, in the order changed.
std::vector<std::string> outputsFor(const std::vector<globCommand>& commands,
                                    const std::string& command, const std::string& tree,
                                    const std::vector<std::string>& changed) {
    std::vector<std::string> matched;
    for (const std::string& output : changed) {
        const std::string below = pathBelow(output, tree);
        // Every row with the same command text counts, so a command given with two globs matches
        // the outputs of either.
        const bool watched =
            std::any_of(commands.begin(), commands.end(), [&](const globCommand& one) {
                return one.command == command && globMatches(one.glob, below);
            });
        // An output listed twice in changed is passed once, at its first place.
        if (watched && std::find(matched.begin(), matched.end(), output) == matched.end()) {
            matched.push_back(output);
        }
    }
    return matched;
}

// One a line: a name holding a line feed would pass for two, one of them
// chosen by whoever named the file, so it is left out, with a message.
std::string inputOf(const std::vector<std::string>& outputs, const std::string& command,
                    runLog& log) {
    std::string input;
    for (const std::string& output : outputs) {
        if (output.find('\n') != std::string::npos) {
            log.message("Not passing " + quoted(output) + " to " + quoted(command) +
                        ": its name holds a line feed");
            continue;
        }
        input += output + "\n";
    }
    return input;
}

}  // namespace

void runChangeCommands(const std::vector<globCommand>& commands, const std::string& tree,
                       bool preview, bool json, runLog& log) {
    std::vector<std::string> done;
    for (const globCommand& one : commands) {
        const std::string& command = one.command;
        // Rows that repeat a command already handled are skipped, since its outputs were gathered
        // across all of its rows.
        if (std::find(done.begin(), done.end(), command) != done.end()) {
            continue;
        }
        done.push_back(command);
        const std::vector<std::string> outputs =
            outputsFor(commands, command, tree, log.changedOutputs());
        if (outputs.empty()) {
            continue;
        }
        if (preview) {
            log.output("would run " + command + "\n");
            // A preview still records the command and its outputs, with no exit status.
            log.commandRan(command, outputs, std::nullopt);
            continue;
        }
        const commandRunner::result ran =
            platformCommandRunner().run(command, inputOf(outputs, command, log),
                                        json ? commandRunner::outputGoes::toStandardError
                                             : commandRunner::outputGoes::inherited);
        // A command that could not start is recorded without an exit status. Either failure marks
        // the run failed, and the loop goes on to the next command.
        log.commandRan(command, outputs,
                       ran.started ? std::optional<int>(ran.exitStatus) : std::nullopt);
        if (!ran.started) {
            log.message("Cannot run " + quoted(command));
            log.runFailed();
        } else if (ran.exitStatus != 0) {
            log.message("Command " + quoted(command) + " failed with exit status " +
                        std::to_string(ran.exitStatus));
            log.runFailed();
        }
    }
}
