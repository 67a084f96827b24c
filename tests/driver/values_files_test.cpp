/*
 * Checks how --values adds substitutions files after the positional one, and how a --json
 * --explain report names the source of each value. Each case writes three small files and runs the
 * tool over an empty tree or a one-template tree. It then reads either the report's table through
 * tableOf or the text of tree/t. Later files replace earlier ones in the order given, standard
 * input counts as the file named -, and a later file can replace an option's value.
 */
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/scratch_dir.h"

// --values: more substitutions files after the positional one, each
// replacing what came before, every value named by its file and line.
namespace {

using json = nlohmann::json;

// keyword -> "value <- source", from a --json --explain report.
std::map<std::string, std::string> tableOf(const std::string& report) {
    // Maps each table entry to keyword -> "value <- source". If the output is not JSON,
    // json::parse throws and the test fails.
    std::map<std::string, std::string> table;
    const json parsed = json::parse(report);
    for (const json& entry : parsed["table"]) {
        table[entry["keyword"]] =
            entry["value"].get<std::string>() + " <- " + entry["source"].get<std::string>();
    }
    return table;
}

TEST(ValuesFiles, LaterFilesReplaceEarlierOnesAndEachValueNamesItsFile) {
    // Only the keywords listed in expected are checked; any other keyword in the report is
    // ignored.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string standardInput;
        std::map<std::string, std::string> expected;
    } cases[] = {
        {"files in order",
         {"common.subs", "--values=web1.subs", "--values=late.subs"},
         "",
         {{"PORT", "80 <- substitutions file common.subs line 2"},
          {"ROLE", "web <- substitutions file web1.subs line 1"},
          {"NAME", "late <- substitutions file late.subs line 1"}}},
        {"the order given, not the order of names",
         {"common.subs", "--values=late.subs", "--values=web1.subs"},
         "",
         {{"NAME", "web1 <- substitutions file web1.subs line 2"}}},
        {"standard input among them",
         {"common.subs", "--values=-", "--values=late.subs"},
         "\nROLE=piped\n",
         {{"ROLE", "piped <- substitutions file - line 2"},
          {"NAME", "late <- substitutions file late.subs line 1"}}},
        {"standard input as the positional file",
         {"-", "--values=web1.subs"},
         "PORT=8080\nNAME=piped\n",
         {{"PORT", "8080 <- substitutions file - line 1"},
          {"NAME", "web1 <- substitutions file web1.subs line 2"}}},
        {"an option replaced by a later file",
         {"common.subs", "-ROLE=option", "--values=web1.subs"},
         "",
         {{"ROLE", "web <- substitutions file web1.subs line 1, replacing option"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratchDir dir;
        dir.write("common.subs", "NAME=common\nPORT=80\nROLE=base\n");
        dir.write("web1.subs", "ROLE=web\nNAME=web1\n");
        dir.write("late.subs", "NAME=late\n");
        dir.makeDirectory("tree");
        std::vector<std::string> arguments = {"tree"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        // --explain with --json makes standard output the JSON report that tableOf reads.
        arguments.insert(arguments.end(), {"--explain", "--json", "-FQDN=a.example.org"});
        const toolResult result = runTool(arguments, dir.path(), c.standardInput);
        EXPECT_EQ(result.standardError, "");
        const auto table = tableOf(result.standardOutput);
        for (const auto& [keyword, line] : c.expected) {
            // A keyword missing from the report shows as (none), so the failure message stays
            // readable.
            EXPECT_EQ(table.count(keyword) ? table.at(keyword) : "(none)", line) << keyword;
        }
    }
}

// A file that cannot be read is passed over, and named with --strict;
// standard input read twice would lose a value without a word.
TEST(ValuesFiles, UnreadableFilesAndASecondStandardInputAreReported) {
    // A missing file is skipped without a word. With --strict it is reported and the status is 2,
    // though later files still apply. Naming - twice is refused before any output is written.
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* errors;
        const char* output;  // what tree/t holds after the run
    } cases[] = {
        {{"subs", "--values=missing", "--values=more"}, 0, "", "more"},
        {{"subs", "--values=missing", "--values=more", "--strict"},
         2,
         "Cannot open substitutions file \"missing\"\n",
         "more"},
        {{"-", "--values=-"},
         2,
         "Standard input can be read only once: - is given twice as a substitutions file\n",
         nullptr},
        {{"subs", "--values=-", "--values=-"},
         2,
         "Standard input can be read only once: - is given twice as a substitutions file\n",
         nullptr},
    };
    for (const auto& c : cases) {
        scratchDir dir;
        dir.write("subs", "V=subs\n");
        dir.write("more", "V=more\n");
        dir.write("tree/t.pre", "$V\n");
        std::vector<std::string> arguments = {"tree"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.push_back("-FQDN=a.example.org");
        // Standard input always holds V=piped, which matters only where - is named.
        const toolResult result = runTool(arguments, dir.path(), "V=piped\n");
        // arguments[2] is the first --values option, since arguments[0] is tree and arguments[1]
        // the positional file.
        SCOPED_TRACE(arguments[2]);
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_EQ(result.standardError, c.errors);
        // A null output means tree/t must not exist, because the run stops before writing.
        EXPECT_EQ(dir.exists("tree/t"), c.output != nullptr);
        if (c.output != nullptr) {
            EXPECT_EQ(dir.read("tree/t"), withNativeLineEnds(std::string(c.output) + "\n"));
        }
    }
}

}  // namespace
