/*
 * Runs the built tool over small scratch trees and checks what it writes and reports: which files
 * count as templates and how their outputs are named and replaced, how the value sources rank, how
 * directives and includes expand, and how CR line ends, unopenable templates and link cycles are
 * handled. Each test builds its tree with scratchDir and runs the tool with runIn or runTool in
 * that directory. Most tests compare outputs with lines(), so the expected text follows the
 * platform's line end.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/fixed_machine.h"
#include "support/run_tool.h"
#include "support/scratch_dir.h"

namespace {

// Options that make a run independent of the machine it runs on.
// The text a file should hold: lines joined with the platform's line end.
std::string lines(std::initializer_list<const char*> texts) {
    // Every text gets a line end, the last included: with a "\n" line end, {"a", "b"} gives
    // "a\nb\n", and an empty list gives an empty string.
    std::string joined;
    for (const char* text : texts) {
        joined += text;
        joined += nativeLineEnd();
    }
    return joined;
}

TEST(EndToEnd, WhichFilesAreTemplatesAndWhatTheirOutputsAreCalled) {
    scratchDir dir;
    dir.write("subs", "");
    dir.write("tree/a.pre", "a $HOST\n");
    // Only the final ".pre" is stripped, giving "b.pre"; the count below shows that output is not
    // expanded again in the same run.
    dir.write("tree/b.pre.pre", "b\n");
    // The suffix match is case sensitive, so "c.PRE" and "d.pref" are left alone.
    dir.write("tree/c.PRE", "c\n");
    dir.write("tree/d.pref", "d\n");
    // A directory whose name ends in ".pre" is walked, not taken as a template.
    dir.write("tree/x.pre/inner.pre", "inner\n");
    dir.write("tree/.git/hooks.pre", "hook\n");
    // No final newline in the template, yet the output still gets one line end.
    dir.write("tree/deep/er/est.pre", "$(HTTPS_PORT)");
    const toolResult result = runIn(dir, {"tree", "subs"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(dir.read("tree/a"), lines({"a alpha"}));
    EXPECT_EQ(dir.read("tree/b.pre"), lines({"b"}));
    EXPECT_FALSE(dir.exists("tree/c"));
    EXPECT_EQ(dir.read("tree/x.pre/inner"), lines({"inner"}));
    EXPECT_EQ(dir.read("tree/.git/hooks"), lines({"hook"}));
    EXPECT_EQ(dir.read("tree/deep/er/est"), lines({"443"}));
    // Nothing else appeared.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path() / "tree")) {
        files += entry.is_regular_file() ? 1 : 0;
    }
    // Seven written files plus five outputs make twelve; a thirteenth would mean c.PRE, d.pref or
    // the output b.pre was expanded too.
    EXPECT_EQ(files, 12u);
}

// Stripping ".pre" from ".pre" leaves an empty name, so the output path is the directory itself,
// and opening it fails.
TEST(EndToEnd, TemplateNamedOnlyPreHasNoOutputName) {
    scratchDir dir;
    dir.write("subs", "");
    dir.write("tree/.pre", "x\n");
    const toolResult result = runIn(dir, {"tree", "subs"});
    EXPECT_EQ(result.standardError, "Cannot open \"tree/\" for output\n");
}

TEST(EndToEnd, TrailingSeparatorOfTheStartingDirectoryIsKept) {
    scratchDir dir;
    dir.write("subs", "");
    dir.write("tree/sub/.pre", "");
    dir.write("tree/sub/a.pre", "$(FQDN)\n");
    const toolResult result = runIn(dir, {"tree/", "subs"});
    // The start is joined to "/sub/" as given, hence the doubled separator; the failure does not
    // stop a.pre beside it.
    EXPECT_EQ(result.standardError, "Cannot open \"tree//sub/\" for output\n");
    EXPECT_EQ(dir.read("tree/sub/a"), lines({"alpha.example.org"}));
}

TEST(EndToEnd, OutputsAreReplacedNotAppendedTo) {
    scratchDir dir;
    dir.write("subs", "");
    dir.write("tree/a.pre", "new\n");
    dir.write("tree/a", "an older and much longer output\n");
    dir.write("tree/empty.pre", "");
    dir.write("tree/empty", "old\n");
    runIn(dir, {"tree", "subs"});
    EXPECT_EQ(dir.read("tree/a"), lines({"new"}));
    // An empty template truncates the old output rather than leaving "old".
    EXPECT_EQ(dir.read("tree/empty"), "");
}

// The file's DOMAIN beats the option's, options fill what the file lacks, and options may sit
// before, between or after the positional arguments. Option names match keywords whatever their
// case: -http_port fills $HTTP_PORT and -IPaddr fills $(ipaddr). HOST and CANONICAL come from
// -fqdn, and STUBDN follows the winning DOMAIN, so from.file becomes dc=from,dc=file.
TEST(EndToEnd, FourSourcesInTheirOrderOfPrecedence) {
    scratchDir dir;
    dir.write("subs", "DOMAIN=from.file\nCOLOUR=blue\n");
    dir.write("tree/t.pre",
              "$(DOMAIN) $(COLOUR) $(SIZE) $HOST $(CANONICAL) $HTTP_PORT $(ipaddr) $(STUBDN)\n");
    const toolResult result =
        runTool({"-DOMAIN=from.option", "tree", "-SIZE", "large", "subs", "h", "-http_port=8080",
                 "-fqdn=beta.test.example", "-IPaddr=192.0.2.10"},
                dir.path());
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(dir.read("tree/t"),
              lines({"from.file blue large beta beta 8080 192.0.2.10 dc=from,dc=file"}));
}

TEST(EndToEnd, KeywordDirectivesAndIncludesAcrossDirectories) {
    scratchDir dir;
    dir.write("subs", "NAME=web\n");
    // The directive's value is expanded when it is read: HTTP_PORT 80 plus a literal 1 gives
    // PORT=801. The include path resolves from tree/conf, and the included text is itself
    // expanded.
    dir.write("tree/conf/site.pre",
              ">>PORT=$(HTTP_PORT)1\nlisten $PORT\n>>include ../common.inc\nend\n");
    dir.write("tree/common.inc", "server_name $(NAME).$(DOMAIN);\n");
    runIn(dir, {"tree", "subs"});
    EXPECT_EQ(dir.read("tree/conf/site"),
              lines({"listen 801", "server_name web.example.org;", "end"}));
}

TEST(EndToEnd, CarriageReturnLineEndsInTemplatesAndSubstitutions) {
    scratchDir dir;
    dir.write("subs", "K=v\r\n");
    dir.write("tree/inc", "i\r\n");
    dir.write("tree/t.pre", ">>include inc\r\n>>X=$K\r\n[$X]\r\n");
    const toolResult result = runIn(dir, {"tree", "subs"});
    EXPECT_EQ(result.standardError, "");
    // Windows reads and writes CR LF as line ends; POSIX copies text lines byte
    // for byte. Directives and values lose the CR on both.
    EXPECT_EQ(dir.read("tree/t"), "i\r\n[v]\r\n");
}

#ifndef _WIN32
TEST(EndToEnd, TemplateThatCannotBeOpenedLeavesItsOutputAlone) {
    scratchDir dir;
    dir.write("subs", "");
    dir.write("tree/x", "earlier output\n");
    std::filesystem::create_symlink("nowhere", dir.path() / "tree/x.pre");
    // The output must not be opened before the template, or "earlier output" would be truncated.
    const toolResult result = runIn(dir, {"tree", "subs"});
    EXPECT_EQ(result.standardError, "Cannot open \"tree/x.pre\" for input\n");
    EXPECT_EQ(dir.read("tree/x"), "earlier output\n");
}

TEST(EndToEnd, LinkCyclesEndAndTheRestIsStillExpanded) {
    scratchDir dir;
    dir.write("subs", "");
    dir.write("tree/sub/a.pre", "a\n");
    std::filesystem::create_directory_symlink("..", dir.path() / "tree/sub/loop");
    const toolResult result = runIn(dir, {"tree", "subs"});
    // The loop leads back to "tree", which is already being walked; the walk refuses to enter it,
    // so sub/a.pre is expanded only once.
    EXPECT_EQ(result.standardError,
              "Not entering \"tree/sub/loop\": it leads back to a directory being walked\n");
    EXPECT_EQ(dir.read("tree/sub/a"), "a\n");
}
#endif

}  // namespace
