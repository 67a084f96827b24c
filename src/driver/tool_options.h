#pragma once

#include <string>
#include <vector>

// A GLOB=COMMAND value (--validate, --on-change): the first '=' ends the
// glob. Malformed when there is none, or either side is empty.
struct globCommand {
    std::string glob;
    std::string command;
    bool malformed = false;
    static globCommand of(const std::string& value);
};

// The options of the tool itself, each an argument that begins with "--".
// They change how a run reports and writes, never what a template means.
struct toolOptions {
    bool help = false;
    bool version = false;
    bool check = false;
    bool diff = false;
    bool strict = false;
    bool explain = false;
    bool verbose = false;
    // Each output is written to a temporary file and renamed over the old one.
    bool atomic = false;
    // One JSON document on standard output at the end, and nothing else there.
    bool json = false;
    // --env=PREFIX, in the order given: the environment variables whose names
    // begin with each enter the table.
    std::vector<std::string> environmentPrefixes;
    // --escape=KIND as given; checked once the command line is read.
    std::string escape;
    // --secret=GLOB: keywords whose values every report hides, beside the
    // default patterns.
    std::vector<std::string> secretGlobs;
    // --secrets-dir=DIR: each file in it a secret keyword.
    std::vector<std::string> secretsDirectories;
    // --output-root=DIR: outputs go under it, and the templates' tree is only read.
    std::string outputRoot;
    // --values=FILE, in the order given: substitutions files read after the
    // positional one, each replacing what came before.
    std::vector<std::string> valuesFiles;
    // --validate: commands that must accept an output's new text.
    std::vector<globCommand> validators;
    // --backup: an output that changes keeps its old text as NAME~.
    bool backup = false;
    // --on-change: commands run once the outputs they watch have changed.
    std::vector<globCommand> changeCommands;
    // --all-or-nothing: no output changes unless every one can.
    bool allOrNothing = false;
    // How many tool options the command line gave.
    std::size_t given = 0;

    // A run that writes no output.
    bool previews() const { return check || diff; }
    bool any() const { return given > 0; }
    // Outputs are replaced whole: --atomic, or an option that implies it.
    bool replacesWhole() const { return atomic || allOrNothing || !validators.empty(); }
};

// One row of the table of tool options: the parser, --help and the checks
// of the shell completions all read this table, and nothing else.
struct toolOptionRow {
    const char* name;  // without its dashes
    // The value's name in --help ("PREFIX"), or null for an option that
    // takes none.
    const char* valueName;
    void (*set)(toolOptions& tools, const std::string& value);
    // What --help says of it, lines after the first indented by the caller.
    std::string help;

    bool takesValue() const { return valueName != nullptr; }
    // "--check", "--env=PREFIX"
    std::string spelling() const;
};

const std::vector<toolOptionRow>& toolOptionTable();

enum class optionWord { other, toolOption, refused };

struct optionReading {
    optionWord kind = optionWord::other;
    // Why the argument is refused.
    std::string refusal;
};

// What the argument is: a tool option (its setting is made), an argument
// refused because it begins with "--" and is no tool option as written, or
// because it is a tool option's name after a single dash, which a typo makes
// of a preview; or anything else.
optionReading readToolOption(const std::string& argument, toolOptions& tools);
// The same without making the setting.
optionWord kindOfWord(const std::string& argument);
