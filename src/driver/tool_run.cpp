#include "driver/tool_run.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include "driver/event_notes.h"
#include "driver/exit_status.h"
#include "driver/run.h"
#include "record/console_log.h"
#include "record/json_log.h"

namespace {

// The second reading would find it empty, and a value would be lost without a word.
bool standardInputNamedTwice(const commandLine& parsed) {
    const std::vector<std::string>& files = parsed.tools.valuesFiles;
    const auto named = static_cast<std::size_t>(std::count(files.begin(), files.end(), "-")) +
                       (parsed.positional.size() >= 2 && parsed.positional[1] == "-" ? 1 : 0);
    return named > 1;
}

// The run's work and its status, once its record is chosen.
int runAndJudge(const std::string& programName, const commandLine& parsed, runLog& log) {
    const toolOptions& tools = parsed.tools;
    for (const std::string& prefix : tools.environmentPrefixes) {
        if (prefix.empty()) {
            // Every variable of the environment would enter the table.
            log.message("Option --env= needs a prefix, as in --env=APP_");
            return exitStatus::misused;
        }
    }
    const auto malformed = [&](const std::vector<globCommand>& given, const char* option) {
        for (const globCommand& one : given) {
            if (one.malformed) {
                log.message(std::string("Option --") + option + "= needs GLOB=COMMAND, as in --" +
                            option + "='*.conf=COMMAND'");
                return true;
            }
        }
        return false;
    };
    if (malformed(tools.validators, "validate") || malformed(tools.changeCommands, "on-change")) {
        return exitStatus::misused;
    }
    if (standardInputNamedTwice(parsed)) {
        log.message(
            "Standard input can be read only once: - is given twice as a substitutions file");
        return exitStatus::misused;
    }
    bool valuesTaken = true;
    if (parsed.positional.size() >= 2) {
        valuesTaken = run(parsed.positional, parsed.options, tools, log);
    } else {
        printUsage(log, programName);
    }
    if (!valuesTaken || log.hasFailed() ||
        ((tools.previews() || tools.strict) && log.messageCount() > 0)) {
        return exitStatus::misused;
    }
    return tools.previews() && log.anyChange() ? exitStatus::wouldChange : exitStatus::succeeded;
}

// The record of the run, chosen once from its tool options.
std::unique_ptr<runLog> chosenRecord(const toolOptions& tools, std::ostream& errors,
                                     std::ostream& output) {
    if (tools.json) {
        jsonLog::settings settings;
        settings.showEvents = tools.verbose;
        return std::make_unique<jsonLog>(errors, output, settings);
    }
    consoleLog::settings settings;
    settings.showVerdicts = tools.previews() || tools.verbose;
    settings.showEvents = tools.verbose;
    return std::make_unique<consoleLog>(errors, output, settings);
}

}  // namespace

int runWithToolOptions(const std::string& programName, const commandLine& parsed,
                       std::ostream& errors, std::ostream& output) {
    const std::unique_ptr<runLog> log = chosenRecord(parsed.tools, errors, output);
    const eventNotes events(*log);
    int status = exitStatus::misused;
    try {
        status = runAndJudge(programName, parsed, *log);
    } catch (const std::bad_alloc&) {
        // What the run held is released by now: the record still ends, so
        // that a document begun is whole.
        log->message("Not enough memory to finish the run");
    }
    log->runEnded(status);
    // As cat and sort do: what was printed is what scripts act on.
    if (const std::optional<std::string>& failure = log->outputFailure()) {
        log->message(outputFailureMessage(*failure));
        return exitStatus::misused;
    }
    return status;
}
