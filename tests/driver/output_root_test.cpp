#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/command_line.h"
#include "io/tree_lock.h"
#include "support/fixed_machine.h"
#include "support/moved_clock.h"
#include "support/run_tool.h"
#include "support/scratch_dir.h"
#ifndef _WIN32
#include "support/swap_race.h"
#endif

#ifndef _WIN32
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

// --output-root: the templates' tree is only read, and every output is
// written under the root, with the confinement of a run over one tree.
namespace {

void makeTemplates(const scratchDir& dir) {
    dir.write("subs", "NAME=web1\n");
    dir.write("tree/etc/nginx/site.conf.pre", "server $(HOST)\n");
    dir.write("tree/motd.pre", "$(NAME)\n");
    dir.write("tree/plain.txt", "no template\n");
    // What --atomic clears as a killed run's leftover where it writes.
    dir.write("tree/.motd.fillwright-tmp-0123456789abcdef", "kept\n");
    dir.makeDirectory("tree/empty");
}

TEST(OutputRoot, ReadsTheTemplatesTreeOnlyAndWritesUnderTheRoot) {
    for (const char* mode : {"", "--atomic"}) {
        SCOPED_TRACE(mode);
        scratchDir dir;
        makeTemplates(dir);
        dir.makeDirectory("out");
#ifndef _WIN32
        const mode_t savedMask = ::umask(022);
        // Read-only, as a package installs it.
        ::chmod(dir.at("tree/etc/nginx").c_str(), 0555);
        ::chmod(dir.at("tree/etc").c_str(), 0500);
        ::chmod(dir.at("tree").c_str(), 0555);
#endif
        const std::vector<std::string> tree = contentsOf(dir.path() / "tree");
        std::vector<std::string> arguments = {"tree", "subs", "--output-root=out", "--verbose"};
        if (*mode != '\0') {
            arguments.push_back(mode);
        }
        toolResult result = runIn(dir, arguments);
        EXPECT_EQ(result.standardError, "");
        EXPECT_EQ(result.standardOutput, "created out/etc/nginx/site.conf\ncreated out/motd\n");
        EXPECT_EQ(contentsOf(dir.path() / "tree"), tree);
        std::vector<std::string> written = {
            "etc: ", "etc/nginx: ", "etc/nginx/site.conf: " + withNativeLineEnds("server alpha\n"),
            "motd: " + withNativeLineEnds("web1\n")};
        std::sort(written.begin(), written.end());
        EXPECT_EQ(contentsOf(dir.path() / "out"), written);
        result = runIn(dir, arguments);
        EXPECT_EQ(result.standardOutput, "unchanged out/etc/nginx/site.conf\nunchanged out/motd\n");
#ifndef _WIN32
        // The template's directory's mode, never wider than 0755; its owner
        // may always write it.
        struct stat status {};
        ASSERT_EQ(::stat(dir.at("out/etc").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        ASSERT_EQ(::stat(dir.at("out/etc/nginx").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0755u);
        ::umask(savedMask);
        fs::permissions(dir.path() / "tree", fs::perms::owner_all, fs::perm_options::add);
        fs::permissions(dir.path() / "tree/etc", fs::perms::owner_all, fs::perm_options::add);
        fs::permissions(dir.path() / "tree/etc/nginx", fs::perms::owner_all, fs::perm_options::add);
#endif
    }
}

// Previews name the outputs under the root and make nothing there, not
// even the directories a real run would make.
TEST(OutputRoot, PreviewsPredictAndMakeNothing) {
    const struct {
        const char* option;
        const char* output;
    } cases[] = {
        {"--check", "created out/etc/nginx/site.conf\nchanged out/motd\n"},
        {"--diff",
         "created out/etc/nginx/site.conf\n"
         "--- out/etc/nginx/site.conf\n+++ out/etc/nginx/site.conf\n"
         "@@ -0,0 +1,1 @@\n+server alpha\n"
         "changed out/motd\n"
         "--- out/motd\n+++ out/motd\n@@ -1,1 +1,1 @@\n-old\n+web1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        scratchDir dir;
        makeTemplates(dir);
        dir.write("out/motd", withNativeLineEnds("old\n"));
        const std::vector<std::string> before = contentsOf(dir.path());
        const toolResult result = runIn(dir, {"tree", "subs", "--output-root=out", c.option});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardError, "");
        EXPECT_EQ(result.standardOutput, c.output);
        EXPECT_EQ(contentsOf(dir.path()), before);
    }
}

// A root that is the templates' tree or lies in it would have the run
// write the tree it only reads; one that is no directory is no root.
TEST(OutputRoot, ARootInTheTemplatesTreeOrMissingIsRefused) {
    const struct {
        const char* root;
        const char* errors;
    } cases[] = {
        {"tree",
         "Output root \"tree\" lies in the starting directory \"tree\", which is only read\n"},
        {"tree/etc",
         "Output root \"tree/etc\" lies in the starting directory \"tree\", which is only read\n"},
        {"missing", "Cannot open output root \"missing\" as a directory\n"},
        {"subs", "Cannot open output root \"subs\" as a directory\n"},
    };
    for (const auto& c : cases) {
        scratchDir dir;
        makeTemplates(dir);
        const std::vector<std::string> before = contentsOf(dir.path());
        const toolResult result =
            runIn(dir, {"tree", "subs", std::string("--output-root=") + c.root});
        EXPECT_EQ(result.exitStatus, 2) << c.root;
        EXPECT_EQ(result.standardError, c.errors);
        EXPECT_EQ(contentsOf(dir.path()), before);
    }
}

// The templates' tree under the root: an output whose directory is one of
// the tree's is refused, whatever path leads there.
TEST(OutputRoot, AnOutputInTheTemplatesTreeIsRefused) {
    scratchDir dir;
    dir.write("subs", "");
    dir.write("tree/tree/x.pre", "text\n");
    dir.write("tree/y.pre", "text\n");
    const toolResult result = runIn(dir, {"tree", "subs", "--output-root=."});
    EXPECT_EQ(result.standardError,
              "Not writing \"./tree/x\": \"./tree\" lies in the templates' tree\n");
    EXPECT_FALSE(dir.exists("tree/tree/x"));
    EXPECT_EQ(dir.read("y"), withNativeLineEnds("text\n"));
}

// An include of the output being written, under the root, is refused as in
// a run over one tree, whether the output exists yet or not.
TEST(OutputRoot, AnIncludeOfTheOutputBeingWrittenIsRefusedInEveryMode) {
    for (const char* mode : {"", "--atomic", "--check"}) {
        for (const bool exists : {false, true}) {
            SCOPED_TRACE(std::string(mode) + (exists ? " existing" : " new"));
            scratchDir dir;
            dir.write("subs", "");
            dir.write("tree/x.pre", "a\n>>include ../out/x\n");
            dir.makeDirectory("out");
            if (exists) {
                dir.write("out/x", withNativeLineEnds("a\n"));
            }
            std::vector<std::string> arguments = {"tree", "subs", "--output-root=out"};
            if (*mode != '\0') {
                arguments.push_back(mode);
            }
            EXPECT_EQ(runIn(dir, arguments).standardError,
                      "Include file \"tree/../out/x\" is the output being written; directive "
                      "ignored\n");
            EXPECT_EQ(dir.read("tree/x.pre"), "a\n>>include ../out/x\n");
        }
    }
}

// The run writes the root as a run over it would, and only reads the
// templates' tree: it waits for a run that holds either in a way that
// excludes its own, and for no other.
TEST(OutputRoot, TheRootIsLockedForWritingAndTheTreeForReading) {
    using kind = treeLock::kind;
    const struct {
        const char* held;  // the directory another run holds
        kind heldAs;
        const char* option;
        bool waits;
    } cases[] = {
        {"out", kind::shared, "--atomic", true},   {"out", kind::exclusive, "--check", true},
        {"out", kind::shared, "--check", false},   {"tree", kind::exclusive, "--atomic", true},
        {"tree", kind::shared, "--atomic", false}, {"tree", kind::exclusive, "--check", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.held) + " " + c.option);
        scratchDir dir;
        makeTemplates(dir);
        dir.makeDirectory("out");
        const std::string root = "--output-root=" + dir.at("out");
        const std::string tree = dir.at("tree");
        const std::string subs = dir.at("subs");
        const char* arguments[] = {"fillwright",           tree.c_str(), subs.c_str(),
                                   root.c_str(),           c.option,     fixedMachine[0].c_str(),
                                   fixedMachine[1].c_str()};
        movedClock clock;
        const directory held = directory::open(dir.at(c.held));
        auto other = std::make_unique<treeLock>(held, c.heldAs, [] {});
        ASSERT_TRUE(other->held());
        std::atomic<bool> done{false};
        std::thread run([&] {
            std::ostringstream errors;
            std::ostringstream output;
            fillwrightMain(7, arguments, errors, output);
            done = true;
        });
        EXPECT_TRUE(eventually([&] { return done || clock.sleepsBegun() == 1; }));
        EXPECT_EQ(done.load(), !c.waits);
        EXPECT_FALSE(dir.exists("out/motd") && c.waits) << "written while another run held it";
        other.reset();
        clock.moveTo(std::chrono::milliseconds(10));
        run.join();
        EXPECT_EQ(dir.exists("out/motd"), std::string(c.option) != "--check");
    }
}

#ifndef _WIN32
// The confinement of a run over one tree holds under the root, in every
// mode: no link as an output or on the way to it leads a write out of the
// root.
TEST(OutputRoot, NoLinkUnderTheRootLeadsAWriteOutOfIt) {
    const struct {
        const char* name;
        void (*make)(const scratchDir&);
        const char* errors;
        const char* written;  // what a real run leaves under out, "" for nothing
    } cases[] = {
        {"output linked to a file outside",
         [](const scratchDir& dir) {
             dir.write("tree/x.pre", "attack\n");
             fs::create_symlink("../outside/victim", dir.path() / "out/x");
         },
         "Not writing \"out/x\": it is a symbolic link\n", ""},
        {"directory linked outside",
         [](const scratchDir& dir) {
             dir.write("tree/sub/victim.pre", "attack\n");
             fs::create_directory_symlink("../outside", dir.path() / "out/sub");
         },
         "Not writing \"out/sub/victim\": \"out/sub\" is a link that leads out of the output "
         "root\n",
         ""},
        {"directory linked into the templates' tree",
         [](const scratchDir& dir) {
             dir.write("tree/sub/x.pre", "attack\n");
             fs::create_directory_symlink("../tree/sub", dir.path() / "out/sub");
         },
         "Not writing \"out/sub/x\": \"out/sub\" is a link that leads out of the output root\n",
         ""},
        {"a file where a directory goes",
         [](const scratchDir& dir) {
             dir.write("tree/sub/x.pre", "text\n");
             dir.write("out/sub", "a file\n");
         },
         "Not writing \"out/sub/x\": \"out/sub\" is not a directory\n", ""},
        {"a link that stays under the root",
         [](const scratchDir& dir) {
             dir.write("tree/sub/x.pre", "text\n");
             dir.makeDirectory("out/real");
             fs::create_directory_symlink("real", dir.path() / "out/sub");
         },
         "", "real/x"},
    };
    for (const char* mode : {"", "--atomic", "--check"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + mode);
            scratchDir dir;
            dir.write("subs", "");
            dir.write("outside/victim", "precious\n");
            dir.makeDirectory("out");
            c.make(dir);
            const std::vector<std::string> outside = contentsOf(dir.path() / "outside");
            const std::vector<std::string> tree = contentsOf(dir.path() / "tree");
            std::vector<std::string> arguments = {"tree", "subs", "--output-root=out"};
            if (*mode != '\0') {
                arguments.push_back(mode);
            }
            EXPECT_EQ(runIn(dir, arguments).standardError, c.errors);
            EXPECT_EQ(contentsOf(dir.path() / "outside"), outside);
            EXPECT_EQ(contentsOf(dir.path() / "tree"), tree);
            const bool written = *c.written != '\0' && std::string(mode) != "--check";
            EXPECT_EQ(written, written && dir.exists(std::string("out/") + c.written));
        }
    }
}

// A directory under the root swapped with a link to one outside it, over
// and over while runs go on, leads no write out of the root.
TEST(OutputRoot, ALinkSwappedInDuringRunsLeadsNoWriteOutOfTheRoot) {
    scratchDir dir;
    dir.write("subs", "");
    dir.write("tree/sub/victim.pre", "the attacker's text\n");
    dir.write("tree/sub/deep/victim.pre", "the attacker's text\n");
    dir.write("outside/victim", "precious\n");
    dir.write("outside/deep/victim", "precious\n");
    dir.makeDirectory("out/sub");
    fs::create_directory_symlink(dir.path() / "outside", dir.path() / "out/swap");
    const std::vector<std::string> before = contentsOf(dir.path() / "outside");
    const swapRace race = exchangeDuringRuns(
        dir.at("out/sub"), dir.at("out/swap"), 40, std::chrono::seconds(15), [&](int run) {
            runIn(dir,
                  {"tree", "subs", "--output-root=out", run % 2 == 0 ? "--atomic" : "--strict"});
        });
    EXPECT_GT(race.exchanges, race.runs);
    EXPECT_EQ(contentsOf(dir.path() / "outside"), before);
}
#endif

}  // namespace
