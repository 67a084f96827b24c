#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#include "driver/command_line.h"
#include "io/interruption.h"
#include "io/tree_lock_system.h"
#include "net/fake_net_system.h"
#include "support/answered_locks.h"
#include "support/full_device.h"
#include "support/memory_file_system.h"
#include "support/repeated_text.h"
#include "support/run_tool.h"
#include "support/scratch_dir.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

// Failures that a run once passed over in silence: a read or listing error
// part-way, and standard output that takes no more. The runs go through the
// program's own entry over a file system in memory that fails where asked.
namespace {

using json = nlohmann::json;

struct runResult {
    int status;
    std::string errors;
    std::string output;
};

runResult runOver(std::vector<std::string> options, std::ostream* output = nullptr) {
    std::vector<std::string> arguments = {"fillwright", "/t", "/subs", "-FQDN=h.example.org",
                                          "-IPaddr=192.0.2.1"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    std::ostringstream errors;
    std::ostringstream collected;
    runResult result{};
    result.status = fillwrightMain(static_cast<int>(argv.size()), argv.data(), errors,
                                   output != nullptr ? *output : collected);
    result.errors = errors.str();
    result.output = collected.str();
    return result;
}

// The substitutions file's second read fails: its first 4 KiB hold the
// first value of A, the rest the line that replaces it.
TEST(LoudFailures, ASubstitutionsFileReadPartWayIsReportedAndNeverDeployed) {
    const struct {
        std::vector<std::string> options;
        int status;
        std::string errors;
        std::string output;  // afterwards
    } cases[] = {
        // Without --strict, the written behaviour stands.
        {{}, 0, "", withNativeLineEnds("early\n")},
        {{"--strict"},
         2,
         "Cannot read all of substitutions file \"/subs\": Input/output error\n",
         withNativeLineEnds("early\n")},
        {{"--strict", "--atomic"},
         2,
         "Cannot read all of substitutions file \"/subs\": Input/output error\n"
         "Not writing \"/t/page\": the substitutions file was not read whole, so the old "
         "output stays as it was\n",
         "old\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "no options" : c.options.back());
        memoryFileSystem memory;
        answeredLocks locks;
        fakeNetSystem net;
        memory.writeFile("/subs", "A=early\n" + repeated("# padding\n", 500) + "A=late\n");
        memory.failRead("/subs", 2);
        memory.writeFile("/t/page.pre", "$A\n");
        memory.writeFile("/t/page", "old\n");
        const runResult result = runOver(c.options);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.errors, c.errors);
        EXPECT_EQ(memory.contents("/t/page").value_or("(none)"), c.output);
    }
}

// A listing that fails after 14 of 80 templates: the run owns up to it.
TEST(LoudFailures, AListingCutShortIsReported) {
    memoryFileSystem memory;
    answeredLocks locks;
    fakeNetSystem net;
    memory.writeFile("/subs", "");
    for (int i = 0; i < 80; ++i) {
        memory.writeFile("/t/sub/" + std::to_string(100 + i) + ".pre", "x\n");
    }
    memory.failListing("/t/sub", 14);
    const runResult result = runOver({"--strict", "--json"});
    EXPECT_EQ(result.status, 2);
    const json report = json::parse(result.output);
    EXPECT_EQ(report["templates"].size(), 14u);
    EXPECT_EQ(report["messages"][0]["text"],
              "Cannot list all of directory \"/t/sub\": Input/output error");
    EXPECT_EQ(report["exitStatus"], 2);
}

// Whatever the option that prints, a lost write ends with status 2 and
// says so; the outputs are written all the same.
TEST(LoudFailures, AFailedWriteToStandardOutputEndsWithStatus2) {
    const std::string lost =
        "Cannot write to standard output: " + std::generic_category().message(ENOSPC) + "\n";
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--verbose"},
                                                    {"--json"},
                                                    {"--check"},
                                                    {"--diff", "--strict"},
                                                    {"--explain"},
                                                    {"--help"}}) {
        SCOPED_TRACE(options.front());
        memoryFileSystem memory;
        answeredLocks locks;
        fakeNetSystem net;
        memory.writeFile("/subs", "A=1\n");
        memory.writeFile("/t/page.pre", "$A\n");
        fullDevice device;
        std::ostream output(&device);
        const runResult result = runOver(options, &output);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.errors, lost);
        const bool writes = options.front() == "--verbose" || options.front() == "--json" ||
                            options.front() == "--explain";
        EXPECT_EQ(memory.contents("/t/page").has_value(), writes);
    }
}

// A request to end the run (SIGTERM) in the middle of a template: what the
// run made is removed, the new texts waiting for their names among it, the
// rest of the tree is not walked, and the request is kept for the program
// to end by.
TEST(LoudFailures, ARequestToEndTheRunRemovesWhatItMade) {
    struct interruptCase {
        std::vector<std::string> options;
        const char* interrupted;  // the template being read when it comes
    };
    const interruptCase cases[] = {
        {{"--atomic"}, "/t/a.pre"},
        {{"--check"}, "/t/a.pre"},
        {{"--diff", "--json"}, "/t/a.pre"},
        // a's new text is complete and waits with its backup.
        {{"--atomic", "--backup"}, "/t/b.pre"},
        {{"--all-or-nothing"}, "/t/b.pre"},
    };
    for (const interruptCase& c : cases) {
        SCOPED_TRACE(c.options.front() + " " + c.interrupted);
        memoryFileSystem memory;
        answeredLocks locks;
        fakeNetSystem net;
        memory.writeFile("/subs", "A=1\n");
        // Larger than a few reads.
        memory.writeFile("/t/a.pre", repeated("$A line\n", 2000));
        memory.writeFile("/t/a", "old\n");
        memory.writeFile("/t/b.pre", repeated("$A line\n", 2000));
        memory.onRead(c.interrupted, 2, [] {
#ifdef _WIN32
            // What the console control handler does.
            noteInterruption(SIGTERM);
#else
            std::raise(SIGTERM);
#endif
        });
        EXPECT_THROW(runOver(c.options), runInterrupted);
        EXPECT_EQ(takeInterruption(), SIGTERM);
        EXPECT_EQ(memory.names("/t"), (std::vector<std::string>{"a", "a.pre", "b.pre"}));
        EXPECT_EQ(memory.contents("/t/a").value_or("(none)"), "old\n");
        EXPECT_EQ(memory.names(memoryFileSystem::privateParent), std::vector<std::string>{});
        EXPECT_EQ(memory.openHandles(), 0u);
    }
}

#ifndef _WIN32
// The real thing: standard output on a device that is always full.
TEST(LoudFailures, StandardOutputOnAFullDevice) {
    scratchDir dir;
    dir.write("subs", "A=1\n");
    dir.write("tree/page.pre", "$A\n");
    const std::string command = "'" + toolPath().string() + "' '" + dir.at("tree") + "' '" +
                                dir.at("subs") + "' -FQDN=h.example.org --verbose >/dev/full 2>'" +
                                dir.at("errors") + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(dir.read("errors"), "Cannot write to standard output: No space left on device\n");
    EXPECT_EQ(dir.read("tree/page"), "1\n");
}
#endif

}  // namespace
