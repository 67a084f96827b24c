#include <gtest/gtest.h>

#include <filesystem>

#include "events/text.h"
#include "expansion_harness.h"
#include "support/run_tool.h"
#ifndef _WIN32
#include "support/file_size_limit.h"
#endif
#include "support/scratch_dir.h"

namespace {

// Walks each directory in turn, as a run walks its tree, and returns what
// went to std::cerr.
std::string walkEach(testIter& iter, const std::vector<std::string>& directories) {
    for (const std::string& directory : directories) {
        EXPECT_TRUE(iter.walk(directory, 0));
    }
    return iter.errors();
}

// Each template goes between the listing that names it and its opening.
struct vanishingTemplates : testIter {
    using testIter::testIter;
    bool processFile(const std::string& path, int depth) override {
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".pre") == 0) {
            std::filesystem::remove(path);
        }
        return testIter::processFile(path, depth);
    }
};

struct namingCase {
    std::string templateName;
    std::string outputName;  // empty: none is made
};

class templateNames : public testing::TestWithParam<namingCase> {};

TEST_P(templateNames, endInDotPreWithThatCase) {
    scratchDir dir;
    dir.write("d/" + GetParam().templateName, "x\n");
    const subsTable table;
    testIter iter(table);
    EXPECT_EQ(walkEach(iter, {dir.at("d")}), "");
    std::size_t filesAfter = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(dir.path() / "d")) {
        ++filesAfter;
    }
    if (GetParam().outputName.empty()) {
        EXPECT_EQ(filesAfter, 1u);
    } else {
        EXPECT_EQ(filesAfter, 2u);
        EXPECT_EQ(dir.read("d/" + GetParam().outputName), std::string("x") + nativeLineEnd());
    }
}

INSTANTIATE_TEST_SUITE_P(files, templateNames,
                         testing::Values(namingCase{"a.pre", "a"}, namingCase{"a.pre.pre", "a.pre"},
                                         namingCase{"a.PRE", ""}, namingCase{"a.Pre", ""},
                                         namingCase{"a.pref", ""}, namingCase{"apre", ""}));

TEST(processFile, replacesAnEarlierOutputWhole) {
    scratchDir dir;
    dir.write("d/empty.pre", "");
    dir.write("d/empty", "old");
    dir.write("d/short.pre", "$A");
    dir.write("d/short", "an earlier, longer output\n");
    const subsTable table = tableOf({{"A", "v"}});
    testIter iter(table);
    EXPECT_EQ(walkEach(iter, {dir.at("d")}), "");
    EXPECT_EQ(dir.read("d/empty"), "");
    EXPECT_EQ(dir.read("d/short"), std::string("v") + nativeLineEnd());
}

TEST(processFile, reportsFilesThatCannotBeOpened) {
    scratchDir dir;
    dir.write("k/kept", "earlier output\n");
    dir.write("k/kept.pre", "x\n");
    dir.write("d/.pre", "x\n");
    dir.write("b/blocked.pre", "x\n");
    dir.makeDirectory("b/blocked");
    const subsTable table;
    vanishingTemplates vanishing(table);
    testIter iter(table);
    EXPECT_EQ(walkEach(vanishing, {dir.at("k")}) + walkEach(iter, {dir.at("d"), dir.at("b")}),
              "Cannot open " + quoted(dir.at("k/kept.pre")) + " for input\n" + "Cannot open " +
                  quoted(dir.at("d/")) + " for output\n" + "Cannot open " +
                  quoted(dir.at("b/blocked")) + " for output\n");
    EXPECT_EQ(dir.read("k/kept"), "earlier output\n") << "a missing template leaves its output";
}

TEST(processFile, keywordDirectivesHoldForLaterTemplates) {
    scratchDir dir;
    // One directory each, walked in turn: the order of a listing is the
    // platform's.
    dir.write("1/a.pre", "$K\n");
    dir.write("2/b.pre", ">>K=set\n");
    dir.write("3/c.pre", "$K\n");
    const subsTable table = tableOf({{"K", "run"}});
    testIter iter(table);
    walkEach(iter, {dir.at("1"), dir.at("2"), dir.at("3")});
    EXPECT_EQ(dir.read("1/a"), std::string("run") + nativeLineEnd());
    EXPECT_EQ(dir.read("2/b"), "");
    EXPECT_EQ(dir.read("3/c"), std::string("set") + nativeLineEnd());
}

// A template written with CR LF gives the same bytes on every platform: the
// directive's value carries no CR, and each text line ends in CR LF.
TEST(processFile, crLfTemplatesGiveTheSameOutputEverywhere) {
    scratchDir dir;
    dir.write("d/inc", "i $K\r\n");
    dir.write("d/t.pre", ">>K=v\r\n$K|\r\n>>include inc\r\n");
    const subsTable table;
    testIter iter(table);
    EXPECT_EQ(walkEach(iter, {dir.at("d")}), "");
    EXPECT_EQ(dir.read("d/t"), "v|\r\ni v\r\n");
}

// Lines longer than the reader's chunk, in the template and in an include.
TEST(processFile, expandsLongLinesWhole) {
    const std::string middle(600000, 'm');
    scratchDir dir;
    dir.write("d/inc", "$A" + middle + "$A\n");
    dir.write("d/t.pre", middle + "$A\n>>include inc\n" + std::string(1023, 'x'));
    const subsTable table = tableOf({{"A", "v"}});
    testIter iter(table);
    EXPECT_EQ(walkEach(iter, {dir.at("d")}), "");
    const std::string end = nativeLineEnd();
    EXPECT_EQ(dir.read("d/t"),
              middle + "v" + end + "v" + middle + "v" + end + std::string(1023, 'x') + end);
}

TEST(expand, reportsAReadErrorAsFailure) {
    const subsTable table;
    testExpansion iter(table);
    const expansionResult result = expandText(iter, "t.pre", "a\nb", {std::string::npos, true});
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.output, "a\nb\n");
    EXPECT_EQ(result.errors, "read failed\n");
}

TEST(expand, reportsAFailedOutputAsFailure) {
    scratchDir dir;
    dir.write("inc", "included text\n");
    const subsTable table;
    testExpansion iter(table);
    const expansionResult full = expandText(iter, "t.pre", "abc\n", {3, false});
    EXPECT_FALSE(full.succeeded);
    EXPECT_EQ(full.output, "abc");
    const expansionResult include =
        expandText(iter, dir.at("t.pre"), "a\n>>include inc\nb\n", {10, false});
    EXPECT_FALSE(include.succeeded);
    EXPECT_EQ(include.errors,
              "Failed to process include file " + quoted(dir.at("inc")) + " correctly\n");
}

#ifndef _WIN32
TEST(processFile, reportsAnOutputThatCannotBeWritten) {
    scratchDir dir;
    dir.write("d/t.pre", std::string(1000, 'x') + "\n");
    const subsTable table;
    testIter iter(table);
    std::string errors;
    {
        const fileSizeLimit full(100);
        errors = walkEach(iter, {dir.at("d")});
    }
    EXPECT_EQ(errors, "Failed to process " + quoted(dir.at("d/t.pre")) + " correctly\n");
}
#endif

}  // namespace

#ifndef _WIN32
// Moves a directory of the tree away as the walk reaches its first template,
// and puts a new directory in its place where asked. (Windows holds the
// directories walked so that they cannot be moved.)
struct movingDirectory : testIter {
    movingDirectory(const subsTable& table, std::filesystem::path from, std::filesystem::path to,
                    bool replaced, bool atomic)
        : testIter(table, {}, atomic),
          from(std::move(from)),
          to(std::move(to)),
          replaced(replaced) {}
    bool processFile(const std::string& path, int depth) override {
        if (!moved) {
            std::filesystem::rename(from, to);
            if (replaced) {
                std::filesystem::create_directory(from);
            }
            moved = true;
        }
        return testIter::processFile(path, depth);
    }
    std::filesystem::path from;
    std::filesystem::path to;
    bool replaced;
    bool moved = false;
};

// A directory moved out of the tree during the walk gets no output, nor one
// below it, nor one that a new directory of the same name took the place of:
// each output is refused with a message.
TEST(processFile, refusesOutputsOfADirectoryMovedAway) {
    const struct {
        const char* templates;  // the directory of the templates, in tree
        const char* moved;      // the directory moved, in tree
        bool replaced;
    } cases[] = {
        {"sub", "sub", false},
        {"sub/deep", "sub", false},
        {"sub", "sub", true},
    };
    for (const auto& c : cases) {
        for (const bool atomic : {false, true}) {
            SCOPED_TRACE(std::string(c.templates) + (c.replaced ? " replaced" : "") +
                         (atomic ? " atomic" : ""));
            scratchDir dir;
            const std::string templates = std::string("tree/") + c.templates;
            dir.write(templates + "/a.pre", "a\n");
            dir.write(templates + "/b.pre", "b\n");
            const subsTable table;
            movingDirectory iter(table, dir.path() / "tree" / c.moved, dir.path() / "outside",
                                 c.replaced, atomic);
            EXPECT_TRUE(iter.walk(dir.at("tree"), 0));
            std::string expected;
            for (const char* name : {"a", "b"}) {
                expected += "Not writing " + quoted(dir.at(templates + "/" + name)) +
                            ": its directory is no longer where the walk found it\n";
            }
            EXPECT_EQ(iter.errors(), expected);
            for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
                EXPECT_EQ(entry.path().extension() == ".pre" || entry.is_directory(), true)
                    << entry.path();
            }
        }
    }
}
#endif
