#include "driver/run.h"

#include <map>
#include <memory>
#include <optional>

#include "builtins/built_ins.h"
#include "driver/change_commands.h"
#include "driver/environment.h"
#include "driver/secret_values.h"
#include "driver/table_sources.h"
#include "events/shown_text.h"
#include "events/text.h"
#include "io/directory.h"
#include "io/interruption.h"
#include "io/tree_lock.h"
#include "net/host_name.h"
#include "outputs/output_mode.h"
#include "pattern/glob_match.h"
#include "templates/output_escape.h"
#include "templates/subs_iter.h"

// The run, entered at run: the table from its sources in their order, the
// tree's lock, the output mode, then the walk.

std::string canonicalKeywordFor(const std::vector<std::string>& positional, runLog& log) {
    if (positional.size() < 3) {
        return "FQDN";
    }
    const std::string& selector = positional[2];
    switch (selector.empty() ? '\0' : selector.front()) {
        case 'F':
        case 'f':
            return "FQDN";
        case 'H':
        case 'h':
            return "HOST";
        case 'I':
        case 'i':
            return "IPaddr";
        default:
            log.message("Bad third argument " + quoted(selector));
            return "FQDN";
    }
}

namespace {

// The environment's variables (--env) come first, as options given before
// the command line's own, which override them. False after the message for
// a variable that leaves no keyword once its prefix is taken off.
bool takeGivenValues(const subsTable& options, const toolOptions& tools, subsTable& table,
                     tableSources& sources, runLog& log) {
    bool everyNameKept = true;
    const auto variables = tools.environmentPrefixes.empty()
                               ? std::vector<std::pair<std::string, std::string>>()
                               : environmentVariables();
    for (const std::string& prefix : tools.environmentPrefixes) {
        for (const auto& [name, value] : variables) {
            if (!nameBeginsWith(name, prefix)) {
                continue;
            }
            const std::string keyword = name.substr(prefix.size());
            if (keyword.empty()) {
                log.message("Environment variable " + quoted(name) +
                            " leaves no keyword after the prefix " + quoted(prefix) +
                            "; it is skipped");
                everyNameKept = false;
                continue;
            }
            table.assign(keyword, value);
            sources.note(keyword, tableSources::environment + name);
        }
    }
    for (const auto& [keyword, value] : options.all()) {
        table.assign(keyword, value);
        sources.note(keyword, tableSources::option);
    }
    return everyNameKept;
}

// What "option" or "environment NAME" is called in a message.
std::string givenName(const std::string& keyword, const std::string& source) {
    if (source == tableSources::option) {
        return "Option " + quoted(keyword);
    }
    const std::string variable = source.substr(std::string(tableSources::environment).size());
    return "Environment variable " + quoted(variable);
}

// A keyword the command line gave that a line replaces, with what gave it.
using replacedValues = std::map<std::string, std::string, keywordLess>;

// False when the file was opened but not read to its end.
bool readSubstitutionsFile(const std::string& path, const toolOptions& tools,
                           const secretKeys& secrets, subsTable& table, tableSources& sources,
                           replacedValues& replaced, runLog& log) {
    const substitutionsReading reading = readSubstitutions(
        table, path, log,
        [&](const std::string& keyword, std::size_t line) {
            const std::string where =
                "substitutions file " + shownText(path) + " line " + std::to_string(line);
            if (const std::string given = sources.givenSource(keyword); !given.empty()) {
                replaced.emplace(keyword, given);
                if (tools.strict) {
                    // The entry keeps the spelling the command line gave it.
                    const std::string& spelled = table.all().find(keyword)->first;
                    log.message(givenName(spelled, given) + " is replaced by substitutions file " +
                                quoted(path) + " line " + std::to_string(line));
                }
            }
            const auto found = replaced.find(keyword);
            sources.note(keyword,
                         found == replaced.end() ? where : where + ", replacing " + found->second);
        },
        tools.strict, &secrets);
    if (!reading.opened && tools.strict) {
        log.message("Cannot open substitutions file " + quoted(path));
    }
    // The table may hold a keyword's value from an earlier line where a
    // later one was never read.
    if (!reading.failure.empty() && tools.strict) {
        log.message("Cannot read all of substitutions file " + quoted(path) + ": " +
                    reading.failure);
    }
    return reading.failure.empty();
}

// The output root must be a directory apart from the templates' tree,
// which is only read.
bool usableOutputRoot(const std::string& path, const directory& root, const std::string& tree,
                      const directory& start, runLog& log) {
    if (!root.isOpen()) {
        log.message("Cannot open output root " + quoted(path) + " as a directory");
        return false;
    }
    if (start.isOpen() && root.liesWithin(start)) {
        log.message("Output root " + quoted(path) + " lies in the starting directory " +
                    quoted(tree) + ", which is only read");
        return false;
    }
    return true;
}

// The run's way of writing outputs; null, after the message, when it cannot
// be had.
std::unique_ptr<outputMode> outputModeFor(const toolOptions& tools, runLog& log,
                                          const writeSettings& settings) {
    if (tools.previews()) {
        return previewOutputs(log, tools.diff,
                              tools.replacesWhole() ? writeWay::replaced : writeWay::inPlace,
                              settings);
    }
    return tools.replacesWhole() ? atomicOutputs(log, settings)
                                 : inPlaceOutputs(log, settings.backup);
}

// What the options ask of the writes; validators are looked up by the
// output's path below the starting directory.
writeSettings writeSettingsFor(const toolOptions& tools, const std::string& tree) {
    writeSettings settings;
    settings.backup = tools.backup;
    settings.allOrNothing = tools.allOrNothing;
    if (!tools.validators.empty()) {
        settings.validatorsOf = [&tools, tree](const std::string& path) {
            std::vector<std::string> commands;
            const std::string below = pathBelow(path, tree);
            for (const globCommand& validator : tools.validators) {
                if (globMatches(validator.glob, below)) {
                    commands.push_back(validator.command);
                }
            }
            return commands;
        };
    }
    return settings;
}

}  // namespace

bool run(const std::vector<std::string>& positional, const subsTable& options,
         const toolOptions& tools, runLog& log) {
    subsTable table;
    tableSources sources;
    const bool valuesTaken = takeGivenValues(options, tools, table, sources, log);
    table.setIfAbsent("FQDN", hostFqdn());
    sources.noteNew(table, "host name");
    const std::string canonicalKeyword = canonicalKeywordFor(positional, log);
    if (tools.strict) {
        for (std::size_t extra = 3; extra < positional.size(); ++extra) {
            log.message("Extra argument " + quoted(positional[extra]) + " ignored");
        }
    }
    secretKeys secrets;
    for (const std::string& glob : tools.secretGlobs) {
        secrets.addGlob(glob);
    }
    const auto secretFiles = readSecretFiles(tools, secrets, log);
    replacedValues replaced;
    bool tableWhole =
        readSubstitutionsFile(positional[1], tools, secrets, table, sources, replaced, log);
    for (const std::string& file : tools.valuesFiles) {
        tableWhole = readSubstitutionsFile(file, tools, secrets, table, sources, replaced, log) &&
                     tableWhole;
    }
    applySecretFiles(secretFiles, table, sources);
    addBuiltIns(table, canonicalKeyword, log);
    hideSecrets(secrets, table, log);
    if (tools.explain) {
        sources.noteNew(table, "built-in");
        sources.list(log, table);
    }
    const std::string& tree = positional[0];
    const directory start = directory::open(tree);
    const bool rooted = !tools.outputRoot.empty();
    const directory root = rooted ? directory::open(tools.outputRoot) : directory();
    if (rooted && !usableOutputRoot(tools.outputRoot, root, tree, start, log)) {
        return false;
    }
    // Two runs at once would mix their texts in an output; a run that only
    // looks would see one half written. With an output root, the root is
    // written and the templates' tree only read.
    const treeLock::kind writing =
        tools.previews() ? treeLock::kind::shared : treeLock::kind::exclusive;
    std::optional<treeLock> lock;
    if (start.isOpen()) {
        std::vector<treeLock::wanted> trees = {{&start, rooted ? treeLock::kind::shared : writing}};
        if (rooted) {
            trees.push_back({&root, writing});
        }
        const std::string& shown = rooted ? tools.outputRoot : tree;
        lock.emplace(trees, [&] {
            log.note("Waiting for another run over " + quoted(shown) + " to finish");
        });
        if (!lock->held()) {
            log.message("Cannot lock " + quoted(shown) + ": " + lock->refusal());
            return valuesTaken;
        }
    }
    std::optional<outputRoot> outputsRoot;
    if (rooted && start.isOpen()) {
        outputsRoot.emplace(root, tools.outputRoot, tree, start, !tools.previews(), log);
    }
    // From here the run makes files of its own (temporary files, a private
    // directory), which a request to end it must not leave behind; the
    // wait for the lock above still ends at once.
    const interruptionWatch watch;
    // Globs match outputs by their paths below where they are written.
    const std::string& outputsTop = rooted ? tools.outputRoot : tree;
    const std::unique_ptr<outputMode> outputs =
        outputModeFor(tools, log, writeSettingsFor(tools, outputsTop));
    if (!outputs) {
        return valuesTaken;
    }
    expandSettings settings;
    // All or nothing counts what --strict counts.
    settings.strict = tools.strict || tools.allOrNothing;
    settings.explain = tools.explain;
    settings.keepOldOutputOnMessages =
        (tools.strict || tools.allOrNothing) && tools.replacesWhole();
    settings.tableIncomplete = !tableWhole;
    settings.escape = escapeChoiceNamed(tools.escape).value_or(escapeChoice::none);
    settings.secrets = secrets;
    if (!tools.changeCommands.empty()) {
        log.keepChangedOutputs();
    }
    subsIter iterator(table, log, *outputs, settings);
    if (outputsRoot) {
        iterator.writeUnder(*outputsRoot);
    }
    iterator.walk(tree, start, 0);
    throwIfInterrupted();
    const bool keep = !tools.allOrNothing || (log.messageCount() == 0 && !log.hasFailed());
    if (!keep) {
        log.message(
            std::string(tools.previews() ? "No output would be changed" : "No output was changed") +
            ": the run drew messages, and --all-or-nothing was given");
        log.runFailed();
    }
    outputs->finish(keep);
    // The commands may run the tool over the same tree.
    lock.reset();
    if (keep) {
        runChangeCommands(tools.changeCommands, outputsTop, tools.previews(), tools.json, log);
    }
    return valuesTaken;
}
