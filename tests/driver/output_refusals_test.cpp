/*
 * Builds, for each kind of thing that can sit at tree/out, a scratch tree holding the template
 * tree/out.pre and a substitutions file setting K=orig. It then runs the tool first with --check
 * and then for real, once in place and once with --atomic. Whole-directory snapshots show that the
 * preview changes nothing and the run changes only the files the kind lists. The preview's and the
 * run's "templates" reports must match in full, and the entry for the kind's output must carry the
 * expected verdict and message.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/scratch_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

// Each kind of output, written in place and with --atomic: the preview of a
// run gives that run's own message and verdict, and only the run writes.
namespace {

using json = nlohmann::json;

// An empty message means the entry's "messages" must be an empty array; any other text means
// exactly one message with that text.
struct outcome {
    std::string message;  // empty for none
    std::string verdict;
};

// One case of the table; the test picks inPlace or atomic by whether it passes --atomic.
struct outputKind {
    std::string name;
    // Makes what tree/out is, beside the template tree/out.pre.
    void (*make)(const scratchDir&);
    outcome inPlace;
    outcome atomic;
    // The files a run writes, with their texts; the rest stays as made.
    std::map<std::string, std::string> written;
    // The output refused or written, as messages spell it.
    std::string output = "tree/out";
};

// Every entry under the scratch directory, links not followed: what it is,
// and the text of a regular file or a link.
std::map<std::string, std::string> snapshot(const scratchDir& dir) {
    std::map<std::string, std::string> entries;
    // symlink_status keeps links unfollowed, so a run that wrote through a link would show as a
    // changed target file rather than a changed link.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        const fs::file_status status = entry.symlink_status();
        // generic_string gives forward slashes, so the keys compare equal to the "tree/out" style
        // names in written on Windows too.
        const std::string name = fs::relative(entry.path(), dir.path()).generic_string();
        entries[name] = fs::is_symlink(status)        ? "link " + fs::read_symlink(entry).string()
                        : fs::is_directory(status)    ? "directory"
                        : fs::is_regular_file(status) ? "file " + readBytes(entry.path())
                                                      : "other";
    }
    return entries;
}

void removeWriteBits(const fs::path& file) {
    // Only the write bits of owner, group and others are cleared; read bits stay, so the tool can
    // still read the old text.
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

// Whether this account may write a file that is read-only: root and a
// Windows administrator under Wine may.
bool readOnlyFilesAreWritable() {
    scratchDir dir;
    dir.write("probe", "");
    removeWriteBits(dir.path() / "probe");
    // Opening for append tests write access without truncating the probe; the answer decides
    // whether the read-only case expects "changed" or a failure to open.
    return std::ofstream(dir.path() / "probe", std::ios::app).is_open();
}

void makeNothing(const scratchDir&) {}

void makeRegular(const scratchDir& dir) {
    dir.write("tree/out", "old\n");
}

void makeDirectory(const scratchDir& dir) {
    // Writing a file inside makes tree/out a non-empty directory; in place the open fails, while
    // --atomic refuses it as not a regular file.
    dir.write("tree/out/inside", "kept\n");
}

void makeReadOnly(const scratchDir& dir) {
    makeRegular(dir);
    removeWriteBits(dir.path() / "tree/out");
}

// A template whose name leaves no output name; its directive, read, would
// change tree/out.
void makeDotPre(const scratchDir& dir) {
    // The output named by this template is "tree/", which fails to open; writesOut still expects
    // tree/out to be "new orig", which holds only if K keeps the value from subs.
    dir.write("tree/.pre", ">>K=from-dot-pre\n");
}

#ifndef _WIN32
void makeLink(const scratchDir& dir) {
    dir.write("target", "target\n");
    // The link text is relative to tree/, so it resolves to the scratch root's target file, which
    // the snapshot then shows unchanged.
    fs::create_symlink("../target", dir.path() / "tree/out");
}

void makeFifo(const scratchDir& dir) {
    ASSERT_EQ(::mkfifo(dir.at("tree/out").c_str(), 0644), 0);
}

void makeTemplateItself(const scratchDir& dir) {
    // The hard link makes tree/out the very file that tree/out.pre is, so it must be refused as
    // its own template.
    fs::create_hard_link(dir.path() / "tree/out.pre", dir.path() / "tree/out");
}

// The output is another template of the run, expanded before it.
void makeOtherTemplate(const scratchDir& dir) {
    dir.write("tree/a.pre", "a $(K)\n");
    // tree/a.pre is expanded first and writes tree/a as "a orig", which is why this kind lists
    // that file as written.
    fs::create_hard_link(dir.path() / "tree/a.pre", dir.path() / "tree/out");
}

// The output is a file that an earlier template of the run included.
void makeInclude(const scratchDir& dir) {
    // The include path is relative to tree/, so it names the scratch root's included file, which
    // tree/out is then hard-linked to.
    dir.write("tree/a.pre", ">>include ../included\n");
    dir.write("included", "included\n");
    fs::create_hard_link(dir.path() / "included", dir.path() / "tree/out");
}
#endif

// An output named as a template is one the walk reads.
void makeTemplateNamedOutput(const scratchDir& dir) {
    // This template's output is tree/out.pre, which the walk reads; it is refused, while
    // tree/out.pre itself still writes tree/out.
    dir.write("tree/out.pre.pre", "over $(K)\n");
}

#ifdef _WIN32
// Names that Windows would write elsewhere: "t.pre." is the template
// "t.pre", and "app.conf " is "app.conf".
void makeFinalDot(const scratchDir& dir) {
    dir.write("tree/t.pre", "t\n");
    // The output "tree/t.pre." would land on tree/t.pre, so it is refused; tree/t.pre still writes
    // tree/t as "t".
    dir.write("tree/t.pre..pre", "over $(K)\n");
}

void makeFinalSpace(const scratchDir& dir) {
    dir.write("tree/app.conf", "old\n");
    dir.write("tree/app.conf .pre", "over $(K)\n");
}
#endif

std::vector<outputKind> outputKinds() {
    // The template "new $(K)" with K=orig from subs expands to this text.
    const std::map<std::string, std::string> writesOut = {{"tree/out", "new orig\n"}};
    const outcome created = {"", "created"};
    const outcome changed = {"", "changed"};
    const outcome cannotOpen = {"Cannot open \"tree/out\" for output", "failed"};
    const outcome notRegular = {"Not writing \"tree/out\": it is not a regular file", "refused"};
    const outcome noName = {"Cannot open \"tree/\" for output", "failed"};
    const std::map<std::string, std::string> writesNothing;
    // The probe runs on each call, so the expected read-only outcome follows the account running
    // the test.
    const bool readOnlyWritten = readOnlyFilesAreWritable();
    const outcome readOnly = readOnlyWritten ? changed : cannotOpen;
    std::vector<outputKind> kinds = {
        {"missing", makeNothing, created, created, writesOut},
        {"regular", makeRegular, changed, changed, writesOut},
        {"directory", makeDirectory, cannotOpen, notRegular, {}},
        {"read-only", makeReadOnly, readOnly, readOnly,
         readOnlyWritten ? writesOut : writesNothing},
        {"template named .pre", makeDotPre, noName, noName, writesOut, "tree/"},
    };
#ifndef _WIN32
    const outcome link = {"Not writing \"tree/out\": it is a symbolic link", "refused"};
    const outcome itself = {"Not writing \"tree/out\": it is its own template", "refused"};
    kinds.push_back({"symbolic link", makeLink, link, link, {}});
    kinds.push_back({"FIFO", makeFifo, cannotOpen, notRegular, {}});
    kinds.push_back({"the template itself", makeTemplateItself, itself, itself, {}});
    const outcome otherTemplate = {"Not writing \"tree/out\": it is a template of this run",
                                   "refused"};
    const outcome include = {"Not writing \"tree/out\": it is an include of this run", "refused"};
    kinds.push_back({"another template",
                     makeOtherTemplate,
                     otherTemplate,
                     otherTemplate,
                     {{"tree/a", "a orig\n"}}});
    kinds.push_back({"an include", makeInclude, include, include, {{"tree/a", "included\n"}}});
#endif
    const outcome templateNamed = {"Not writing \"tree/out.pre\": it is a template of this run",
                                   "refused"};
    kinds.push_back({"output named as a template", makeTemplateNamedOutput, templateNamed,
                     templateNamed, writesOut, "tree/out.pre"});
#ifdef _WIN32
    const outcome finalDot = {
        "Not writing \"tree/t.pre.\": Windows drops a final dot or space from a name", "refused"};
    const outcome finalSpace = {
        "Not writing \"tree/app.conf \": Windows drops a final dot or space from a name",
        "refused"};
    kinds.push_back({"name ending in a dot",
                     makeFinalDot,
                     finalDot,
                     finalDot,
                     {{"tree/out", "new orig\n"}, {"tree/t", "t\n"}},
                     "tree/t.pre."});
    kinds.push_back({"name ending in a space", makeFinalSpace, finalSpace, finalSpace, writesOut,
                     "tree/app.conf "});
#endif
    return kinds;
}

json reportOf(const scratchDir& dir, std::vector<std::string> options) {
    std::vector<std::string> arguments = {"tree", "subs", "-FQDN=alpha.example.org",
                                          "-IPaddr=192.0.2.10", "--json"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    // Standard output must be a single JSON document, or parse throws and the test fails.
    return json::parse(runTool(arguments, dir.path()).standardOutput);
}

json entryFor(const json& report, const std::string& output) {
    for (const json& entry : report["templates"]) {
        if (entry["output"] == output) {
            return entry;
        }
    }
    // A null value makes the caller's is_object assertion fail when no entry names the output.
    return json();
}

TEST(OutputRefusals, PreviewGivesTheRunsOwnMessageAndVerdict) {
    for (const outputKind& kind : outputKinds()) {
        for (const bool atomic : {false, true}) {
            SCOPED_TRACE(kind.name + (atomic ? " with --atomic" : " in place"));
            scratchDir dir;
            dir.write("subs", "K=orig\n");
            dir.write("tree/out.pre", "new $(K)\n");
            // The kind is made after tree/out.pre exists, since several kinds hard-link to it.
            kind.make(dir);
            const auto made = snapshot(dir);
            const std::vector<std::string> way =
                atomic ? std::vector<std::string>{"--atomic"} : std::vector<std::string>{};
            std::vector<std::string> previewed = way;
            previewed.push_back("--check");
            const json preview = reportOf(dir, previewed);
            // The preview must leave every entry, link and file text as made.
            EXPECT_EQ(snapshot(dir), made);
            const json run = reportOf(dir, way);
            // The whole templates array is compared, so every other template's verdict and
            // messages must also agree between preview and run.
            EXPECT_EQ(preview["templates"], run["templates"]);

            const outcome& expected = atomic ? kind.atomic : kind.inPlace;
            const json entry = entryFor(run, kind.output);
            ASSERT_TRUE(entry.is_object());
            EXPECT_EQ(entry["verdict"], expected.verdict);
            const json messages = expected.message.empty()
                                      ? json::array()
                                      : json::array({{{"text", expected.message}}});
            EXPECT_EQ(entry["messages"], messages);

            auto after = made;
            for (const auto& [file, text] : kind.written) {
                // Outputs are written with the platform's line ends, so the expected texts are
                // converted the same way before comparing.
                after[file] = "file " + withNativeLineEnds(text);
            }
            EXPECT_EQ(snapshot(dir), after);
        }
    }
}

}  // namespace
