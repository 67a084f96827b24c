/*
 * Builds the full help text: a fixed description of the arguments, one row for each tool option
 * taken from toolOptionTable, and the exit statuses. Each option's help begins in the same column,
 * and its continuation lines are indented to match.
 */
#include <sstream>

#include "driver/tool_options.h"
#include "driver/tool_run.h"
#include "events/text.h"

namespace {

// Of an option's spelling and the blanks after it.
constexpr std::size_t labelWidth = 11;

}  // namespace

std::string helpText(const std::string& programName) {
    std::ostringstream out;
    out << "Usage: " << withControlsEscaped(programName)
        << " <starting dir> <file of substitutions> [F|H|I] [-keyword=value | -keyword value]..."
           " [--tool-option]...\n"
           "\n"
           "Expands every file under <starting dir> whose name ends in \".pre\" into the file\n"
           "of the same path without that ending, replacing $NAME and $(name) tokens with\n"
           "the values of keywords (names compare without regard to case). Values come,\n"
           "in this order of precedence, from <file of substitutions> (keyword=value\n"
           "lines; \"-\" reads standard input, ./- a file of that name), the keyword\n"
           "options, the environment (--env), the machine's fully qualified name (FQDN)\n"
           "and the built-in keywords. An output whose text is unchanged is left alone.\n"
           "One run at a time writes a tree: a second waits for the first.\n"
           "\n"
           "  F|H|I            what CANONICAL stands for: FQDN (the default), HOST or\n"
           "                   IPaddr. Only the first letter counts, in either case, and it\n"
           "                   takes no dash: -H would be a keyword option.\n"
           "  -keyword=value   sets a keyword; -keyword value takes the next argument as\n"
           "  -keyword value   the value, unless it is a tool option.\n"
           "\n"
           "Tool options, wherever they stand. Any other argument that begins with \"--\"\n"
           "is refused, and so is a tool option's name after one dash (-check), so that\n"
           "a mistyped one reads and writes nothing:\n";
    for (const toolOptionRow& option : toolOptionTable()) {
        out << "  " << option.spelling();
        // The texts begin in one column, or two blanks after a long name.
        out << std::string(
            option.spelling().size() < labelWidth ? labelWidth - option.spelling().size() : 2, ' ');
        // Copied one character at a time so that each line feed in help can be followed by 2 +
        // labelWidth blanks, which puts the next line under the first line's text.
        for (const char c : option.help) {
            out << c;
            if (c == '\n') {
                out << std::string(2 + labelWidth, ' ');
            }
        }
        out << '\n';
    }
    out << "\n"
           "Exit status: -1 (255 on POSIX) for a keyword option without a value; 2 for\n"
           "a refused tool option or a refused --env. Else, with --check, --diff or\n"
           "--strict: 2 when any message was written to standard error, else with\n"
           "--check or --diff 1 when an output would be created or changed, else 0.\n"
           "Without those three options, 0 whatever was reported. Always 2 for a\n"
           "rejected output (--validate), a failed --on-change command, or\n"
           "--all-or-nothing changing nothing.\n"
           "\n"
           "The manual page fillwright(1) (man fillwright) is the full reference.\n";
    return out.str();
}
