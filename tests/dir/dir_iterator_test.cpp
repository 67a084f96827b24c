/*
 * Exercises dirIterator on real scratch directories through recordingWalker. recordingWalker logs
 * each enterDirectory and processFile call with its path and depth, and optional callbacks can
 * steer it. Each test builds a tree, calls walk with a starting depth, and then checks the boolean
 * result, the sorted call log and the collected messages. The cases cover missing and empty
 * starts, full paths and depths, refused and vanishing subdirectories, and exceptions thrown from
 * the overrides. Outside Windows they also cover symbolic links that loop back, leave the tree or
 * reach a directory already walked.
 */
#include "dir/dir_iterator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "support/repeated_text.h"
#include "support/scratch_dir.h"
#include "support/test_messages.h"

namespace {

// Records every call as "file|dir <path> <depth>", sorted afterwards because
// the platform's listing order is not defined; messages go to its own log.
struct walkerLog {
    testMessages record;
};

// walkerLog is listed before dirIterator, and base classes are built in declaration order. So
// record already exists when its log is handed to dirIterator's constructor.
class recordingWalker : private walkerLog, public dirIterator {
public:
    recordingWalker() : dirIterator(record.log) {}

    // Returns the error text gathered through the log during the walk; the success cases expect it
    // to be empty.
    std::string messages() { return record.takeErrors(); }

    // The directory is recorded before onDirectory decides whether to descend, so a refused
    // directory still shows up in the log. With no callback, every directory is entered.
    bool enterDirectory(const std::string& path, int depth) override {
        calls.push_back("dir " + path + " " + std::to_string(depth));
        return onDirectory ? onDirectory(path) : true;
    }
    // onFile may throw, which is how the exception test stops a walk part-way. The return value is
    // always true, so files never end the walk.
    bool processFile(const std::string& path, int depth) override {
        calls.push_back("file " + path + " " + std::to_string(depth));
        if (onFile) {
            onFile(path);
        }
        return true;
    }
    // Sorts a copy, so calls keeps the walk's own order for the tests that count entries in it.
    std::vector<std::string> sortedCalls() const {
        std::vector<std::string> sorted = calls;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

    std::function<bool(const std::string&)> onDirectory;
    std::function<void(const std::string&)> onFile;
    std::vector<std::string> calls;
};

using calls = std::vector<std::string>;

// A missing start makes walk return false and an empty start makes it return true. Neither one
// writes a message or calls a hook.
TEST(DirIterator, MissingOrEmptyStartingDirectory) {
    scratchDir dir;
    dir.makeDirectory("empty");
    recordingWalker walker;
    EXPECT_FALSE(walker.walk(dir.at("missing"), 0));
    EXPECT_TRUE(walker.walk(dir.at("empty"), 0));
    EXPECT_EQ(walker.messages(), "");
    EXPECT_TRUE(walker.calls.empty());
}

// Expected lines write D in place of the scratch path of d, which is only known at run time. Dot
// names such as .git and .pre are walked like any others, and the start's direct entries have
// depth 0.
TEST(DirIterator, FullPathsDepthsAndDotNames) {
    scratchDir dir;
    dir.write("d/a.pre", "");
    dir.write("d/.pre", "");
    dir.write("d/.git/config", "");
    dir.write("d/sub/a.pre", "");
    dir.write("d/sub/deeper/x", "");
    calls expected = {"dir D/.git 0",         "dir D/sub 0",          "dir D/sub/deeper 1",
                      "file D/.git/config 1", "file D/.pre 0",        "file D/a.pre 0",
                      "file D/sub/a.pre 1",   "file D/sub/deeper/x 2"};
#ifndef _WIN32
    // Windows keeps no names of dots only nor names ending in a dot.
    dir.write("d/...", "");
    // "..." appears in no expected call, so the walk must pass over it. "a." is reported as an
    // ordinary file.
    dir.write("d/a.", "");
    expected.push_back("file D/a. 0");
#endif
    recordingWalker walker;
    EXPECT_TRUE(walker.walk(dir.at("d"), 0));
    for (std::string& call : expected) {
        // The first capital D in each line is the placeholder, because the "dir " and "file "
        // prefixes are lower case.
        call.replace(call.find('D'), 1, dir.at("d"));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(walker.sortedCalls(), expected);
}

// With a starting depth of 3, sub gets depth 3 and its file gets depth 4: depths are offsets from
// the start, not absolute levels.
TEST(DirIterator, DepthsCountFromTheStartingDepth) {
    scratchDir dir;
    dir.write("d/sub/a.pre", "");
    recordingWalker walker;
    EXPECT_TRUE(walker.walk(dir.at("d"), 3));
    EXPECT_EQ(walker.sortedCalls(),
              (calls{"dir " + dir.at("d/sub") + " 3", "file " + dir.at("d/sub/a.pre") + " 4"}));
}

// The separator given with the start stays in every reported path, so "d/" yields "d//sub". On
// Windows a backslash start is tried as well, and it is then followed by a forward slash.
TEST(DirIterator, TrailingSeparatorsAreKeptInThePaths) {
    scratchDir dir;
    dir.write("d/sub/a.pre", "");
    std::vector<std::string> starts = {dir.at("d") + "/"};
#ifdef _WIN32
    starts.push_back(dir.at("d") + "\\");
#endif
    for (const std::string& start : starts) {
        recordingWalker walker;
        EXPECT_TRUE(walker.walk(start, 0));
        EXPECT_EQ(walker.sortedCalls(),
                  (calls{"dir " + start + "/sub 0", "file " + start + "/sub/a.pre 1"}));
    }
}

// Returning false for skip keeps skip/inner out of the log, yet walk still returns true: a refusal
// does not count as a failure.
TEST(DirIterator, RefusedDirectoryIsNotEnteredAndTheWalkGoesOn) {
    scratchDir dir;
    dir.write("d/skip/inner", "");
    dir.write("d/take/inner", "");
    recordingWalker walker;
    walker.onDirectory = [](const std::string& path) {
        return path.find("skip") == std::string::npos;
    };
    EXPECT_TRUE(walker.walk(dir.at("d"), 0));
    EXPECT_EQ(walker.sortedCalls(),
              (calls{"dir " + dir.at("d/skip") + " 0", "dir " + dir.at("d/take") + " 0",
                     "file " + dir.at("d/take/inner") + " 1"}));
}

// Deleting gone from inside its own enterDirectory call makes its listing fail after it was
// accepted. walk reports that one directory, returns false, and still walks kept and file.
TEST(DirIterator, UnlistableSubdirectoryIsReportedAndItsSiblingsStillWalked) {
    scratchDir dir;
    dir.write("d/gone/inner", "");
    dir.write("d/kept/inner", "");
    dir.write("d/file", "");
    recordingWalker walker;
    // The directory disappears between its listing entry and its walk.
    walker.onDirectory = [](const std::string& path) {
        if (path.find("gone") != std::string::npos) {
            std::filesystem::remove_all(path);
        }
        return true;
    };
    EXPECT_FALSE(walker.walk(dir.at("d"), 0));
    EXPECT_EQ(walker.messages(),
              "Cannot open directory \"" + dir.at("d/gone") + "\" for listing\n");
    EXPECT_EQ(walker.sortedCalls(),
              (calls{"dir " + dir.at("d/gone") + " 0", "dir " + dir.at("d/kept") + " 0",
                     "file " + dir.at("d/file") + " 0", "file " + dir.at("d/kept/inner") + " 1"}));
}

TEST(DirIterator, ExceptionsFromTheSubclassPassThroughTheWalk) {
    scratchDir dir;
    dir.write("d/sub/a", "");
    recordingWalker walker;
    walker.onFile = [](const std::string&) { throw std::runtime_error("stop"); };
    // The runtime_error from processFile leaves walk unchanged.
    EXPECT_THROW(walker.walk(dir.at("d"), 0), std::runtime_error);
    // The walk is usable again: nothing of the abandoned walk is left behind.
    walker.onFile = nullptr;
    walker.calls.clear();
    EXPECT_TRUE(walker.walk(dir.at("d"), 0));
    // The two calls are "dir sub" and "file sub/a", so the second walk entered sub normally.
    EXPECT_EQ(walker.calls.size(), 2u);
}

#ifndef _WIN32
// up points back to d and would loop, while there leads outside d. a-link reaches z through
// sub/.., and the expected messages show it being followed, while z under its own name is refused
// as already walked.
TEST(DirIterator, LinksBackToAnAncestorOrOutOfTheTreeAreNotEntered) {
    scratchDir dir;
    dir.write("d/sub/a", "");
    dir.write("d/z/c", "");
    dir.write("elsewhere/b", "");
    std::filesystem::create_directory_symlink("..", dir.path() / "d/sub/up");
    std::filesystem::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "d/there");
    // A link that stays in the tree is followed, by whatever spelling.
    std::filesystem::create_directory_symlink(dir.path() / "d/sub/../z", dir.path() / "d/a-link");
    recordingWalker walker;
    EXPECT_TRUE(walker.walk(dir.at("d"), 0));
    EXPECT_EQ(walker.messages(),
              "Not entering \"" + dir.at("d/sub/up") +
                  "\": it leads back to a directory being walked\n"
                  "Not entering \"" +
                  dir.at("d/there") + "\": it is a link that leads out of the tree\n" +
                  "Not entering \"" + dir.at("d/z") + "\": it was walked already\n");
    // Each refused directory still gets its enterDirectory call; only its contents are missing
    // from the log.
    EXPECT_EQ(walker.sortedCalls(),
              (calls{"dir " + dir.at("d/a-link") + " 0", "dir " + dir.at("d/sub") + " 0",
                     "dir " + dir.at("d/sub/up") + " 1", "dir " + dir.at("d/there") + " 0",
                     "dir " + dir.at("d/z") + " 0", "file " + dir.at("d/a-link/c") + " 1",
                     "file " + dir.at("d/sub/a") + " 1"}));
}

// Two links in each directory to the next would take 2^12 walks; every way
// in but the first is refused, the directories themselves and the links.
TEST(DirIterator, EachDirectoryIsWalkedOnceWhateverLinksLeadToIt) {
    // Each of n0 to n12 holds one file, and each of n0 to n11 holds links a and b to the next. n1
    // to n12 therefore have three ways in (their own name and two links) and n0 has one. The first
    // way walked wins, giving 13 file calls and 12 × 2 = 24 refusals.
    scratchDir dir;
    for (int i = 0; i <= 12; ++i) {
        const std::string next = "../n" + std::to_string(i + 1);
        dir.write("d/n" + std::to_string(i) + "/file", "");
        for (const char* name : {"/a", "/b"}) {
            // n12 is the last directory, so it gets no links.
            if (i < 12) {
                std::filesystem::create_directory_symlink(
                    next, dir.path() / ("d/n" + std::to_string(i) + name));
            }
        }
    }
    recordingWalker walker;
    EXPECT_TRUE(walker.walk(dir.at("d"), 0));
    const std::string messages = walker.messages();
    EXPECT_EQ(std::count_if(walker.calls.begin(), walker.calls.end(),
                            [](const std::string& call) { return call.rfind("file", 0) == 0; }),
              13);
    EXPECT_EQ(occurrences(messages, "\n"), 24u) << messages;
    EXPECT_EQ(occurrences(messages, ": it was walked already\n"), 24u);
}
#endif

}  // namespace
