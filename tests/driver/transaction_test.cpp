/*
 * Drives whole tool runs over a small scratch tree to check the transaction options: validators
 * that may refuse a candidate, backups beside changed outputs, commands run after changes, and
 * all-or-nothing batches. Each test builds a transactionTree, whose constructor writes an empty
 * subs file. It usually makes a first run at V=1 to lay down old outputs, then a second run with
 * the options under test at V=2, and compares the files left. The shell snippets differ between
 * Windows cmd and POSIX sh but test the same thing, and most cases end by checking that no
 * temporary candidate is left in the tree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/scratch_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

// Whole runs with --validate, --backup, --on-change and --all-or-nothing.
namespace {

#ifdef _WIN32
// cmd /c: find's status is 0 when a line matches (Wine's findstr answers 0
// whatever it finds).
const std::string acceptsGood = "find \"good\" %s >nul";
// Succeeds whenever the file named by %s is present, so a validator built from it accepts every
// candidate.
const std::string exists = "if exist %s (exit 0) else (exit 1)";
// Appends a line, then what came on standard input (Wine's cmd does not
// redirect a parenthesized block).
const std::string logsInput = "echo ran>>ran.txt& more>>ran.txt";
#else
const std::string acceptsGood = "grep -q good %s";
const std::string exists = "test -f %s";
// Each run of the command appends one ran line, then the names the tool feeds it on standard
// input, so ran.txt shows both how many runs there were and what each was given.
const std::string logsInput = "(echo ran; cat) >> ran.txt";
#endif

// Dropping every carriage return lets texts written with CRLF line ends on Windows compare equal
// to the LF expectations below.
std::string withoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

struct transactionTree {
    // The positional substitutions file is empty, so V and FQDN come only from the options that
    // run adds.
    transactionTree() { dir.write("subs", ""); }

    // Runs tree subs -FQDN=alpha.example.org -V=value and then the extra options, in the scratch
    // directory. V defaults to 2, so after a first run with 1, every $V output changes on the next
    // run.
    toolResult run(const std::vector<std::string>& options, const std::string& value = "2") const {
        std::vector<std::string> arguments = {"tree", "subs", "-FQDN=alpha.example.org",
                                              "-V=" + value};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return runTool(arguments, dir.path());
    }

    // Names in the tree that no run of these tests writes: candidates left.
    std::vector<std::string> strays() const {
        std::vector<std::string> found;
        // Walks the whole tree, subdirectories included, and matches the temporary-name marker
        // anywhere in a file name rather than an exact name.
        for (const auto& entry : fs::recursive_directory_iterator(dir.path() / "tree")) {
            const std::string name = entry.path().filename().string();
            if (name.find(".fillwright-tmp-") != std::string::npos) {
                found.push_back(name);
            }
        }
        return found;
    }

    scratchDir dir;
};

struct validateCase {
    const char* name;
    std::vector<std::string> options;
    std::string bad;   // what a.conf holds afterwards
    std::string good;  // b.conf
    int status;
};

// a.conf's new text is refused, b.conf's accepted: the old a.conf stays,
// and with --all-or-nothing so does the old b.conf.
TEST(Transaction, AValidatorThatRejectsKeepsTheOldOutput) {
    // A validator that accepts all lets both files change. One that refuses a.conf keeps only
    // a.conf's old text, unless --all-or-nothing also holds back b.conf. A glob under sub/ matches
    // no output, so nothing is validated. --check predicts status 2 while writing nothing.
    const validateCase cases[] = {
        {"accepted", {"--validate=*.conf=" + exists}, "bad 2\n", "good 2\n", 0},
        {"rejected", {"--validate=*.conf=" + acceptsGood}, "bad 1\n", "good 2\n", 2},
        {"rejected, all or nothing",
         {"--validate=*.conf=" + acceptsGood, "--all-or-nothing"},
         "bad 1\n",
         "good 1\n",
         2},
        {"glob matches neither",
         {"--validate=sub/*.conf=" + acceptsGood},
         "bad 2\n",
         "good 2\n",
         0},
        {"preview predicts the rejection",
         {"--validate=*.conf=" + acceptsGood, "--check"},
         "bad 1\n",
         "good 1\n",
         2},
    };
    for (const validateCase& c : cases) {
        SCOPED_TRACE(c.name);
        transactionTree tree;
        tree.dir.write("tree/a.conf.pre", "bad $V\n");
        tree.dir.write("tree/b.conf.pre", "good $V\n");
        // The first run lays down bad 1 and good 1, so the second run has old text to keep or
        // replace.
        ASSERT_EQ(tree.run({}, "1").exitStatus, 0);
        const toolResult result = tree.run(c.options);
        EXPECT_EQ(result.exitStatus, c.status) << result.standardError;
        EXPECT_EQ(withoutCarriageReturns(tree.dir.read("tree/a.conf")), c.bad);
        EXPECT_EQ(withoutCarriageReturns(tree.dir.read("tree/b.conf")), c.good);
        // The rejection message must appear exactly when the status is 2, so an accepting row must
        // print none.
        EXPECT_EQ(c.status == 2,
                  result.standardError.find("rejected the new text of \"tree/a.conf\"") !=
                      std::string::npos)
            << result.standardError;
        // Whatever the outcome, no candidate file may remain beside the outputs.
        EXPECT_EQ(tree.strays(), std::vector<std::string>{});
    }
}

// The candidate is named for the shell whatever its path holds, and ends
// as its output does.
TEST(Transaction, ValidatorsSeeTheCandidateByAPathTheShellKeepsWhole) {
    transactionTree tree;
    // Spaces, quotes, a dollar sign and an ampersand in the folder name would split or expand the
    // path if it reached the shell unquoted; exists would then fail and the run would not end with
    // status 0.
    const std::string folder = "tree/we ird 'q' $HOME &x";
    tree.dir.write(folder + "/site.conf.pre", "$V\n");
    const toolResult result = tree.run({"--validate=**=" + exists});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(withoutCarriageReturns(tree.dir.read(folder + "/site.conf")), "2\n");
#ifndef _WIN32
    // The case pattern accepts only names ending in .conf, so a zero status shows that the path
    // the validator sees ends the way site.conf does.
    const toolResult ending =
        tree.run({"--validate=**.conf=case %s in *.conf) exit 0;; esac; exit 1"}, "3");
    EXPECT_EQ(ending.exitStatus, 0) << ending.standardError;
    EXPECT_EQ(tree.dir.read(folder + "/site.conf"), "3\n");
#endif
}

TEST(Transaction, BackupsHoldTheOldTextAndMode) {
    // One pass runs --atomic together with --backup, the other gives --backup twice, so backups
    // are checked with atomic replacement and on their own.
    for (const char* way : {"--atomic", "--backup"}) {
        SCOPED_TRACE(way);
        transactionTree tree;
        tree.dir.write("tree/a.pre", "$V\n");
        tree.dir.write("tree/same.pre", "same\n");
        ASSERT_EQ(tree.run({}, "1").exitStatus, 0);
#ifndef _WIN32
        ::chmod(tree.dir.at("tree/a").c_str(), 0640);
#endif
        // The mode set on the old output before this run must carry over to its backup; that is
        // checked below on POSIX only.
        const toolResult result = tree.run({way, "--backup"});
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        // The backup tree/a~ holds the text from the V=1 run, while tree/a holds the new text.
        EXPECT_EQ(withoutCarriageReturns(tree.dir.read("tree/a~")), "1\n");
        EXPECT_EQ(withoutCarriageReturns(tree.dir.read("tree/a")), "2\n");
        EXPECT_FALSE(tree.dir.exists("tree/same~")) << "an unchanged output has no backup";
#ifndef _WIN32
        struct stat status {};
        ASSERT_EQ(::stat(tree.dir.at("tree/a~").c_str(), &status), 0);
        // Only the permission bits are compared, so the 0640 set on tree/a must reappear on
        // tree/a~.
        EXPECT_EQ(status.st_mode & 07777, 0640u);
#endif
        // A second change replaces the older backup.
        EXPECT_EQ(tree.run({way, "--backup"}, "3").exitStatus, 0);
        // After the V=3 run the backup holds 2, the text just replaced, not the first run's 1.
        EXPECT_EQ(withoutCarriageReturns(tree.dir.read("tree/a~")), "2\n");
        EXPECT_EQ(tree.strays(), std::vector<std::string>{});
    }
}

TEST(Transaction, OnChangeRunsOnceWithExactlyTheChangedOutputs) {
    transactionTree tree;
    for (int i = 0; i < 5; ++i) {
        tree.dir.write("tree/d/site" + std::to_string(i) + ".conf.pre", "$V\n");
    }
    tree.dir.write("tree/d/fixed.conf.pre", "fixed\n");
    tree.dir.write("tree/other.txt.pre", "$V\n");
    ASSERT_EQ(tree.run({}, "1").exitStatus, 0);
    // The second --on-change matches no output, so it must never run; the first must run once for
    // all five changed outputs.
    const std::vector<std::string> options = {"--on-change=d/*.conf=" + logsInput,
                                              "--on-change=nothing/*=" + logsInput};
    const toolResult result = tree.run(options);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    // A single ran line followed by five names proves that one run of the command received every
    // changed output, in this order, and nothing else.
    EXPECT_EQ(withoutCarriageReturns(tree.dir.read("ran.txt")),
              "ran\ntree/d/site0.conf\ntree/d/site1.conf\ntree/d/site2.conf\ntree/d/"
              "site3.conf\ntree/d/site4.conf\n");
    fs::remove(tree.dir.path() / "ran.txt");
    // Running again with the same V changes no output, so the command does not run and ran.txt is
    // not recreated.
    EXPECT_EQ(tree.run(options).exitStatus, 0);
    EXPECT_FALSE(tree.dir.exists("ran.txt")) << "ran with nothing changed";
    // The preview names it and runs nothing.
    const toolResult preview = tree.run({"--check", options[0]}, "3");
    EXPECT_EQ(preview.exitStatus, 1) << preview.standardError;
    EXPECT_NE(preview.standardOutput.find("would run " + logsInput), std::string::npos);
    EXPECT_FALSE(tree.dir.exists("ran.txt"));
}

TEST(Transaction, OnChangeMayRunTheToolOverTheSameTree) {
    transactionTree tree;
    tree.dir.write("tree/a.pre", "$V\n");
    // The command runs the tool itself with -V=9 over the same tree while the outer run is still
    // going; a final text of 9 shows that the inner run's output stands.
    const std::string again =
        "\"" + toolPath().string() + "\" tree subs -FQDN=alpha.example.org -V=9 --atomic";
    const toolResult result = tree.run({"--on-change=a=" + again});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(withoutCarriageReturns(tree.dir.read("tree/a")), "9\n");
}

TEST(Transaction, OnChangeFailureFailsTheRun) {
    transactionTree tree;
    tree.dir.write("tree/a.pre", "$V\n");
    // The command fails with status 3. The run must then end with status 2, name the failure on
    // standard error and report the command's own status in the JSON output.
    const toolResult result = tree.run({"--on-change=a=exit 3", "--json"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.standardError.find("Command \"exit 3\" failed with exit status 3"),
              std::string::npos)
        << result.standardError;
    EXPECT_NE(result.standardOutput.find("\"exitStatus\": 3"), std::string::npos)
        << result.standardOutput;
}

// One template among a hundred draws a message: none of the outputs
// changes, no backup is made and no command runs.
TEST(Transaction, AllOrNothingChangesNothingWhenOneTemplateFails) {
    // Runs once for real and once as a --diff preview; both must leave all hundred outputs at
    // their V=1 text.
    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview" : "run");
        transactionTree tree;
        for (int i = 0; i < 100; ++i) {
            // Spreads the hundred templates over seven directories by i mod 7, so o50 lands in d1
            // because 50 mod 7 is 1.
            tree.dir.write("tree/d" + std::to_string(i % 7) + "/o" + std::to_string(i) + ".pre",
                           "$V\n");
        }
        ASSERT_EQ(tree.run({}, "1").exitStatus, 0);
        // This template now uses an undefined keyword, which makes its expansion fail on the
        // second run.
        tree.dir.write("tree/d1/o50.pre", "$V $(NO_SUCH_KEYWORD)\n");
        // Two outputs watched: Wine's more waits for a key after a screenful,
        // even into a file.
        std::vector<std::string> options = {"--all-or-nothing", "--backup",
                                            "--on-change=d1/o5*=" + logsInput};
        if (preview) {
            options.push_back("--diff");
        }
        // d1/o5* matches only o50 and o57 (57 mod 7 is also 1); the other o5x outputs lie in other
        // directories. That keeps the watched list to two names.
        const toolResult result = tree.run(options);
        EXPECT_EQ(result.exitStatus, 2);
        for (int i = 0; i < 100; ++i) {
            const std::string output = "tree/d" + std::to_string(i % 7) + "/o" + std::to_string(i);
            // Each output still holds its V=1 text and has no backup beside it.
            EXPECT_EQ(withoutCarriageReturns(tree.dir.read(output)), "1\n") << output;
            EXPECT_FALSE(tree.dir.exists(output + "~")) << output;
        }
        EXPECT_FALSE(tree.dir.exists("ran.txt"));
        EXPECT_EQ(tree.strays(), std::vector<std::string>{});
        // Mended, the whole tree changes at once.
        tree.dir.write("tree/d1/o50.pre", "$V\n");
        // Only the real run is repeated. With the template mended, every output changes, o50 gets
        // a backup holding 1, and the command receives exactly the two watched names.
        if (!preview) {
            EXPECT_EQ(tree.run(options).exitStatus, 0);
            EXPECT_EQ(withoutCarriageReturns(tree.dir.read("tree/d1/o50")), "2\n");
            EXPECT_EQ(withoutCarriageReturns(tree.dir.read("tree/d1/o50~")), "1\n");
            EXPECT_EQ(withoutCarriageReturns(tree.dir.read("ran.txt")),
                      "ran\ntree/d1/o50\ntree/d1/o57\n");
        }
    }
}

}  // namespace

namespace {

#ifdef _WIN32
// Prints the candidate into the validator's output and then refuses it, so the test can check
// whether the secret shows there.
const std::string showsAndRejects = "type %s & exit 1";
#else
const std::string showsAndRejects = "cat %s; exit 1";
#endif

// What the run's own features promise holds with the transaction options
// too: secrets stay hidden in what validators and commands show, outputs,
// candidates and backups go under --output-root alone, and UTF-16 texts
// wait in a batch as they are.
TEST(Transaction, KeepsThePromisesOfSecretsRootsAndUtf16) {
    {
        SCOPED_TRACE("secrets");
        transactionTree tree;
        // The template puts the password into a.conf's text, and the on-change command carries the
        // same secret in its own text.
        tree.dir.write("tree/a.conf.pre", "key $(DB_PASSWORD)\n");
        const toolResult result =
            tree.run({"-DB_PASSWORD=hunter2-very-secret", "--validate=*.conf=" + showsAndRejects,
                      "--on-change=**=exit 3 hunter2-very-secret"});
        EXPECT_EQ(result.exitStatus, 2);
        // Neither the validator's echo nor the command text may show the secret; the masked line
        // key ******** must appear in its place.
        EXPECT_EQ(result.standardError.find("hunter2-very-secret"), std::string::npos)
            << result.standardError;
        EXPECT_NE(result.standardError.find("key ********"), std::string::npos)
            << result.standardError;
        // a.conf did not exist before and its candidate was refused, so it must still not exist.
        EXPECT_FALSE(tree.dir.exists("tree/a.conf"));
    }
    {
        SCOPED_TRACE("output root");
        transactionTree tree;
        tree.dir.write("tree/d/a.conf.pre", "$V\n");
        fs::create_directory(tree.dir.path() / "out");
        // --output-root sends outputs, candidates and backups under out while the templates stay
        // under tree. The first run at V=1 creates out/d/a.conf, so the second run has something
        // to back up.
        const std::vector<std::string> options = {
            "--output-root=out", "--backup", "--all-or-nothing", "--validate=d/*.conf=" + exists};
        ASSERT_EQ(tree.run(options, "1").exitStatus, 0);
        const toolResult result = tree.run(options);
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        EXPECT_EQ(withoutCarriageReturns(tree.dir.read("out/d/a.conf")), "2\n");
        EXPECT_EQ(withoutCarriageReturns(tree.dir.read("out/d/a.conf~")), "1\n");
        EXPECT_FALSE(tree.dir.exists("tree/d/a.conf"));
        EXPECT_FALSE(tree.dir.exists("tree/d/a.conf~"));
    }
    {
        SCOPED_TRACE("UTF-16");
        transactionTree tree;
        // A UTF-16 template marked with its byte-order mark, whose one line is $V.
        const std::string marked = std::string("\xff\xfe$\0V\0\n\0", 8);
        tree.dir.write("tree/w.txt.pre", marked);
        ASSERT_EQ(tree.run({}, "1").exitStatus, 0);
        const toolResult result = tree.run({"--all-or-nothing", "--backup"});
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        const std::string newText = tree.dir.read("tree/w.txt");
        // Only the mark and the first unit are compared: the digit followed by a zero byte shows
        // the output stayed UTF-16, and the backup is checked the same way.
        EXPECT_EQ(newText.substr(0, 4), std::string("\xff\xfe"
                                                    "2\0",
                                                    4));
        EXPECT_EQ(tree.dir.read("tree/w.txt~").substr(0, 4), std::string("\xff\xfe"
                                                                         "1\0",
                                                                         4));
        EXPECT_EQ(tree.strays(), std::vector<std::string>{});
    }
}

}  // namespace
