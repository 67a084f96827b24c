#include "driver/command_line.h"

#include <new>
#include <optional>

#include "driver/exit_status.h"
#include "driver/run.h"
#include "driver/tool_run.h"
#include "events/text.h"
#include "record/console_log.h"
#include "templates/output_escape.h"

parseOutcome parseArguments(int argc, const char* const* argv, commandLine& parsed, runLog& log) {
    // A mistyped tool option could turn a dry run into a real one: nothing
    // is read or written when there is one, wherever it stands.
    for (int i = 1; i < argc; ++i) {
        toolOptions ignored;
        const optionReading reading = readToolOption(argv[i], ignored);
        if (reading.kind == optionWord::refused) {
            log.message(reading.refusal);
            return parseOutcome::refusedOption;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (readToolOption(argument, parsed.tools).kind == optionWord::toolOption) {
            continue;
        }
        // A lone "-" is a name: standard input as the substitutions file.
        if (argument.empty() || argument.front() != '-' || argument == standardInputName) {
            parsed.positional.push_back(argument);
            continue;
        }
        const std::size_t equals = argument.find('=');
        if (equals != std::string::npos) {
            parsed.options.assign(argument.substr(1, equals - 1), argument.substr(equals + 1));
        } else if (i + 1 == argc || kindOfWord(argv[i + 1]) == optionWord::toolOption) {
            log.message("Keyword " + withControlsEscaped(argument) + " has no value");
            return parseOutcome::optionWithoutValue;
        } else {
            parsed.options.assign(argument.substr(1), argv[++i]);
        }
    }
    if (!parsed.tools.escape.empty() && !escapeChoiceNamed(parsed.tools.escape)) {
        log.message("Option --escape takes json, xml or auto, not " + quoted(parsed.tools.escape));
        return parseOutcome::refusedOption;
    }
    return parseOutcome::parsed;
}

void printUsage(runLog& log, const std::string& programName) {
    log.message("Usage: " + withControlsEscaped(programName) +
                " <starting dir> <file of substitutions> [-F/H/I]\n"
                "[Any options of the form -<keyword>=<value> will be added to the substitutions");
}

namespace {

int runCommandLine(int argc, const char* const* argv, std::ostream& errors, std::ostream& output) {
    const std::string programName = (argc > 0 && argv[0] != nullptr) ? argv[0] : "";
    // The command line's own messages, help and a run without tool options
    // go to the console; a run with them chooses its record.
    consoleLog log(errors, output);
    commandLine parsed;
    if (argc <= 2) {
        // A lone argument draws the usage text, unless it is a tool option.
        const optionReading reading =
            argc < 2 ? optionReading{} : readToolOption(argv[1], parsed.tools);
        if (reading.kind == optionWord::refused) {
            log.message(reading.refusal);
            return exitStatus::misused;
        }
        if (reading.kind == optionWord::other) {
            printUsage(log, programName);
            return exitStatus::succeeded;
        }
    } else {
        switch (parseArguments(argc, argv, parsed, log)) {
            case parseOutcome::optionWithoutValue:
                return exitStatus::optionWithoutValue;
            case parseOutcome::refusedOption:
                return exitStatus::misused;
            case parseOutcome::parsed:
                break;
        }
    }
    if (parsed.tools.help || parsed.tools.version) {
        log.output(parsed.tools.help ? helpText(programName)
                                     : std::string("fillwright " FILLWRIGHT_VERSION "\n"));
        if (const std::optional<std::string>& failure = log.outputFailure()) {
            log.message(outputFailureMessage(*failure));
            return exitStatus::misused;
        }
        return exitStatus::succeeded;
    }
    if (parsed.tools.any()) {
        return runWithToolOptions(programName, parsed, errors, output);
    }
    if (parsed.positional.size() >= 2) {
        run(parsed.positional, parsed.options, parsed.tools, log);
    } else {
        printUsage(log, programName);
    }
    return exitStatus::succeeded;
}

}  // namespace

int fillwrightMain(int argc, const char* const* argv, std::ostream& errors, std::ostream& output) {
    try {
        return runCommandLine(argc, argv, errors, output);
    } catch (const std::bad_alloc&) {
        // Outside a template's expansion nothing can go on without the
        // memory: say so instead of ending in an abort. What the run held
        // is released by now.
        consoleLog log(errors, output);
        log.message("Not enough memory to finish the run");
        return exitStatus::misused;
    }
}
