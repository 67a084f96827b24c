#include "driver/tool_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "driver/command_line.h"
#include "driver/event_notes.h"
#include "events/shown_text.h"
#include "support/run_tool.h"
#include "support/scratch_dir.h"
#include "support/test_log.h"

namespace {

const std::vector<std::string> fixedMachine = {"-FQDN=alpha.example.org", "-IPaddr=192.0.2.10"};

toolResult runIn(const scratchDir& dir, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), fixedMachine.begin(), fixedMachine.end());
    return runTool(arguments, dir.path());
}

// Every regular file under the tree with its bytes.
std::map<std::string, std::string> snapshot(const scratchDir& dir, const std::string& tree) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path() / tree)) {
        if (entry.is_regular_file()) {
            files[entry.path().lexically_relative(dir.path()).generic_string()] =
                readBytes(entry.path());
        }
    }
    return files;
}

struct parseCase {
    std::vector<std::string> arguments;
    parseOutcome outcome;
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    bool check;
    bool strict;
    bool atomic;
};

// Tool options are tool options wherever they stand, even after -keyword;
// an argument that looks like one and is none is refused, so that a typo
// cannot turn a dry run into a real one.
TEST(ToolOptions, AreToolOptionsWhereverTheyStand) {
    const parseCase cases[] = {
        {{"--check", "d", "s"}, parseOutcome::parsed, {"d", "s"}, {}, true, false, false},
        {{"d", "--strict", "s", "--check"},
         parseOutcome::parsed,
         {"d", "s"},
         {},
         true,
         true,
         false},
        {{"d", "s", "--atomic"}, parseOutcome::parsed, {"d", "s"}, {}, false, false, true},
        {{"-k", "--check", "d", "s"},
         parseOutcome::optionWithoutValue,
         {},
         {},
         false,
         false,
         false},
        {{"d", "s", "-q", "--check"},
         parseOutcome::optionWithoutValue,
         {"d", "s"},
         {},
         false,
         false,
         false},
        {{"-k", "--env=X", "d", "s"},
         parseOutcome::optionWithoutValue,
         {},
         {},
         false,
         false,
         false},
        {{"-k", "-atomic=1", "x", "d", "s"},
         parseOutcome::parsed,
         {"x", "d", "s"},
         {{"k", "-atomic=1"}},
         false,
         false,
         false},
        {{"--zzz=1", "d", "s"}, parseOutcome::refusedOption, {}, {}, false, false, false},
        {{"-k", "--atomic=1", "d", "s"}, parseOutcome::refusedOption, {}, {}, false, false, false},
        {{"d", "s", "--chek"}, parseOutcome::refusedOption, {}, {}, false, false, false},
        {{"-k", "--chek", "d", "s"}, parseOutcome::refusedOption, {}, {}, false, false, false},
        {{"--check", "---check", "d", "s"},
         parseOutcome::refusedOption,
         {},
         {},
         false,
         false,
         false},
        {{"--ATOMIC", "d", "s"}, parseOutcome::refusedOption, {}, {}, false, false, false},
        {{"--", "d", "s"}, parseOutcome::refusedOption, {}, {}, false, false, false},
    };
    for (const parseCase& c : cases) {
        std::vector<const char*> argv{"fillwright"};
        for (const std::string& argument : c.arguments) {
            argv.push_back(argument.c_str());
        }
        commandLine parsed;
        testLog record;
        const std::string label = c.arguments[0] + " " + c.arguments[1];
        EXPECT_EQ(parseArguments(static_cast<int>(argv.size()), argv.data(), parsed, record.log),
                  c.outcome)
            << label;
        EXPECT_EQ(parsed.positional, c.positional) << label;
        std::map<std::string, std::string> options(parsed.options.all().begin(),
                                                   parsed.options.all().end());
        EXPECT_EQ(options, c.options) << label;
        EXPECT_EQ(parsed.tools.check, c.check) << label;
        EXPECT_EQ(parsed.tools.strict, c.strict) << label;
        EXPECT_EQ(parsed.tools.atomic, c.atomic) << label;
    }
}

struct statusCase {
    std::vector<std::string> arguments;
    int status;
    bool writesOutputs;
};

// The tree's one template would change its output; "x" as third argument
// draws a message.
TEST(ToolOptions, ExitStatuses) {
    const statusCase cases[] = {
        {{"tree", "subs"}, 0, true},
        {{"tree", "subs", "x"}, 0, true},
        {{"tree", "subs", "--help"}, 0, false},
        {{"--version"}, 0, false},
        {{"tree", "subs", "--check"}, 1, false},
        {{"tree", "subs", "--diff"}, 1, false},
        {{"tree", "subs", "x", "--check"}, 2, false},
        {{"tree", "--check"}, 2, false},
        {{"tree", "subs", "--strict"}, 0, true},
        {{"tree", "subs", "x", "--strict"}, 2, true},
        {{"tree", "subs", "--explain", "x"}, 0, true},
        {{"tree", "subs", "--verbose", "x"}, 0, true},
        {{"tree", "subs", "--check", "-H"}, -1, false},
    };
    for (const statusCase& c : cases) {
        scratchDir dir;
        dir.write("subs", "");
        dir.write("tree/a.pre", "$(FQDN)\n");
        dir.write("tree/a", "old\n");
        const toolResult result = runIn(dir, c.arguments);
        const std::string label = c.arguments.back();
        EXPECT_EQ(result.exitStatus, c.status == -1 ? optionFailureStatus() : c.status) << label;
        EXPECT_EQ(dir.read("tree/a") != "old\n", c.writesOutputs) << label;
    }
}

struct typedWrongCase {
    std::vector<std::string> arguments;
    std::string refusal;  // "" for a command line that runs
    std::string output;   // of tree/a after the run
};

// A preview typed wrong must not become a real run: each refused command
// line says why with status 2, and neither reads the substitutions file
// (its bad line would draw a message) nor writes the output.
TEST(ToolOptions, RefuseWhatWouldTurnAPreviewIntoARun) {
    const std::string looksLikeDiff =
        "Option -diff looks like --diff; write --diff, or -diff=VALUE for a keyword of that name";
    const std::string unchanged = "old\n";
    const typedWrongCase cases[] = {
        {{"tree", "subs", "-diff", "-FQDN=web1.example.org"}, looksLikeDiff, unchanged},
        {{"-diff", "tree", "subs"}, looksLikeDiff, unchanged},
        {{"tree", "subs", "-k", "-diff"}, looksLikeDiff, unchanged},
        {{"-diff"}, looksLikeDiff, unchanged},
        {{"tree", "subs", "-DIFF", "x"},
         "Option -DIFF looks like --diff; write --diff, or -DIFF=VALUE for a keyword of that name",
         unchanged},
        {{"tree", "subs", "-Check"},
         "Option -Check looks like --check; write --check, or -Check=VALUE for a keyword of that "
         "name",
         unchanged},
        {{"tree", "subs", "-VERSION"},
         "Option -VERSION looks like --version; write --version, or -VERSION=VALUE for a keyword "
         "of that name",
         unchanged},
        {{"tree", "subs", "-Env"},
         "Option -Env looks like --env; write --env=PREFIX, or -Env=VALUE for a keyword of that "
         "name",
         unchanged},
        {{"tree", "subs", "--check=yes"}, "Option --check takes no value", unchanged},
        {{"tree", "subs", "--diff=1"}, "Option --diff takes no value", unchanged},
        {{"--strict=", "tree", "subs"}, "Option --strict takes no value", unchanged},
        {{"--check=1"}, "Option --check takes no value", unchanged},
        {{"tree", "subs", "--env"}, "Option --env needs a value: write --env=PREFIX", unchanged},
        {{"tree", "subs", "--Check"},
         "Unknown option \"--Check\"; see fillwright --help",
         unchanged},
        {{"tree", "subs", "--CHECK=1"},
         "Unknown option \"--CHECK=1\"; see fillwright --help",
         unchanged},
        {{"--q=1", "tree", "subs"}, "Unknown option \"--q=1\"; see fillwright --help", unchanged},
        {{"tree", "subs", "--DB_PASSWORD=k7$Lq2"},
         "Unknown option \"--DB_PASSWORD ********\"; see fillwright --help",
         unchanged},
        {{"tree", "subs", "-diff=1"}, "", "1 $(k)\n"},
        {{"tree", "subs", "-DIFF=2", "-k", "-x"}, "", "2 -x\n"},
        {{"tree", "subs", "-diffs", "3"}, "", "$(diff) $(k)\n"},
        {{"tree", "--env=APP_", "subs"}, "", "$(diff) $(k)\n"},
        {{"tree", "subs", "-k=1", "--check"}, "", unchanged},
    };
    for (const typedWrongCase& c : cases) {
        scratchDir dir;
        dir.write("subs", "bad line\n");
        dir.write("tree/a.pre", "$(diff) $(k)\n");
        dir.write("tree/a", "old\n");
        const toolResult result = runIn(dir, c.arguments);
        const std::string label = c.arguments.front() + " " + c.arguments.back();
        const std::string read = "substitutions file line \"bad line\" rejected\n";
        if (c.refusal.empty()) {
            EXPECT_EQ(result.standardError, read) << label;
        } else {
            EXPECT_EQ(result.standardError, c.refusal + "\n") << label;
            EXPECT_EQ(result.exitStatus, 2) << label;
            EXPECT_EQ(result.standardOutput, "") << label;
        }
        EXPECT_EQ(dir.read("tree/a"),
                  c.output == unchanged ? c.output : withNativeLineEnds(c.output))
            << label;
    }
}

// Sorted, the words of text between the first occurrence of from and the
// next occurrence of to.
std::vector<std::string> wordsBetween(const std::string& text, const std::string& from,
                                      const std::string& to) {
    const std::size_t start = text.find(from);
    EXPECT_NE(start, std::string::npos) << from;
    const std::size_t end = text.find(to, start + from.size());
    std::istringstream words(text.substr(
        start + from.size(), end == std::string::npos ? end : end - start - from.size()));
    std::vector<std::string> found;
    for (std::string word; words >> word;) {
        found.push_back(word);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The parser, --help and both shell completions offer the options of one
// table: none missing anywhere, none extra.
TEST(ToolOptions, OneTableForParserHelpAndCompletions) {
    std::vector<std::string> offered;  // as a completion offers them: "--env="
    std::vector<std::string> alone;    // those that take no value
    scratchDir dir;
    const std::string help = runTool({"--help"}, dir.path()).standardOutput;
    for (const toolOptionRow& option : toolOptionTable()) {
        const std::string name = std::string("--") + option.name;
        offered.push_back(option.takesValue() ? name + "=" : name);
        if (!option.takesValue()) {
            alone.push_back(name);
        }
        toolOptions parsed;
        const std::string argument = option.takesValue() ? name + "=x" : name;
        EXPECT_EQ(readToolOption(argument, parsed).kind, optionWord::toolOption) << name;
        EXPECT_EQ(parsed.given, 1u) << name;
        EXPECT_NE(help.find("\n  " + option.spelling() + "  "), std::string::npos) << name;
    }
    std::sort(offered.begin(), offered.end());
    std::sort(alone.begin(), alone.end());
    const std::filesystem::path packaging =
        std::filesystem::path(FILLWRIGHT_SOURCE_DIR) / "packaging";
    const std::string bash = readBytes(packaging / "fillwright.bash");
    EXPECT_EQ(wordsBetween(bash, "local options='", "'"), offered);
    std::vector<std::string> cased;
    for (const std::string& word : wordsBetween(bash, "case $word in\n", ")")) {
        if (word != "|") {
            cased.push_back(word);
        }
    }
    EXPECT_EQ(cased, alone);
    const std::string powerShell = readBytes(packaging / "fillwright-completion.ps1");
    std::vector<std::string> listed;
    for (std::string word : wordsBetween(powerShell, "$toolOptions = ", "\n")) {
        word.erase(
            std::remove_if(word.begin(), word.end(), [](char c) { return c == '\'' || c == ','; }),
            word.end());
        listed.push_back(word);
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, offered);
}

// Neither the program's name nor an environment variable's reaches the
// terminal with its control bytes.
TEST(ToolOptions, ControlBytesNeverReachTheTerminal) {
    const char* help[] = {"fill\x1b[2Jwright", "--help"};
    std::ostringstream errors;
    std::ostringstream output;
    EXPECT_EQ(fillwrightMain(2, help, errors, output), 0);
    EXPECT_EQ(output.str().substr(0, output.str().find(' ', 7)), "Usage: fill\\033[2Jwright");
#ifndef _WIN32
    scratchDir dir;
    dir.write("subs", "");
    dir.write("tree/a.pre", "x\n");
    ASSERT_EQ(::setenv("FWTEST_K\x1b[2J", "v", 1), 0);
    const toolResult explained =
        runIn(dir, {"tree", "subs", "--env=FWTEST_", "--explain", "-FQDN=a.b"});
    ::unsetenv("FWTEST_K\x1b[2J");
    EXPECT_NE(explained.standardOutput.find("\tenvironment FWTEST_K\\033[2J\n"), std::string::npos)
        << explained.standardOutput;
    EXPECT_EQ(explained.standardOutput.find('\x1b'), std::string::npos);
#endif
}

TEST(ToolOptions, HelpAndVersion) {
    scratchDir dir;
    const toolResult help = runTool({"--help"}, dir.path());
    for (const char* option : {"--check", "--diff", "--strict", "--explain", "--verbose",
                               "--version", "-keyword=value", "F|H|I", "fillwright(1)"}) {
        EXPECT_NE(help.standardOutput.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(help.standardError, "");
    const toolResult version = runTool({"--version"}, dir.path());
    EXPECT_EQ(version.standardOutput, "fillwright 0.1.0\n");
    EXPECT_EQ(version.exitStatus, 0);
}

// A template that includes an earlier output reads the new text under
// --check as in a real run; an output that is itself a template is refused
// by both; whatever the order of the walk, each line says what the real run
// does to that output.
TEST(Check, ReportsWhatARealRunDoesAndWritesNothing) {
    scratchDir dir;
    dir.write("subs", "");
    for (const std::string tree : {"checked", "written"}) {
        dir.write(tree + "/new.pre", "$(HOST)\n");
        dir.write(tree + "/same.pre", "same\n");
        dir.write(tree + "/same", withNativeLineEnds("same\n"));
        dir.write(tree + "/base.pre", "new base\n");
        dir.write(tree + "/base", withNativeLineEnds("old base\n"));
        dir.write(tree + "/user.pre", ">>include base\n");
        dir.write(tree + "/user", withNativeLineEnds("new base\n"));
        dir.write(tree + "/twice.pre.pre", "$(FQDN)\n");
        dir.write(tree + "/twice.pre", "$(HOST)\n");
        dir.write(tree + "/twice", withNativeLineEnds("alpha\n"));
    }
    const auto before = snapshot(dir, "written");
    const auto checkedBefore = snapshot(dir, "checked");
    const toolResult check = runIn(dir, {"checked", "subs", "--check"});
    EXPECT_EQ(snapshot(dir, "checked"), checkedBefore);
    const char* refusal = "Not writing \"{}/twice.pre\": it is a template of this run\n";
    const auto refusalIn = [&](const std::string& tree) {
        std::string text = refusal;
        return text.replace(text.find("{}"), 2, tree);
    };
    EXPECT_EQ(check.standardError, refusalIn("checked"));
    EXPECT_EQ(runIn(dir, {"written", "subs"}).standardError, refusalIn("written"));
    const auto after = snapshot(dir, "written");

    std::istringstream lines(check.standardOutput);
    std::string kind;
    std::string output;
    std::size_t count = 0;
    bool anyChange = false;
    while (lines >> kind >> output) {
        ++count;
        const std::string name = "written/" + output.substr(output.find('/') + 1);
        const auto old = before.find(name);
        const std::string expected = old == before.end()             ? "created"
                                     : old->second == after.at(name) ? "unchanged"
                                                                     : "changed";
        EXPECT_EQ(kind, expected) << output;
        anyChange = anyChange || expected != "unchanged";
    }
    EXPECT_EQ(count, 5u);
    EXPECT_TRUE(anyChange);
    EXPECT_EQ(check.exitStatus, 2);
}

struct diffCase {
    std::string oldText;  // "" for no output yet
    std::string template_;
    std::string diff;
};

TEST(Diff, ShowsAUnifiedDiffOrSaysWhyNot) {
    const std::string big(5 << 20, 'x');
    const diffCase cases[] = {
        {"", "one\ntwo\n", "created tree/a\n--- tree/a\n+++ tree/a\n@@ -0,0 +1,2 @@\n+one\n+two\n"},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n", "1\n2\n3\n4\nfive\n6\n7\n8\n9\n",
         "changed tree/a\n--- tree/a\n+++ tree/a\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n "
         "7\n 8\n"},
        {"same", "same\n",
         "changed tree/a\n--- tree/a\n+++ tree/a\n@@ -1,1 +1,1 @@\n-same\n"
         "\\ No newline at end of file\n+same\n"},
        {"same\n", "same\n", "unchanged tree/a\n"},
        {std::string("a\0b\n", 4), "ab\n", "changed tree/a\nOutput tree/a differs; not text\n"},
        {big, "small\n",
         "changed tree/a\nOutput tree/a differs; too large to show (over 4194304 bytes or "
         "20000 lines)\n"},
    };
    for (const diffCase& c : cases) {
        scratchDir dir;
        dir.write("subs", "");
        dir.write("tree/a.pre", c.template_);
        if (!c.oldText.empty()) {
            dir.write("tree/a", withNativeLineEnds(c.oldText));
        }
        const toolResult result = runIn(dir, {"tree", "subs", "--diff"});
        EXPECT_EQ(result.standardOutput, c.diff) << c.template_;
        EXPECT_EQ(result.standardError, "") << c.template_;
        EXPECT_EQ(dir.exists("tree/a"), !c.oldText.empty()) << c.template_;
    }
}

// A link planted as an output must not show the text of the file it leads to.
TEST(Diff, DoesNotShowWhatALinkedOutputLeadsTo) {
    scratchDir dir;
    dir.write("subs", "");
    dir.write("secret", "password\n");
    dir.write("tree/a.pre", "new\n");
    std::error_code failed;
    std::filesystem::create_symlink(dir.path() / "secret", dir.path() / "tree/a", failed);
    if (failed) {
        GTEST_SKIP() << "no symbolic links here";
    }
    const toolResult result = runIn(dir, {"tree", "subs", "--diff"});
    // Refused as a real run refuses it, and nothing of the secret is shown.
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "Not writing \"tree/a\": it is a symbolic link\n");
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(dir.read("secret"), "password\n");
}

TEST(Strict, ReportsMissesAndStillWrites) {
    scratchDir dir;
    dir.write("subs", "");
    dir.write("tree/a.pre", "$HOME $(HOST)\n>>include inc\n$(HOTS)\n");
    dir.write("tree/inc", "\n>>X=$(NOPE)\n");
    const toolResult result = runIn(dir, {"--strict", "tree", "subs"});
    EXPECT_EQ(result.standardError,
              "No keyword for \"$(NOPE)\" in \"tree/inc\" line 2 (included from \"tree/a.pre\")\n"
              "No keyword for \"$(HOTS)\" in \"tree/a.pre\" line 3; did you mean \"HOST\"?\n");
    EXPECT_EQ(dir.read("tree/a"), withNativeLineEnds("$HOME alpha\n\n$(HOTS)\n"));
    EXPECT_EQ(result.exitStatus, 2);
}

struct placedMessageCase {
    std::string substitutions;
    std::string template_;
    std::string include;  // tree/inc
    std::string message;  // as printed without --strict
    std::string where;    // what --strict adds to its first line
};

// Under --strict a message about a line of a template, an included file or
// the substitutions file says where that line is, as the misses do; without
// it the message stays as it was.
TEST(Strict, NamesTheFileAndLineOfEveryMessageAboutALine) {
    const placedMessageCase cases[] = {
        {"", "x\n>>inlcude common.inc\n", "", "Bad directive inlcude common.inc",
         " in \"tree/a.pre\" line 2"},
        {"k=1\nbad line\n", "x\n", "", "substitutions file line \"bad line\" rejected",
         " in \"subs\" line 2"},
        {"", ">>include inc\n", "one\n>>oops\n", "Bad directive oops",
         " in \"tree/inc\" line 2 (included from \"tree/a.pre\")"},
        {"", "\n\n>>include   \n", "", "Empty include directive ignored",
         " in \"tree/a.pre\" line 3"},
        {"", ">>include a.pre\n", "",
         "Include file \"tree/a.pre\" is already being expanded; directive ignored",
         " in \"tree/a.pre\" line 1"},
        {"", "\n>>include missing\n", "",
         "Cannot open include file \"tree/missing\" for input\n thisFile = \"tree/a.pre\"\n "
         "newFile = \"tree/missing\"\n name = \"missing\"\n end = 4",
         " in \"tree/a.pre\" line 2"},
        {"", ">>include inc\n", std::string("\xfe\xff\0o\0\r\0\n\0>\0>\0!", 14), "Bad directive !",
         " in \"tree/inc\" line 2 (included from \"tree/a.pre\")"},
    };
    for (const placedMessageCase& c : cases) {
        for (const bool strict : {false, true}) {
            scratchDir dir;
            dir.write("subs", c.substitutions);
            dir.write("tree/a.pre", c.template_);
            if (!c.include.empty()) {
                dir.write("tree/inc", c.include);
            }
            std::vector<std::string> arguments{"tree", "subs"};
            if (strict) {
                arguments.push_back("--strict");
            }
            const toolResult result = runIn(dir, arguments);
            std::string expected = c.message;
            if (strict) {
                expected.insert(std::min(expected.find('\n'), expected.size()), c.where);
            }
            EXPECT_EQ(result.standardError, expected + "\n") << c.message << strict;
        }
    }
}

// A machine whose name has no dot is common (containers, virtual
// machines): the line says so, but no run fails for it.
TEST(Strict, AMachineNameWithoutADotIsNoMessage) {
    const struct {
        const char* option;
        int status;
    } cases[] = {{"-k=1", 0}, {"--strict", 0}, {"--check", 1}, {"--json", 0}};
    for (const auto& c : cases) {
        scratchDir dir;
        dir.write("subs", "");
        dir.write("tree/a.pre", "$(HOST)\n");
        const toolResult result = runIn(dir, {"tree", "subs", "-FQDN=vm", c.option});
        EXPECT_EQ(result.standardError, "bad FQDN name \"vm\"\n") << c.option;
        EXPECT_EQ(result.exitStatus, c.status) << c.option;
    }
}

TEST(Explain, ListsEachKeywordWithItsSource) {
    scratchDir dir;
    dir.write("subs", "# comment\nfrom=file\nOPT=file wins\nbad line\nctl=a\x01z\n");
    dir.write("tree/a.pre", "x\n>>late=$(from)!\n");
    // Text streams past in blocks; the directive after it is still numbered.
    std::string streamed;
    for (int line = 0; line < 3000; ++line) {
        streamed += "text $(from) and $NONE " + std::string(line % 50, 'x') + "\n";
    }
    dir.write("tree/b.pre", streamed + std::string(70000, 'y') + "\n>>later=1\n");
    const toolResult result =
        runTool({"tree", "subs", "--explain", "-opt=x", "-mine=1"}, dir.path());
    const std::string& out = result.standardOutput;
    for (const std::string line :
         {"from=file\tsubstitutions file subs line 2",
          "opt=file wins\tsubstitutions file subs line 3, replacing option",
          "ctl=\"a\\001z\"\tsubstitutions file subs line 5", "mine=1\toption",
          "HTTP_PORT=80\tbuilt-in", "late=file!\tdirective in tree/a.pre line 2",
          "later=1\tdirective in tree/b.pre line 3002"}) {
        EXPECT_NE(out.find(line + "\n"), std::string::npos) << line;
    }
    EXPECT_NE(out.find("\thost name"), std::string::npos);
    EXPECT_EQ(dir.read("tree/a"), withNativeLineEnds("x\n"));
}

TEST(Verbose, PrintsEveryReportWithoutCountingIt) {
    consoleLog::settings verbose;
    verbose.showEvents = true;
    testLog record(verbose);
    {
        const eventNotes reports(record.log);
        { commonEvent report(7, domainNetworking, Warning, timeOutExpired, "lookup", "ctx"); }
        EXPECT_EQ(record.log.messageCount(), 0u);
        record.log.message("a message");
        EXPECT_EQ(record.log.messageCount(), 1u);
    }
    EXPECT_EQ(record.takeErrors(),
              "Warning: networking/Time-out expired \"lookup\" | ctx\na message\n");
}

TEST(ShownText, QuotesOnlyWhatCouldBreakALine) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain text", "plain text"}, {"", ""},
        {"a\tb", "\"a\\tb\""},        {"a\nb", "\"a\\nb\""},
        {"\"q", "\"\\\"q\""},         {"x\x7f", "\"x\\177\""},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(shownText(text), shown) << text;
    }
}

}  // namespace
