/*
 * Tests the features meant for programs that drive the tool. --env prefixes turn environment
 * variables into keyword values, and --json prints one report with each template's output, verdict
 * and messages, plus the run's notes and exit status. Most tests run the built tool through
 * runTool in a scratch directory and parse its standard output as JSON. The network test calls
 * fillwrightMain in-process with a fakeNetSystem, so the reset can be made to fail.
 * environmentVariables keeps its variables set for the whole test, so runs started during it
 * inherit them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "net/fake_net_system.h"
#include "support/run_tool.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

// For the programs that drive a run: values from the environment and one
// JSON document of what the run did.
namespace {

using json = nlohmann::json;

// Sets environment variables for as long as it lives; runs inherit them.
class environmentVariables {
public:
    // Each name is remembered so the destructor can remove exactly the variables this object set.
    explicit environmentVariables(const std::map<std::string, std::string>& variables) {
        for (const auto& [name, value] : variables) {
            set(name, value.c_str());
            names.push_back(name);
        }
    }
    ~environmentVariables() {
        for (const std::string& name : names) {
            set(name, nullptr);
        }
    }
    // Copying is deleted, because two copies would each unset the same names.
    environmentVariables(const environmentVariables&) = delete;
    environmentVariables& operator=(const environmentVariables&) = delete;

private:
    static void set(const std::string& name, const char* value) {
#ifdef _WIN32
        // _putenv_s with an empty value removes the variable, which stands in for unsetenv on
        // Windows.
        _putenv_s(name.c_str(), value != nullptr ? value : "");
#else
        if (value != nullptr) {
            ::setenv(name.c_str(), value, 1);
        } else {
            ::unsetenv(name.c_str());
        }
#endif
    }
    std::vector<std::string> names;
};

// The report's table as keyword -> "value <- source".
std::map<std::string, std::string> tableOf(const json& report) {
    std::map<std::string, std::string> table;
    // A report with no table yields an empty map. If a keyword appeared twice, the later entry
    // would win.
    for (const json& entry : report.value("table", json::array())) {
        table[entry["keyword"]] =
            entry["value"].get<std::string>() + " <- " + entry["source"].get<std::string>();
    }
    return table;
}

// Environment variables come in as options given before the command line's
// own: options override them, the substitutions file replaces them, later
// prefixes win, and built-ins fill only what is left.
TEST(Automation, EnvironmentValuesTakeTheirPlaceAmongTheSources) {
    // Worked case: A comes from the environment and an option, and the option wins. B comes from
    // the environment and the file, and the file replaces it. C comes from both prefixes, and APP_
    // wins because it comes later. FQDN comes from the environment, and HOST takes the built-in
    // "beta" from it. FWX_D matches neither prefix.
    const environmentVariables set({{"FW_A", "env"},
                                    {"FW_B", "env"},
                                    {"FW_C", "env"},
                                    {"FW_FQDN", "beta.example.net"},
                                    {"APP_C", "later prefix"},
                                    {"FWX_D", "not the prefix"}});
    scratchDir dir;
    dir.write("subs", "B=file\n");
    dir.makeDirectory("tree");
    const toolResult result =
        runTool({"tree", "subs", "--env=FW_", "--env=APP_", "-A=option", "--explain", "--json"},
                dir.path());
    EXPECT_EQ(result.standardError, "");
    const std::map<std::string, std::string> table = tableOf(json::parse(result.standardOutput));
    const std::map<std::string, std::string> expected = {
        {"A", "option <- option"},
        {"B", "file <- substitutions file subs line 1, replacing environment FW_B"},
        {"C", "later prefix <- environment APP_C"},
        {"FQDN", "beta.example.net <- environment FW_FQDN"},
        {"HOST", "beta <- built-in"},
    };
    for (const auto& [keyword, line] : expected) {
        EXPECT_EQ(table.count(keyword) ? table.at(keyword) : "(none)", line) << keyword;
    }
    EXPECT_EQ(table.count("D") + table.count("X_D"), 0u);
}

// A prefix that would take every variable, or a variable that leaves no
// name, is refused with status 2; the first before anything is read.
TEST(Automation, EnvironmentValuesThatNameNothingAreRefused) {
    // An empty prefix is refused before anything is read, so tree/t is never written. FW_ leaves
    // an empty keyword and is skipped with a message; the run still writes tree/t but exits with
    // status 2.
    const environmentVariables set({{"FW_", "no name"}, {"FW_OK", "kept"}});
    const struct {
        const char* prefix;
        const char* errors;
        bool written;
    } cases[] = {
        {"--env=", "Option --env= needs a prefix, as in --env=APP_\n", false},
        {"--env=FW_",
         "Environment variable \"FW_\" leaves no keyword after the prefix \"FW_\"; it is "
         "skipped\n",
         true},
    };
    for (const auto& c : cases) {
        scratchDir dir;
        dir.write("subs", "");
        dir.write("tree/t.pre", "$(OK)\n");
        const toolResult result =
            runTool({"tree", "subs", c.prefix, "-FQDN=alpha.example.org"}, dir.path());
        EXPECT_EQ(result.exitStatus, 2) << c.prefix;
        EXPECT_EQ(result.standardError, c.errors);
        EXPECT_EQ(dir.exists("tree/t"), c.written) << c.prefix;
    }
}

// Each template with its output, verdict and messages (file and line), in
// real runs, checks and failures; and nothing but the report on standard
// output.
TEST(Automation, ReportsSayWhatEachRunDid) {
    // Without --check or --strict, the failing include still yields "changed" and status 0.
    // --check reports the same verdicts with status 2. --strict --atomic turns bad's verdict into
    // "failed".
    const struct {
        std::vector<std::string> options;
        int status;
        std::map<std::string, std::string> verdicts;
    } cases[] = {
        {{"--json"},
         0,
         {{"tree/new", "created"},
          {"tree/old", "changed"},
          {"tree/same", "unchanged"},
          {"tree/bad", "changed"}}},
        {{"--json", "--check"},
         2,
         {{"tree/new", "created"},
          {"tree/old", "changed"},
          {"tree/same", "unchanged"},
          {"tree/bad", "changed"}}},
        {{"--json", "--strict", "--atomic"},
         2,
         {{"tree/new", "created"},
          {"tree/old", "changed"},
          {"tree/same", "unchanged"},
          {"tree/bad", "failed"}}},
    };
    for (const auto& c : cases) {
        const std::string label = c.options.back();
        scratchDir dir;
        dir.write("subs", "");
        dir.write("tree/new.pre", "$(FQDN)\n");
        dir.write("tree/old.pre", "new\n");
        dir.write("tree/old", "old\n");
        dir.write("tree/same.pre", "same\n");
        dir.write("tree/same", withNativeLineEnds("same\n"));
        dir.write("tree/bad.pre", "a\n>>include missing\n");
        dir.write("tree/bad", "earlier\n");
        std::vector<std::string> arguments = {"tree", "subs", "-FQDN=alpha.example.org"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const toolResult result = runTool(arguments, dir.path());
        // Parsing the whole of standard output as JSON proves nothing else was printed there.
        const json report = json::parse(result.standardOutput);
        EXPECT_EQ(report["format"], 1) << label;
        EXPECT_EQ(report["exitStatus"], c.status) << label;
        EXPECT_EQ(result.exitStatus, c.status) << label;
        std::map<std::string, std::string> verdicts;
        for (const json& entry : report["templates"]) {
            verdicts[entry["output"]] = entry["verdict"];
            if (entry["output"] == "tree/bad") {
                const json& message = entry["messages"].at(0);
                EXPECT_EQ(message["file"], "tree/bad.pre") << label;
                EXPECT_EQ(message["line"], 2) << label;
                EXPECT_EQ(message["text"].get<std::string>().rfind("Cannot open include file", 0),
                          0u);
            }
        }
        EXPECT_EQ(verdicts, c.verdicts) << label;
        // Standard error keeps its lines.
        EXPECT_EQ(result.standardError.rfind("Cannot open include file \"tree/missing\"", 0), 0u);
    }
}

// A network failure, silent by design, is a note of the JSON report and,
// with --verbose, a line on standard error; it is no message and leaves the
// exit status alone.
TEST(Automation, NetworkFailuresAreNotesThatDoNotCount) {
    const std::string failure =
        "Failure: commonEvent/function reports failure \"<unrecognised NRC error code>(254)\" | "
        "Netbios(NCBRESET)";
    const struct {
        std::vector<std::string> options;
        bool netbiosFails;
        int status;
        std::string errors;
        std::vector<std::string> notes;  // of the JSON report
    } cases[] = {
        {{"--json"}, true, 0, "", {failure}},
        {{"--json", "--check"}, true, 1, "", {failure}},
        {{"--json", "--check"}, false, 1, "", {}},
        {{"--json", "--strict", "--verbose"}, true, 0, failure + "\n", {failure}},
        {{"--check"}, true, 1, "", {}},
        {{"--check", "--verbose"}, true, 1, failure + "\n", {}},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const std::string& option : c.options) {
            label += option + " ";
        }
        label += c.netbiosFails ? "failing" : "working";
        scratchDir dir;
        dir.write("subs", "");
        dir.write("tree/t.pre", "x\n");
        fakeNetSystem system;
        // A nonzero resetCode makes the fake network reset fail, producing the failure text above;
        // 0 lets it work.
        system.resetCode = c.netbiosFails ? 0xFE : 0;
        const std::string tree = dir.at("tree");
        const std::string subs = dir.at("subs");
        // tree and subs stay alive for the whole iteration, so the c_str pointers in argv remain
        // valid for the call.
        std::vector<const char*> argv = {"fillwright", tree.c_str(), subs.c_str(),
                                         "-FQDN=alpha.example.org"};
        for (const std::string& option : c.options) {
            argv.push_back(option.c_str());
        }
        std::ostringstream errors;
        std::ostringstream output;
        EXPECT_EQ(fillwrightMain(static_cast<int>(argv.size()), argv.data(), errors, output),
                  c.status)
            << label;
        EXPECT_EQ(errors.str(), c.errors) << label;
        // Without --json, output is a plain "created <path>" line, and that check ends the case.
        if (c.options.front() != "--json") {
            EXPECT_EQ(output.str(), "created " + dir.at("tree/t") + "\n") << label;
            continue;
        }
        const json report = json::parse(output.str());
        EXPECT_EQ(report["exitStatus"], c.status) << label;
        std::vector<std::string> notes;
        for (const json& note : report.value("notes", json::array())) {
            notes.push_back(note["text"]);
        }
        EXPECT_EQ(notes, c.notes) << label;
        // The notes key is present only when there is at least one note.
        EXPECT_EQ(report.contains("notes"), !c.notes.empty()) << label;
    }
}

}  // namespace
