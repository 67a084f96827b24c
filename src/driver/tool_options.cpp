/*
 * Reads the tool's own options against one table of rows, each holding a name, an optional value
 * name, a setter and help text. readToolOption sends an argument beginning with "--" to
 * readDoubleDash. That function finds the row by name, checks that a value is given exactly when
 * the row takes one, calls the row's setter and counts the option. A single-dash argument without
 * '=' whose word names a row, ignoring case, is refused. kindOfWord runs the same reading on a
 * throwaway toolOptions, and globCommand::of splits the GLOB=COMMAND values of --validate and
 * --on-change.
 */
#include "driver/tool_options.h"

#include <algorithm>

#include "events/text.h"
#include "outputs/output_diff.h"
#include "table/secret_keys.h"
#include "table/subs_table.h"

namespace {

// Keywords and these words compare alike: ASCII letters without regard to case.
bool sameIgnoringCase(const std::string& text, const char* name) {
    // Equality comes from the ordering alone: two texts match when neither orders before the
    // other, so "Diff" against "diff" gives false both ways and they count as the same word.
    const keywordLess less;
    return !less(text, name) && !less(name, text);
}

// The rows in the order toolOptionTable returns them; readDoubleDash and readToolOption both
// search them front to back.
std::vector<toolOptionRow> makeTable() {
    // Flag rows ignore the value they are handed. Rows with a value name either append it, so
    // --env, --secret, --secrets-dir, --values, --validate and --on-change keep every value in
    // order, or overwrite it, so --escape and --output-root keep the last one given.
    return {
        {"check", nullptr, [](toolOptions& t, const std::string&) { t.check = true; },
         "goes through the whole run but writes no output: one line per\n"
         "template on standard output, \"created <output>\", \"changed <output>\"\n"
         "or \"unchanged <output>\". New texts are kept in a private\n"
         "temporary directory, so templates and includes that read an\n"
         "earlier output see its new text. Not exact: an output that is a\n"
         "template and does not exist yet is not expanded; outputs are not\n"
         "opened for writing, so one the run could not write (permissions,\n"
         "a full disk) still shows as created or changed. Outputs a real run\n"
         "refuses (links, no regular file) are refused alike."},
        {"diff", nullptr, [](toolOptions& t, const std::string&) { t.diff = true; },
         "as --check, and after each created or changed line a unified diff\n"
         "(3 lines of context) from the current output to the new one. Texts\n"
         "over " +
             std::to_string(outputDiff::byteLimit) + " bytes or " +
             std::to_string(outputDiff::lineLimit) +
             " lines, or holding a NUL byte, get one\n"
             "line saying that they differ instead."},
        {"strict", nullptr, [](toolOptions& t, const std::string&) { t.strict = true; },
         "reports each token left as written that looks meant as a keyword,\n"
         "with its file and line: a $(NAME) whose name is written as keywords\n"
         "are in upper case, a $(name) or $NAME one edit from a keyword (two\n"
         "for names longer than six characters), with the keyword it may mean,\n"
         "and a filter unknown after a keyword ($(Get-Date), $(hostname -f),\n"
         "$HOME are meant for a shell and pass); and what a run otherwise\n"
         "passes over: a substitutions file that cannot be opened, a\n"
         "starting directory that cannot be listed, extra arguments, an\n"
         "option that the substitutions file replaces. Every message about\n"
         "a line names its file and line. With --atomic, a\n"
         "template that drew any message keeps its old output."},
        {"explain", nullptr, [](toolOptions& t, const std::string&) { t.explain = true; },
         "lists the table on standard output before the walk, one\n"
         "keyword=value a line, a tab, and where it came from; then each\n"
         ">>keyword=value directive as it is carried out, with its file and\n"
         "line. Texts with control bytes are shown quoted."},
        {"verbose", nullptr, [](toolOptions& t, const std::string&) { t.verbose = true; },
         "a created, changed or unchanged line for each output on standard\n"
         "output, as --check gives; and every event report (network\n"
         "failures among them, silent otherwise but for --json's notes) on\n"
         "standard error, which does not count as a message."},
        {"atomic", nullptr, [](toolOptions& t, const std::string&) { t.atomic = true; },
         "writes each output to a temporary file beside it, renamed over\n"
         "the old one only when complete. Not for single files bind-mounted\n"
         "elsewhere or outputs with hard links: they keep the old file."},
        {"env", "PREFIX",
         [](toolOptions& t, const std::string& value) { t.environmentPrefixes.push_back(value); },
         "every environment variable whose name begins with PREFIX\n"
         "enters the table without it, as an option given before the\n"
         "others. May be given more than once; later prefixes win."},
        {"json", nullptr, [](toolOptions& t, const std::string&) { t.json = true; },
         "one JSON document on standard output at the end, and nothing\n"
         "else there: each template with its output, verdict and messages,\n"
         "the other messages, event reports (network failures among them)\n"
         "as notes, the table with --explain, the exit status."},
        {"escape", "KIND", [](toolOptions& t, const std::string& value) { t.escape = value; },
         "every token without a filter of its own goes through the filter\n"
         "KIND: json or xml; auto chooses by the output's ending, json for\n"
         ".json, xml for .xml, .config, .csproj, .props, .targets, .xaml,\n"
         ".resx and .manifest, none for others. Keyword directives' values\n"
         "are not escaped; the tokens that write them are."},
        {"secret", "GLOB",
         [](toolOptions& t, const std::string& value) { t.secretGlobs.push_back(value); },
         "keywords matching GLOB ('*' and '?', compared without regard to\n"
         "case) hold secrets, as do *PASSWORD*, *PASSWD*, *SECRET*, *TOKEN*,\n"
         "*PRIVATE_KEY*, *API_KEY* and *CREDENTIAL* always: outputs get their\n"
         "values as they are, every report (--diff, --explain, --json,\n"
         "messages) shows ******** instead. May be given more than once."},
        {"secrets-dir", "DIR",
         [](toolOptions& t, const std::string& value) { t.secretsDirectories.push_back(value); },
         "each regular file directly in DIR is a secret keyword, its file\n"
         "name, whose value is its content without one final line end; it\n"
         "beats a line of the substitutions file. Links out of DIR, other\n"
         "files, files over 1 MiB and names that are no keyword are refused."},
        {"output-root", "DIR",
         [](toolOptions& t, const std::string& value) { t.outputRoot = value; },
         "reads the templates from the starting directory, which is only\n"
         "read, and writes each output to the same path under DIR instead:\n"
         "DIR/etc/motd for START/etc/motd.pre. Missing directories under DIR\n"
         "are made, with the template's directory's mode but no wider than\n"
         "0755, less the umask. DIR must exist; it is locked, the starting\n"
         "directory shared."},
        {"values", "FILE",
         [](toolOptions& t, const std::string& value) { t.valuesFiles.push_back(value); },
         "one more substitutions file, read after the one given as the\n"
         "second argument; may be given more than once, each file replacing\n"
         "what came before. - is standard input, once in a run."},
        {"validate", "GLOB=COMMAND",
         [](toolOptions& t, const std::string& value) {
             // A malformed GLOB=COMMAND is still stored, with its flag set, so reading the
             // argument succeeds; runAndJudge refuses it before the run starts.
             t.validators.push_back(globCommand::of(value));
         },
         "runs COMMAND on the new text of each output created or changed\n"
         "whose path below the starting directory matches GLOB (* within a\n"
         "name, ? one byte, ** across directories), %s standing for a file\n"
         "beside the output with the same ending. Status 0 puts the text in\n"
         "place; otherwise the output keeps its old text and the exit status\n"
         "is 2. Through /bin/sh -c (cmd /c on Windows). Implies --atomic;\n"
         "may be repeated."},
        {"backup", nullptr, [](toolOptions& t, const std::string&) { t.backup = true; },
         "keeps the old text of each output that changes beside it as\n"
         "NAME~, with its mode and owner, replacing an older backup."},
        {"on-change", "GLOB=COMMAND",
         [](toolOptions& t, const std::string& value) {
             // Stored as given, duplicates included; a malformed value is refused before the run,
             // as with --validate.
             t.changeCommands.push_back(globCommand::of(value));
         },
         "once every output is written and the tree let go, runs each\n"
         "distinct COMMAND once, in the order given, if an output matching\n"
         "its GLOB was created or changed, with their paths on standard\n"
         "input, one a line. A failure gives exit status 2. --check and\n"
         "--diff print \"would run COMMAND\" instead. May be repeated."},
        {"all-or-nothing", nullptr,
         [](toolOptions& t, const std::string&) { t.allOrNothing = true; },
         "no output changes unless every template expands without a\n"
         "message (as --strict counts them) and every validator accepts\n"
         "its text: all new texts are written and flushed first, then put\n"
         "in place. Otherwise every output keeps its old text, no\n"
         "--on-change command runs and the exit status is 2. Implies\n"
         "--atomic."},
        {"help", nullptr, [](toolOptions& t, const std::string&) { t.help = true; }, "this text."},
        {"version", nullptr, [](toolOptions& t, const std::string&) { t.version = true; },
         "the program's name and version."},
    };
}

// The refusal's text is shown to the user as it stands, so it carries the whole explanation.
optionReading refused(std::string why) {
    return {optionWord::refused, std::move(why)};
}

// An argument that begins with "--".
optionReading readDoubleDash(const std::string& argument, toolOptions& tools) {
    // Only the first '=' matters: the name ends there and everything after it is the value, '='
    // signs included.
    const std::size_t equals = argument.find('=');
    // The name is what lies between the dashes and the '='. For "--env=APP_", equals is 5, so this
    // is substr(2, 3), "env". Without '=', npos takes the rest of the argument. "--" alone gives
    // an empty name, which no row has, so it is refused as unknown.
    const std::string name = argument.substr(2, equals == std::string::npos ? equals : equals - 2);
    const auto& table = toolOptionTable();
    // Names are compared exactly and with case, so "--Check" finds no row and is refused as
    // unknown.
    const auto row = std::find_if(table.begin(), table.end(), [&](const toolOptionRow& candidate) {
        return name == candidate.name;
    });
    if (row == table.end()) {
        // "--DB_PASSWORD=..." is a keyword option with one dash too many,
        // and its value must not reach a CI log.
        return refused("Unknown option " + quoted(secretKeys().maskedAfterFirstWord(argument)) +
                       "; see fillwright --help");
    }
    // A flag given a value, as in "--check=1", is refused rather than having the value silently
    // dropped.
    if (!row->takesValue() && equals != std::string::npos) {
        return refused("Option --" + name + " takes no value");
    }
    // "--env" without '=' is refused with the row's spelling "--env=PREFIX". "--env=" passes here
    // with an empty value, which runAndJudge refuses later.
    if (row->takesValue() && equals == std::string::npos) {
        return refused("Option --" + name + " needs a value: write " + row->spelling());
    }
    // The value is everything after the first '='. "--validate=*.conf=nginx -t" hands
    // "*.conf=nginx -t" to the setter, and globCommand::of then splits it at its own first '='.
    row->set(tools, equals == std::string::npos ? std::string() : argument.substr(equals + 1));
    // Counts every accepted tool option, repeats included; toolOptions::any reads this count.
    ++tools.given;
    return {optionWord::toolOption, {}};
}

}  // namespace

// Examples: "*.conf=nginx -t" gives glob "*.conf" and command "nginx -t". "=cmd" and "*.conf=" are
// malformed because one side is empty. A value with no '=' keeps the whole text as the glob and is
// malformed.
globCommand globCommand::of(const std::string& value) {
    const std::size_t equals = value.find('=');
    if (equals == std::string::npos) {
        return {value, std::string(), true};
    }
    // Only the first '=' splits, so the command itself may hold '=' signs.
    globCommand read{value.substr(0, equals), value.substr(equals + 1)};
    read.malformed = read.glob.empty() || read.command.empty();
    return read;
}

std::string toolOptionRow::spelling() const {
    // Gives "--check" for a flag and "--env=PREFIX" for a row that takes a value; refusal messages
    // use this spelling.
    return std::string("--") + name + (takesValue() ? std::string("=") + valueName : "");
}

const std::vector<toolOptionRow>& toolOptionTable() {
    // Built on the first call and kept for the program's life, so every caller, including the
    // parser, reads the same rows.
    static const std::vector<toolOptionRow> table = makeTable();
    return table;
}

optionReading readToolOption(const std::string& argument, toolOptions& tools) {
    // A prefix test: any argument starting with "--" is judged here as a tool option and never
    // falls through to be a keyword.
    if (argument.rfind("--", 0) == 0) {
        return readDoubleDash(argument, tools);
    }
    // Left to the caller as other: "-" alone, anything not starting with '-', and any single-dash
    // argument holding '=', so "-check=VALUE" stays a keyword option.
    if (argument.size() < 2 || argument[0] != '-' || argument.find('=') != std::string::npos) {
        return {};
    }
    // -check, -Diff: a tool option missing a dash would silently become a
    // keyword option taking the next argument, and a preview a real run.
    const std::string word = argument.substr(1);
    for (const toolOptionRow& row : toolOptionTable()) {
        // For example, "-Diff" gives the word "Diff", which matches "diff", and the message
        // suggests "--diff" or "-Diff=VALUE".
        if (sameIgnoringCase(word, row.name)) {
            return refused("Option " + argument + " looks like --" + row.name + "; write " +
                           row.spelling() + ", or " + argument +
                           "=VALUE for a keyword of that name");
        }
    }
    // A single-dash word that names no tool option, such as "-x", is other and is the caller's to
    // interpret.
    return {};
}

optionWord kindOfWord(const std::string& argument) {
    // The setter writes into this local, which is then discarded, and the refusal text is dropped;
    // only the kind is returned.
    toolOptions ignored;
    return readToolOption(argument, ignored).kind;
}
